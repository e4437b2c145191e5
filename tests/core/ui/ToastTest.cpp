/*
 * Checks how toasts stack, expire, wait for a window and let clicks through, all on a fake clock.
 * CustomToast is one instance for the whole process, so init lends it the test's timer source and
 * cleanup runs the remaining timers out before taking the source away. Time moves only through
 * advance and frames only through nextFrame, which makes the exact millisecond of an expiry
 * testable. With a window in place a toast joins the queue at once, while the overlay entry that
 * draws it is inserted on the next frame.
 */
#include "FakeTimerSource.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/ui/CustomToast.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ToastOverlay.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::CustomToast;
using core::OverlayHost;

namespace {

// A stand-in page with something to click under the toasts.
std::unique_ptr<QWidget> samplePage() {
  // The button sits at the top of the page, where the first toast is drawn. The click test depends
  // on the two overlapping.
  auto page = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(page.get());
  layout->setContentsMargins(24, 24, 24, 24);
  auto* button = new QPushButton(QStringLiteral("Under the toast"));
  button->setObjectName(QStringLiteral("under"));
  layout->addWidget(button);
  auto* text = new QLabel(QStringLiteral("Conversations, agents and contacts"));
  layout->addWidget(text);
  layout->addStretch(1);
  return page;
}

// Keeps the order of the queue, so a comparison checks the stacking order as well as the texts.
QStringList texts(const CustomToast& toast) {
  QStringList out;
  for (const core::ToastEntry& e : toast.queue())
    out << e.text;
  return out;
}

} // namespace

class ToastTest : public QObject {
  Q_OBJECT
  test::FakeTimerSource timers_;
  std::unique_ptr<QWidget> root_;

  CustomToast& toast() { return CustomToast::instance(); }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    // Has to come before the first toast, so that no lifetime is measured by a real timer.
    toast().setTimerSource(&timers_);
    root_ = samplePage();
    root_->resize(480, 320);
    OverlayHost::install(root_.get());
  }
  void cleanup() {
    // Must run while the timer source is still attached, because the toasts' timers live in it and
    // nothing else would make them expire.
    timers_.advance(10 * CustomToast::kLifetimeMs); // every toast of the test expires
    QVERIFY(toast().queue().isEmpty());
    QVERIFY(!toast().overlayEntry());
    root_.reset();
    // The shared instance outlives this object and its timers_, so it must not keep the pointer.
    toast().setTimerSource(nullptr);
  }

  void blankShowsNothing() {
    // The ideographic space U+3000 counts as blank too. No timer may be pending afterwards, so not
    // even a frame was asked for.
    core::showToast(QStringLiteral(" \t\u3000 "));
    core::showToast(QString());
    QVERIFY(toast().queue().isEmpty());
    QCOMPARE(timers_.pending(), std::size_t(0));
  }

  void successIsTrimmed() {
    core::showToast(QStringLiteral("  Saved \n"), false);
    QCOMPARE(toast().queue().size(), 1);
    QCOMPARE(toast().queue().first().text, QStringLiteral("Saved"));
    QVERIFY(!toast().queue().first().isError);
    // Without the second argument a toast is an error; passing false makes it a success.
    core::showToast(QStringLiteral("Failed"));
    QVERIFY(toast().queue().last().isError);
  }

  // Three toasts within a second stack in call order; each goes 3 s after its own call, and the
  // overlay entry only after the last.
  void stackAndExpireEachOnItsOwn() {
    core::showToast(QStringLiteral("first"));
    QVERIFY(toast().overlayEntry());
    QVERIFY(!toast().isEntryInserted()); // waits for the next frame
    timers_.nextFrame();
    QVERIFY(toast().isEntryInserted());
    timers_.advance(400);
    core::showToast(QStringLiteral("second"), false);
    timers_.advance(500);
    core::showToast(QStringLiteral("second")); // same text: its own toast
    QCOMPARE(texts(toast()), (QStringList{"first", "second", "second"}));
    core::ToastOverlay* entry = toast().overlayEntry();
    // The three toasts were shown at 0, 400 and 900 ms. Each box must start one gap below the end
    // of the box before it.
    const QList<QRectF> boxes = entry->boxRects();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[0].top(), core::ToastOverlay::kTopMargin);
    QCOMPARE(boxes[1].top(), boxes[0].bottom() + core::ToastOverlay::kGap);
    QCOMPARE(boxes[2].top(), boxes[1].bottom() + core::ToastOverlay::kGap);
    QVERIFY(boxes[0].left() >= core::ToastOverlay::kSideMargin);

    // Brings the clock from 900 to 2999 ms, the last moment at which all three are still there.
    timers_.advance(3000 - 900 - 1);
    QCOMPARE(toast().queue().size(), 3);
    timers_.advance(1); // 3 s after the first
    QCOMPARE(texts(toast()), (QStringList{"second", "second"}));
    // The overlay entry is the same object as before: it is redrawn with fewer toasts and not
    // replaced.
    QCOMPARE(toast().overlayEntry(), entry);
    QCOMPARE(entry->boxRects().first().top(), core::ToastOverlay::kTopMargin); // moved up
    // Now at 3400 ms, 3 s after the second toast. The last step of 500 reaches 3900 ms and ends
    // the third.
    timers_.advance(400);
    QCOMPARE(toast().queue().size(), 1);
    QVERIFY(toast().isEntryInserted());
    timers_.advance(500);
    QVERIFY(toast().queue().isEmpty());
    QVERIFY(!toast().overlayEntry());
    QVERIFY(OverlayHost::root()->entries().isEmpty());
  }

  void beforeTheRootWindowExists() {
    // Destroying the root window also clears OverlayHost::root(), which the next line confirms.
    root_.reset();
    QVERIFY(!OverlayHost::root());
    core::showToast(QStringLiteral("too early"));
    QVERIFY(toast().queue().isEmpty());
    timers_.nextFrame(); // retried once: still no overlay, dropped without a second retry
    QVERIFY(toast().queue().isEmpty());
    QCOMPARE(timers_.pending(), std::size_t(0));

    // There is still no window at this point, so the toast waits for a retry on the next frame
    // instead of entering the queue.
    core::showToast(QStringLiteral("just in time"));
    root_ = samplePage();
    OverlayHost::install(root_.get());
    timers_.nextFrame(); // the retry finds the overlay
    QCOMPARE(texts(toast()), QStringList{"just in time"});
    // A second frame is needed: the first one queued the toast, and the entry is inserted on the
    // frame after that.
    timers_.nextFrame();
    QVERIFY(toast().isEntryInserted());
  }

  void overlayGoneBeforeInsertion() {
    core::showToast(QStringLiteral("queued"));
    root_.reset(); // the window goes before the next frame
    timers_.nextFrame();
    QVERIFY(!toast().overlayEntry());
    // Losing the window removes the entry but not the toast, whose timer keeps running.
    QCOMPARE(toast().queue().size(), 1); // still expires by its timer
    root_ = samplePage();
    root_->resize(480, 320);
    OverlayHost::install(root_.get());
    timers_.advance(1000);
    core::showToast(QStringLiteral("next"));
    timers_.nextFrame();
    QVERIFY(toast().isEntryInserted());
    QCOMPARE(toast().overlayEntry()->boxRects().size(), 2); // the new entry draws both
    // The clock reaches 3000 ms, which ends the first toast. The second was shown at 1000 ms and
    // stays until 4000.
    timers_.advance(2000);
    QCOMPARE(texts(toast()), QStringList{"next"});
  }

  void clicksPassThroughAndLongTextIsCut() {
    root_->show();
    // The button's geometry is used below, so the window has to be laid out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
    core::showToast(QStringLiteral(
        "A very long failure text that says the same thing again and "
        "again so that it needs more than two lines in a narrow "
        "window, and then some more words after that, and a few more to be sure that "
        "a third line would be needed"));
    timers_.nextFrame();
    core::ToastOverlay* entry = toast().overlayEntry();
    const QStringList lines = entry->linesOf(0);
    // The text needs more lines than are allowed, so it stops at the maximum and its last line
    // ends in an ellipsis, U+2026.
    QCOMPARE(lines.size(), core::ToastOverlay::kMaxLines);
    QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join(u'|')));
    auto* under = root_->findChild<QPushButton*>(QStringLiteral("under"));
    const QPoint onToast = under->geometry().center();
    QVERIFY2(entry->boxRects().first().contains(onToast),
             qPrintable(QStringLiteral("%1,%2").arg(onToast.x()).arg(onToast.y())));
    // The point lies inside the toast's box, yet the widget found there is the button. The click
    // is sent to whatever childAt returns, so an overlay that took the mouse would leave the count
    // at 0.
    QCOMPARE(root_->childAt(onToast), under);
    QSignalSpy clicked(under, &QPushButton::clicked);
    QTest::mouseClick(root_->childAt(onToast), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
  }

  void gallery() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      const bool zh = look.locale.startsWith(QLatin1String("zh"));
      core::showToast(zh ? QStringLiteral("网络连接失败，请稍后重试")
                         : QStringLiteral("Could not reach the server. Try again later."));
      core::showToast(zh ? QStringLiteral("已保存") : QStringLiteral("Saved"), false);
      core::showToast(
          zh ? QStringLiteral("这是一条很长的提示文字，用来检查两行之后的文字会被省略号截断，"
                              "不会超出提示框，也不会挡住下面的内容太多")
             : QStringLiteral("A long message that wraps onto a second line and is "
                              "then cut with an ellipsis instead of growing further "
                              "and covering the page"));
      // Inserts the entry; without this frame the grab would show the page with no toasts on it.
      timers_.nextFrame();
      QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("core"),
                                test::screenName(QStringLiteral("toast"), look), {480, 320},
                                look.dark)
                   .isEmpty());
      // All three toasts were shown at the same moment, so a single lifetime clears them.
      // Otherwise the next look would draw its toasts below the old ones.
      timers_.advance(CustomToast::kLifetimeMs);
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(ToastTest)
#include "ToastTest.moc"
