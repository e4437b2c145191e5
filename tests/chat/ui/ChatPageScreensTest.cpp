// The chat page: a private chat with an agent and a group chat with their histories and delivery
// states, and an empty chat, grabbed at the page sizes in both looks and languages; the header's
// subtitle following the connection, the back gesture in selection mode, the tap catcher, and
// layouts kept across rebuilds.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "chat/composer/ui/ChatSenderAvatar.h"
#include "core/ui/LetterAvatar.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/MessageBubbleBody.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionListModel.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Builds sample chats on a shared ChatFixture, opens a ChatPage over the fixture's controller and
// checks what the page shows and how it reacts. The scenario builders fill the session list, a
// service and the signed-in user first, then open the chat, and add messages last. The controller
// is the link between the two sides: tests change it and read the result from the page's app bar,
// message list and tap catcher. A page is a local built on the fixture's controller, so it goes
// away before the fixture does.
im::MessageModel message(const QString& id, const QString& sender, qint64 senderType,
                         const QString& content, qint64 ageMs) {
  im::MessageModel m;
  m.msgId = id;
  // The same id as the sessions built below, and the one that appears in the stored draft key.
  m.sessionId = QStringLiteral("s1");
  m.senderId = sender;
  m.senderType = senderType;
  m.content = content;
  // Against the wall clock, so the labels read as they would today.
  m.createdAt = QDateTime::currentMSecsSinceEpoch() - ageMs;
  // A default for the common case; callers that need a failed, sending or timed-out message
  // overwrite fields on the returned copy before adding it.
  m.status = QStringLiteral("success");
  return m;
}

} // namespace

class ChatPageScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // One history that holds a question, a reply, a senderless note and own messages in three
  // delivery states. The peer id "a7" ties the session, the registered agent and the reply's
  // sender together, so all three must change together.
  void agentChat(bool chinese) {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("private");
    s.peerId = QStringLiteral("a7");
    s.peerType = 2;
    s.peerNickname = chinese ? QStringLiteral("代码助手") : QStringLiteral("Code Helper");
    f_->h.im->sessionList().append(s);
    // The registry takes ownership; the returned pointer is only for filling the service in.
    auto* agents = f_->h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent agent;
    agent.id = QStringLiteral("a7");
    agent.agentName = s.peerNickname;
    agents->agents = QList<agents::Agent>{agent};
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->user->nickname = chinese ? QStringLiteral("小明") : QStringLiteral("Neo");
    f_->open();
    // One hour in milliseconds. 30 * h is more than a full day, so the first messages fall on an
    // earlier date, while the 5 * h and 2 * h ones may land on either side of midnight depending
    // on when the test runs.
    const qint64 h = 3600000;
    f_->add(message("1", "1001", 1,
                    chinese ? QStringLiteral("帮我看看这个函数为什么慢？")
                            : QStringLiteral("Can you check why this function is slow?"),
                    30 * h));
    // Age counts backwards, so taking 60000 off puts the reply one minute after the question.
    f_->add(message("2", "a7", 2,
                    chinese ? QStringLiteral("它在每次循环里都重新排序整个列表。把排序移到循环外，"
                                             "复杂度就从 O(n² log n) 降到 O(n log n)。")
                            : QStringLiteral("It sorts the whole list on every pass of the loop. "
                                             "Move the sort out of the loop and the cost drops "
                                             "from O(n² log n) to O(n log n)."),
                    30 * h - 60000));
    im::MessageModel note = message("3", "", 1,
                                    chinese ? QStringLiteral("智能体已切换到新的工作目录")
                                            : QStringLiteral("The agent moved to a new folder"),
                                    5 * h);
    note.msgType = 3;
    f_->add(note);
    im::MessageModel late = message(
        "4", "1001", 1,
        chinese ? QStringLiteral("再跑一次测试") : QStringLiteral("Run the tests again"), 2 * h);
    // Separate from status, which stays "success": the message itself was sent, and only its
    // delivery to the agent timed out.
    late.agentDeliveryStatus = QStringLiteral("timeout");
    f_->add(late);
    im::MessageModel failed =
        message("5", "1001", 1,
                chinese ? QStringLiteral("好的，谢谢！") : QStringLiteral("Great, thanks!"), 60000);
    failed.status = QStringLiteral("failed");
    f_->add(failed);
    im::MessageModel sending = message(
        "temp_6", "1001", 1,
        chinese ? QStringLiteral("还有一个问题") : QStringLiteral("One more question"), 1000);
    sending.status = QStringLiteral("sending");
    f_->add(sending);
  }

  // A group where the ids 42 and 43 occur both as friends and as members, 7007 only as a member of
  // type 2, and 1001 is the signed-in user.
  void groupChat(bool chinese) {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("group");
    s.title = chinese ? QStringLiteral("设计组") : QStringLiteral("Design team");
    f_->h.im->sessionList().append(s);
    auto* friends = f_->h.registry.put(std::make_unique<contacts::FriendService>());
    contacts::Friend alice;
    alice.userId = QStringLiteral("42");
    alice.nickname = chinese ? QStringLiteral("李雷") : QStringLiteral("Alice");
    contacts::Friend bob;
    bob.userId = QStringLiteral("43");
    bob.nickname = chinese ? QStringLiteral("韩梅梅") : QStringLiteral("Bob");
    friends->friends.replaceAll({alice, bob});
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->user->nickname = chinese ? QStringLiteral("小明") : QStringLiteral("Neo");
    f_->openAs(QStringLiteral("group"));
    // Set apart from the member list, which holds just four entries, so the count doesn't follow
    // from it.
    f_->c->setMemberCount(12);
    f_->c->setMembers(
        {Json{{"member_id", "42"}, {"member_type", 1}, {"nickname", chinese ? "李雷" : "Alice"}},
         Json{{"member_id", "43"}, {"member_type", 1}, {"nickname", chinese ? "韩梅梅" : "Bob"}},
         Json{{"member_id", "7007"}, {"member_type", 2}, {"nickname", chinese ? "助手" : "Helper"}},
         Json{{"member_id", "1001"}, {"member_type", 1}, {"role", 3}}});
    const qint64 m = 60000;
    f_->add(message("1", "42", 1,
                    chinese ? QStringLiteral("早上好 @43") : QStringLiteral("Morning @43"),
                    50 * m));
    im::MessageModel restricted = message("2", "42", 1,
                                          chinese ? QStringLiteral("今天下午三点开会")
                                                  : QStringLiteral("Meeting at three today"),
                                          49 * m);
    // Names only the signed-in user, so this message from 42 is restricted yet still visible here.
    restricted.visibleTo = QStringList{QStringLiteral("1001")};
    f_->add(restricted);
    f_->add(
        message("3", "43", 1, chinese ? QStringLiteral("收到") : QStringLiteral("Got it"), 40 * m));
    im::MessageModel own = message("4", "1001", 1,
                                   chinese ? QStringLiteral("@7007 总结一下上周的进展")
                                           : QStringLiteral("@7007 sum up last week's progress"),
                                   10 * m);
    own.extra = Json{{"mention_user_ids", Json::array({"7007"})}};
    own.agentDeliveryStatus = QStringLiteral("received");
    // Has to come after the assignment to extra above, which replaces the whole value; in the
    // other order the audit entry would be lost.
    own.extra.edit()["audit"] = Json{{"enabled", true}, {"scope", "turn"}};
    f_->add(own);
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  // Qt Test runs this after each test function, even when a failed check returned early. The
  // translation table and layout direction belong to the whole process, so without the reset the
  // right-to-left test would leak into the next one.
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }

  void pages() {
    struct Case {
      const char* name;
      int kind; // 0 agent, 1 group, 2 empty
      QList<QSize> sizes;
    };
    const QList<Case> cases{{"agent-chat", 0, {{1280, 800}, {700, 800}}},
                            {"group-chat", 1, {{1280, 800}, {700, 800}}},
                            {"empty-chat", 2, {{700, 800}}}};
    for (const Case& c : cases) {
      for (const ScreenLook& look : allScreenLooks()) {
        applyScreenLook(look);
        // Replaces the fixture from init() for each case and look, so no session, message or user
        // carries over from the previous screen.
        f_ = std::make_unique<ChatFixture>();
        const bool chinese = look.locale == u"zh_CN";
        if (c.kind == 0) agentChat(chinese);
        if (c.kind == 1) groupChat(chinese);
        if (c.kind == 2) f_->open();
        for (const QSize& size : c.sizes) {
          // Built anew for each size, and destroyed at the end of the pass, before the fixture
          // beneath it is replaced.
          chat::ChatPage page(*f_->c);
          const QString path =
              grabScreen(&page, QStringLiteral("chat"),
                         screenName(QString::fromLatin1(c.name), look), size, look.dark);
          QVERIFY(!path.isEmpty());
          QCOMPARE(page.messageList()->isShowingEmptyState(), c.kind == 2);
        }
      }
    }
  }

  // In a right-to-left interface the user's own bubbles stand on the left and the agent's on the
  // right, with its avatar; a point on a bubble finds that bubble's message. Back to left to
  // right, the same list puts them back.
  void bubblesMirrorInARightToLeftInterface() {
    applyScreenLook({false, QStringLiteral("ar")});
    agentChat(false);
    chat::ChatPage page(*f_->c);
    QVERIFY(!grabScreen(&page, QStringLiteral("chat"), QStringLiteral("agent-chat-ar"), {1280, 800},
                        false)
                 .isEmpty());
    chat::ChatMessageListView* list = page.messageList();
    QWidget* viewport = list->viewport();
    // Each visible bubble's box as the viewport shows it, and whether it is the user's own.
    const auto boxes = [&] {
      QList<std::pair<QRect, bool>> out;
      for (chat::MessageBubbleBody* body : viewport->findChildren<chat::MessageBubbleBody*>()) {
        if (!body->isVisible()) continue;
        const QRect box(body->box()->mapTo(viewport, QPoint()), body->box()->size());
        const int index = list->messageIndexAt(box.center());
        // One bubble that maps to no message voids the whole result. The counts below then stay at
        // zero and fail, and mirroredBack() reads the empty list as not ready yet.
        if (index < 0) return QList<std::pair<QRect, bool>>();
        out.append({box, f_->c->messageView().messages.at(index).senderId == u"1001"});
      }
      return out;
    };
    const int w = viewport->width();
    int own = 0;
    int agent = 0;
    for (const auto& [box, self] : boxes()) {
      // The bounds are relative to the viewport. With w = 1000, an own box from 20 to 400 passes,
      // as does an agent box from 200 to 950, since 950 is above 936 and 200 is above 40.
      QVERIFY2(self ? box.left() < 64 && box.right() < w / 2
                    : box.right() > w - 64 && box.left() > 40,
               qPrintable(QStringLiteral("%1 %2").arg(box.left()).arg(box.right())));
      ++(self ? own : agent);
    }
    // The history has four own messages, of which at least three must be on view. Anything not
    // sent by 1001 counts as the agent's, so a visible bubble for the senderless note would raise
    // that count too.
    QVERIFY(own >= 3 && agent == 1);
    // The agent's avatar beside its bubble, on the right.
    const QList<chat::ChatSenderAvatar*> avatars =
        viewport->findChildren<chat::ChatSenderAvatar*>();
    // The avatar's left edge must lie within 52 pixels of the viewport's right edge: with w =
    // 1000, x = 954 passes.
    QVERIFY(std::any_of(avatars.cbegin(), avatars.cend(), [&](const chat::ChatSenderAvatar* a) {
      return a->isVisible() && a->avatar()->mapTo(viewport, QPoint()).x() > w - 52;
    }));

    // Switches the look while the page is alive, so the existing bubbles have to move rather than
    // be built in place.
    applyScreenLook({});
    // One list of boxes per look: iterators of two calls' lists never meet.
    const auto mirroredBack = [&] {
      const QList<std::pair<QRect, bool>> shown = boxes();
      return !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [w](auto b) {
        return b.second ? b.first.right() > w - 64 && b.first.left() > w / 2 : b.first.left() < 64;
      });
    };
    // Polls because the new positions may need the event loop to run; every attempt measures the
    // bubbles afresh.
    QTRY_VERIFY(mirroredBack());
  }

  void groupHeaderFollowsTheConnection() {
    // A small table of its own makes the expected subtitles independent of the real translations.
    i18n::setTranslationTable({{"chat_group", "Group chat"}, {"chat_members", "members"}});
    f_->openAs(QStringLiteral("group"));
    chat::ChatPage page(*f_->c);
    QCOMPARE(page.appBar()->subtitleText(), QStringLiteral("Group chat"));
    f_->c->setMemberCount(12);
    QCOMPARE(page.appBar()->subtitleText(), QStringLiteral("12 members"));
    // Red until the connection is authenticated, green after; the page stays the same, so its
    // header must pick up the change itself.
    QCOMPARE(page.appBar()->subtitleColor(), QColor(0xD6, 0x49, 0x49));
    QVERIFY(f_->h.connectAndAuthenticate());
    QCOMPARE(page.appBar()->subtitleColor(), QColor(0x1F, 0x9D, 0x63));
  }

  void backInSelectionModeStays() {
    f_->open();
    im::MessageModel m;
    m.msgId = QStringLiteral("1");
    m.senderId = QStringLiteral("7");
    m.content = QStringLiteral("hello");
    f_->add(m);
    f_->c->rebuildMessageView();
    chat::ChatPage page(*f_->c);
    f_->c->enterSelectionMode(m);
    QVERIFY(page.appBar()->isSelectionForm());
    // One cancel button on the page while selecting: the forward bar's.
    int cancels = 0;
    // The page is never shown here, so isVisible() would be false for every button; isVisibleTo()
    // asks whether it would show along with the page. Each match adds 1.
    for (QPushButton* button : page.findChildren<QPushButton*>())
      cancels += button->isVisibleTo(&page) && button->text() == i18n::tr(u"common_cancel");
    QCOMPARE(cancels, 1);
    // The first back is used up by leaving selection mode and returns false; the second, outside
    // that mode, returns true.
    QVERIFY(!page.handleBack());
    QVERIFY(!f_->c->selectionMode());
    QVERIFY(!page.appBar()->isSelectionForm());
    f_->type(QStringLiteral("half a thought"));
    QVERIFY(page.handleBack());
    // The key carries the user id and the session id. The draft need not be stored at once, hence
    // the wait of up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(f_->stored(QStringLiteral("chat_draft_1001_s1")).has_value(), 2000);
  }

  void tapCatcherSwallowsTheTap() {
    f_->open();
    f_->add(message("1", "42", 1, "hello", 1000));
    chat::ChatPage page(*f_->c);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    f_->c->setAttachmentMenuOpen(true);
    QVERIFY(page.tapCatcher()->isVisible());
    // Covering exactly the list means a tap anywhere on the messages lands on the catcher, while
    // the rest of the page stays reachable.
    QCOMPARE(page.tapCatcher()->geometry(), page.messageList()->geometry());
    QTest::mouseClick(page.tapCatcher(), Qt::LeftButton);
    QVERIFY(!f_->c->attachmentMenuOpen());
    QVERIFY(!page.tapCatcher()->isVisible());
  }

  void layoutsAreMadeOncePerContentAndWidth() {
    f_->open();
    for (int i = 0; i < 50; ++i)
      f_->add(message(QString::number(i), i % 2 ? "1001" : "42", 1,
                      QStringLiteral("message number %1 with some words to wrap").arg(i), 1000));
    chat::ChatPage page(*f_->c);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chat::ChatMessageListView* list = page.messageList();
    // A baseline rather than a fixed 50, because showing the page may lay some messages out more
    // than once.
    const qint64 made = list->layoutCount();
    QVERIFY(made >= 50);
    // A new message lays out only itself; scrolling lays out nothing.
    f_->add(message("new", "42", 1, "one more", 10));
    QCOMPARE(list->layoutCount(), made + 1);
    list->scrollToTop();
    list->scrollToBottom();
    QCOMPARE(list->layoutCount(), made + 1);
    page.resize(600, 800);
    // A new width voids the kept layouts. With made = 50 the count stands at 51 after the added
    // message and must reach 101, at least 50 further layouts for the 51 messages.
    QTRY_VERIFY_WITH_TIMEOUT(list->layoutCount() >= made + 51, 1000);
  }
};

YORB_TEST(ChatPageScreensTest)
#include "ChatPageScreensTest.moc"
