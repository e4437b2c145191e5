// The report page as a user sees it: the gallery pictures of the empty form, a filled form with
// its thumbnails and the error banner, and the form's controls pressed through the window.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "contacts/ReportController.h"
#include "contacts/ui/ReportPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace yorb;
using namespace yorb::contacts;

namespace {

// Draws a diagonal gradient with a pale, slightly see-through bar and returns it as PNG bytes. The
// bar scales with the size: at 640 by 900 it starts at 80, 150 and is 480 wide and 90 high.
QByteArray picture(QColor from, QColor to, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, size.width(), size.height());
  sky.setColorAt(0, from);
  sky.setColorAt(1, to);
  p.fillRect(image.rect(), sky);
  p.fillRect(QRect(size.width() / 8, size.height() / 6, size.width() * 3 / 4, size.height() / 10),
             QColor(255, 255, 255, 200));
  // Painting has to end before the image is saved, so that all drawing is in it.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

} // namespace

// open() gives a fresh form and fill() changes the controller behind it, which the shown page has
// to follow. The controller is declared after the window and would be destroyed first, so
// cleanup() resets them by hand in the other order.
class ReportScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<ReportController> c_;

  // A report is about a person or a group: the user id or the session id is filled and the other
  // stays empty. The old window goes first because its page refers to the controller replaced
  // next.
  ReportPage* open(QSize size, bool group = false) {
    window_.reset();
    c_ = std::make_unique<ReportController>();
    c_->onInit(QVariantMap{
        {QStringLiteral("target_type"), group ? QStringLiteral("group") : QStringLiteral("user")},
        {QStringLiteral("target_user_id"), group ? QString() : QStringLiteral("1002")},
        {QStringLiteral("target_session_id"), group ? QStringLiteral("g_7") : QString()},
        {QStringLiteral("title"), group ? QStringLiteral("Harbour crew") : QStringLiteral("Bob")},
        {QStringLiteral("subtitle"), group ? QString() : QStringLiteral("@bob")}});
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ReportPage(*c_, false);
    layout->addWidget(page);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QCoreApplication::processEvents();
    return page;
  }
  // Writes to the controller directly, so no file picker is needed. Three screenshots are exactly
  // the limit at which the add tile turns off.
  void fill() {
    c_->selectReason(QStringLiteral("harassment"));
    c_->description = QStringLiteral("Sends threats after every message I post in the group.");
    // One tall picture, one wide one, and bytes that are no picture at all, so the thumbnails are
    // seen with both shapes and with data that can't be decoded.
    c_->screenshots = {
        ReportScreenshot{QStringLiteral("a.png"), QStringLiteral("image/png"),
                         picture(QColor(0x4F, 0x8E, 0xF7), QColor(0x1B, 0x3A, 0x6B), {640, 900})},
        ReportScreenshot{QStringLiteral("b.png"), QStringLiteral("image/png"),
                         picture(QColor(0xF7, 0xB2, 0x4F), QColor(0x8E, 0x3B, 0x1B), {900, 500})},
        ReportScreenshot{QStringLiteral("c.png"), QStringLiteral("image/png"),
                         QByteArray("not a picture")}};
  }
  // A failure here ends only this helper; the gallery keeps taking its other pictures.
  void grab(const QString& name, QSize size, const test::ScreenLook& look) {
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("contacts"),
                              test::screenName(name, look), size, look.dark)
                 .isEmpty());
  }

private Q_SLOTS:
  void cleanup() {
    window_.reset();
    c_.reset();
  }

  // Takes three pictures for each look and size. The error one uses a new group form submitted
  // without a reason, which is enough to raise the banner.
  void gallery() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        open(size);
        grab(QStringLiteral("report-empty"), size, look);
        fill();
        // Lets the page lay out the new thumbnails before the picture is taken.
        QCoreApplication::processEvents();
        grab(QStringLiteral("report-filled"), size, look);
        open(size, true);
        c_->submit();
        QCoreApplication::processEvents();
        grab(QStringLiteral("report-error"), size, look);
      }
    }
  }

  // Submit without a reason shows the banner; choosing a reason clears it; the add tile turns
  // off at three screenshots and a remove button takes one away.
  void controlsWorkThroughTheWindow() {
    test::applyScreenLook({});
    ReportPage* page = open({700, 800});
    QVERIFY(test::clickAsUser(page->submitButton()));
    QTRY_VERIFY(page->statusBanner()->isVisible());
    // The message is optional, so a missing one compares as an empty string and fails the check
    // cleanly.
    QCOMPARE(c_->message.value().value_or(QString()), i18n::tr(u"report_reason_required"));
    QVERIFY(test::clickAsUser(page->reasonChip(QStringLiteral("fraud"))));
    QCOMPARE(c_->reasonCode.value(), QStringLiteral("fraud"));
    QTRY_VERIFY(!page->statusBanner()->isVisible());
    QVERIFY(page->reasonChip(QStringLiteral("fraud"))->isChecked());

    fill();
    QCoreApplication::processEvents();
    QVERIFY(!page->addTile()->isEnabled());
    // With the form filled, the button may lie below the visible part, and a click through the
    // window can't reach it there.
    page->scrollArea()->ensureWidgetVisible(page->removeButton(1));
    QCoreApplication::processEvents();
    QVERIFY(test::clickAsUser(page->removeButton(1)));
    QTRY_COMPARE(c_->screenshots.value().size(), 2);
    // Removing index 1 takes b.png away, so c.png moves from index 2 to 1 and the add tile works
    // again.
    QCOMPARE(c_->screenshots.value()[1].fileName, QStringLiteral("c.png"));
    QVERIFY(page->addTile()->isEnabled());

    // The field keeps at most 500 code points, an emoji counting once.
    QString long_;
    // Each emoji takes two UTF-16 units, so the text is 520 code points but 1040 units long. The
    // kept 500 code points are 1000 units; a limit counted in units would keep only 250 emoji.
    for (int i = 0; i < 520; ++i)
      long_ += QString::fromUcs4(U"\U0001F600", 1);
    page->descriptionField()->setPlainText(long_);
    // Counted through toUcs4() because QString::size() would return units, twice the number wanted
    // here.
    QCOMPARE(c_->description.value().toUcs4().size(), 500);
  }
};

YORB_TEST(ReportScreensTest)
#include "ReportScreensTest.moc"
