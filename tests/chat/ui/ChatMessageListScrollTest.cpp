// Scrolling the message list over the page's plain colour moves what the window shows and paints
// only the strip that comes into view: after every wheel click, up through rows never seen (their
// bodies measured as they come, moving the rows around them) and back down, and after a shown
// body grows, the window must show exactly what a full repaint of the page draws.
#include "ChatPageTestBase.h"

#include <QScreen>

using namespace yorb;
using namespace yorb::test;
using namespace yorb::test::chat_page;

namespace {

QString mixedContent(int i) {
  switch (i % 5) {
  case 0:
    return QStringLiteral("Short note %1").arg(i);
  case 1:
    return QStringLiteral("Plan %1:\n\n```cpp\nint main() {\n  return %1;\n}\n```\n\n"
                          "| key | value |\n|---|---|\n| a | %1 |\n| b | %1 |")
        .arg(i);
  case 2:
    return QString(QStringLiteral("A longer paragraph that wraps over several lines of the "
                                  "bubble, with **words** and more words. "))
        .repeated(1 + i % 4);
  case 3:
    return QStringLiteral("- item one of %1\n- item two\n- item three, with `code`").arg(i);
  default:
    return QStringLiteral("**Step %1**\n\nDone.").arg(i);
  }
}

// The list's viewport as the window's backing store holds it, and as a full repaint draws it.
std::pair<QImage, QImage> shownAndRepainted(QWidget& root, chat::ChatMessageListView& list) {
  const QRect area(list.viewport()->mapTo(&root, QPoint(0, 0)), list.viewport()->size());
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(root.winId())
                           .toImage()
                           .copy(area)
                           .convertToFormat(QImage::Format_ARGB32);
  const QImage repainted = root.grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
  return {shown, repainted};
}

} // namespace

class ChatMessageListScrollTest : public ChatPageTestBase {
  Q_OBJECT

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void scrolledFramesMatchAFullRepaint() {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    // A group: the list paints the senders' names over their bubbles.
    f_->openAs(QStringLiteral("group"));
    for (int i = 0; i < 120; ++i)
      f_->add(text(QString::number(i + 1), i % 3 == 0 ? "1001" : "42", mixedContent(i)));
    PageWindow window(*f_->c);
    shown(window);
    chat::ChatMessageListView* list = window.page->messageList();
    QVERIFY(list->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 10 * list->viewport()->height());
    const auto check = [&](const char* way) {
      const auto [shownImage, repainted] = shownAndRepainted(window.root, *list);
      QVERIFY2(
          !shownImage.isNull() && shownImage == repainted,
          qPrintable(
              QStringLiteral("%1 at %2 of %3").arg(way).arg(bar->value()).arg(bar->maximum())));
    };
    int steps = 0;
    while (bar->value() > 0 && steps++ < 400) {
      bar->setValue(std::max(0, bar->value() - 120));
      QCoreApplication::processEvents();
      check("up");
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(bar->value(), 0);
    while (bar->value() < bar->maximum() && steps++ < 800) {
      bar->setValue(std::min(bar->maximum(), bar->value() + 120));
      QCoreApplication::processEvents();
      check("down");
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(bar->value(), bar->maximum());

    // A shown body that grows (a picture loaded, a quote arrived) moves the rows after it.
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    check("jump");
    chat::MessageBubbleBody* grown = nullptr;
    for (int i = 0; i < f_->c->messageView().size() && !grown; ++i)
      if (chat::MessageBubbleBody* body = list->bodyAt(i);
          body && body->isVisible() && body->y() > 0 && body->y() < list->viewport()->height() / 3)
        grown = body;
    QVERIFY(grown);
    const int before = grown->height();
    grown->box()->setMinimumHeight(grown->box()->height() + 60);
    QTRY_VERIFY(grown->height() >= before + 60);
    QCoreApplication::processEvents();
    check("grown");
  }
};

YORB_TEST(ChatMessageListScrollTest)
#include "ChatMessageListScrollTest.moc"
