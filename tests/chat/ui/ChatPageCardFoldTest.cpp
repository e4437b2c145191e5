// A card that folds open in the chat (a tool's details, a tool group's steps), pressed through the
// window: its message's row grows with it, so what it opened shows whole, and shrinks back when
// it folds again.
#include "ChatPageTestBase.h"

#include "cards/ui/ChatCardToggleView.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/MessageBubbleBody.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using namespace yorb::test::chat_page;

namespace {

// The folding view's bottom inside its message's body: within the body when it shows whole.
int viewBottomInBody(chat::MessageBubbleBody* body) {
  auto* view = body->findChild<cards::ChatCardToggleView*>();
  if (!view) return -1;
  return view->mapTo(body, QPoint(0, view->height())).y();
}

} // namespace

class ChatPageCardFoldTest : public ChatPageTestBase {
  Q_OBJECT

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void aFoldedCardGrowsItsRow_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("toggle");
    QTest::newRow("tool details")
        << QStringLiteral("yorb://card/tool_execution?summary_text=Read+the+notes&detail_text="
                          "42+lines%0A3+sections%0Aa+table+of+contents%0Aand+a+long+appendix")
        << QStringLiteral("chat_message_card_tool_execution_toggle");
    QTest::newRow("tool group")
        << QStringLiteral("yorb://card/tool_execution_group?d=%7B%22children%22%3A%5B%7B%22"
                          "summary_text%22%3A%22Searched+the+notes%22%7D%2C%7B%22summary_text%22"
                          "%3A%22Read+the+notes%22%7D%2C%7B%22summary_text%22%3A%22Counted+the+"
                          "words%22%7D%5D%7D")
        << QStringLiteral("chat_message_card_tool_execution_group_toggle");
  }
  void aFoldedCardGrowsItsRow() {
    QFETCH(QString, link);
    QFETCH(QString, toggle);
    openWith(2);
    f_->add(text(QStringLiteral("3"), "42", link));
    f_->add(text(QStringLiteral("4"), "42", QStringLiteral("After the card")));
    PageWindow window(*f_->c);
    shown(window);
    chat::ChatMessageListView* list = window.page->messageList();
    chat::MessageBubbleBody* body = list->bodyAt(2);
    QVERIFY(body);
    QVERIFY(body->findChild<cards::ChatMessageCardView*>());
    const int folded = body->height();
    QCOMPARE(viewBottomInBody(body), folded - body->layout()->contentsMargins().bottom());
    chat::MessageBubbleBody* next = list->bodyAt(3);
    QVERIFY(next);
    // The message after the card stays as far below it as before, whichever way the rows move.
    const auto gap = [&] { return next->y() - body->geometry().bottom(); };
    const int gapBefore = gap();

    auto* target = body->findChild<QWidget*>(toggle);
    QVERIFY(target);
    QTRY_VERIFY(pointerReaches(target));
    QVERIFY(clickAsUser(target));
    // Once the fold has run: the row holds the whole view and the rows around it made room.
    QTRY_VERIFY(body->height() > folded + 10 && viewBottomInBody(body) <= body->height() &&
                !body->findChild<cards::ChatCardToggleView*>()->animating());
    QTRY_COMPARE(gap(), gapBefore);

    target = body->findChild<QWidget*>(toggle);
    QVERIFY(target);
    QTRY_VERIFY(pointerReaches(target));
    QVERIFY(clickAsUser(target));
    QTRY_VERIFY(!body->findChild<cards::ChatCardToggleView*>()->animating() &&
                body->height() == folded);
    QTRY_COMPARE(gap(), gapBefore);
  }
};

YORB_TEST(ChatPageCardFoldTest)
#include "ChatPageCardFoldTest.moc"
