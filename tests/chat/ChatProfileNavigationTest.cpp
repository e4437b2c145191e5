// The account and group info pages opened from a chat: the route's query and the arguments the
// page shows before it loads, from the header's avatar, a message's sender and a profile card,
// with what the session summary, the friends, my agents, the group's members and the signed-in
// user tell.
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "chat/ChatActionHandler.h"
#include "contacts/FriendService.h"
#include "im/sessions/SessionListModel.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatActionHandler;

// Opens a chat, triggers one of three ways to a profile page, and compares the single route it
// pushed with an expected string. Each data row runs between init and cleanup, so it gets a new
// fixture with one signed-in user, one friend and one agent. The row then adds a session summary
// for "s1", opens that chat and calls the handler or the card. The summary has to be listed before
// the action, because titles and nicknames are taken from it. opened() turns the recorded route
// into text, which also covers the rows where nothing may open.
class ChatProfileNavigationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Both point at services handed to the fixture's registry as unique_ptr, so the test does not
  // own them; they are valid from init() until cleanup() resets the fixture.
  contacts::FriendService* friends_ = nullptr;
  agents::AgentService* agents_ = nullptr;

  // The title made here, "Title of s1", differs from the "Chat" that openChat() passes to the
  // route, so an expected string shows which of the two the page was given.
  void listSession(const QString& id, const QString& type, const QString& peerId = {},
                   qint64 peerType = 0, const QString& nickname = {},
                   const QString& username = {}) {
    im::SessionModel s;
    s.sessionId = id;
    s.type = type;
    s.title = QStringLiteral("Title of ") + id;
    s.peerId = peerId;
    s.peerType = peerType;
    s.peerNickname = nickname;
    s.peerUsername = username;
    f_->h.im->sessionList().append(s);
  }
  // Call listSession() first. The reference returned belongs to the fixture and ends with it in
  // cleanup().
  chat::ChatController& openChat(const QString& id, const QString& type) {
    f_->make(QVariantMap{{"session_id", id}, {"title", "Chat"}, {"type", type}});
    f_->c->onInit();
    f_->c->onReady();
    return *f_->c;
  }
  // The one route pushed since the last call, as "name|key=value,..." of the arguments.
  QString opened() {
    // A wrong count becomes text instead of a failure, so a row can expect "0 routes", and a
    // mismatch shows how many routes were pushed.
    if (f_->openedRoutes.size() != 1)
      return QStringLiteral("%1 routes").arg(f_->openedRoutes.size());
    const auto [name, arguments] = f_->openedRoutes.takeFirst();
    QStringList pairs;
    // The pairs follow the container's iteration, and the expected strings have them in key order,
    // from avatar_url to username. The query inside the route's name keeps its own order, starting
    // with group_key.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
      pairs << it.key() + u'=' + it.value().toString();
    return name + u'|' + pairs.join(u',');
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    auth::AuthUser me;
    me.id = QStringLiteral("1001");
    me.username = QStringLiteral("neo");
    me.nickname = QStringLiteral("Neo");
    me.avatarUrl = QStringLiteral("https://img/neo.png");
    f_->user = me;
    friends_ = f_->h.registry.put(std::make_unique<contacts::FriendService>());
    contacts::Friend bob;
    bob.userId = QStringLiteral("42");
    bob.nickname = QStringLiteral("Bob");
    bob.username = QStringLiteral("bobby");
    bob.avatarUrl = QStringLiteral("https://img/bob.png");
    friends_->friends.replaceAll({bob});
    agents_ = f_->h.registry.put(std::make_unique<agents::AgentService>());
    // The agent's session id "s1" is the only link from a chat without a peer_id to agent "a7".
    agents::Agent helper;
    helper.id = QStringLiteral("a7");
    helper.agentName = QStringLiteral("Helper");
    helper.sessionId = QStringLiteral("s1");
    helper.profile.avatarUrl = QStringLiteral("https://img/a7.png");
    agents_->agents = QList<agents::Agent>{helper};
  }
  void cleanup() { f_.reset(); }

  // The header's avatar: a group's info page, else the peer's page as the chat knows the peer.
  void headerAvatar_data() {
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("peerId");
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("group") << "group"
                           << "" << qint64(0)
                           << "/group-info?session_id=s1|session_id=s1,title=Title of s1";
    // The nickname "Bobby B" comes from the summary and wins over the friend's "Bob". The summary
    // has no username or avatar here, so those are the friend's. The group_key is built as
    // private, peer type, peer id: private:1:42.
    QTest::newRow("a friend") << "private"
                              << "42" << qint64(1)
                              << "/account-info?group_key=private:1:42&session_id=s1&peer_id=42&"
                                 "peer_type=1|avatar_url=https://img/bob.png,group_key=private:1:"
                                 "42,nickname=Bobby B,peer_id=42,peer_type=1,session_id=s1,title="
                                 "Title of s1,username=bobby";
    QTest::newRow("an agent without peer_id")
        << "private"
        << "" << qint64(2)
        << "/account-info?group_key=private:2:a7&session_id=s1&peer_id=a7&peer_type=2|avatar_url="
           "https://img/a7.png,group_key=private:2:a7,nickname=Helper,peer_id=a7,peer_type=2,"
           "session_id=s1,title=Title of s1,username=";
    // Without a peer id the group_key falls back to session:s1 and the nickname to the session's
    // title. Agent "a7" also has session "s1" but is not used, as the peer type is 1.
    QTest::newRow("an unknown peer")
        << "private"
        << "" << qint64(1)
        << "/account-info?group_key=session:s1&session_id=s1&peer_id=&peer_type=1|avatar_url=,"
           "group_key=session:s1,nickname=Title of s1,peer_id=,peer_type=1,session_id=s1,title="
           "Title of s1,username=";
  }
  void headerAvatar() {
    QFETCH(QString, sessionType);
    QFETCH(QString, peerId);
    QFETCH(qint64, peerType);
    // Only the friend's row gets a summary nickname; the others leave it empty so that the
    // fallbacks to the agent's name and to the title are reached.
    listSession(QStringLiteral("s1"), sessionType, peerId, peerType,
                peerType == 1 && !peerId.isEmpty() ? QStringLiteral("Bobby B") : QString());
    openChat(QStringLiteral("s1"), sessionType);
    ChatActionHandler::openChatInfo(*f_->c);
    QTEST(opened(), "expected");
  }

  // A message's sender: one's own message opens one's own page (not the chat's), the peer's the
  // chat's, a person of a group the page within the group, an agent of a group the agent's.
  void senderProfile_data() {
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<QString>("expected");
    // The title is "Neo", not "Title of s1": the sender is the signed-in user, so the chat's own
    // title must not leak into the page.
    QTest::newRow("mine, private")
        << "private"
        << "1001" << qint64(1)
        << "/account-info?group_key=private:1:1001&session_id=s1&peer_id=1001&peer_type=1|"
           "avatar_url=https://img/neo.png,group_key=private:1:1001,nickname=Neo,peer_id=1001,"
           "peer_type=1,session_id=s1,title=Neo,username=neo";
    QTest::newRow("the peer's, private")
        << "private"
        << "42" << qint64(1)
        << "/account-info?group_key=private:1:42&session_id=s1&peer_id=42&peer_type=1|avatar_url="
           "https://img/bob.png,group_key=private:1:42,nickname=Bobby B,peer_id=42,peer_type=1,"
           "session_id=s1,title=Title of s1,username=bobby";
    // Within a group the group_key stays session:s1 even though the person is known, while peer_id
    // names the sender. The title follows the sender's nickname.
    QTest::newRow("a friend in a group")
        << "group"
        << "42" << qint64(1)
        << "/account-info?group_key=session:s1&session_id=s1&peer_id=42&peer_type=1|avatar_url="
           "https://img/bob.png,group_key=session:s1,nickname=Bob,peer_id=42,peer_type=1,"
           "session_id=s1,title=Bob,username=bobby";
    // Nobody knows "77", so the id itself serves as nickname and title; avatar_url and username
    // are still passed, but empty.
    QTest::newRow("a stranger in a group")
        << "group"
        << "77" << qint64(1)
        << "/account-info?group_key=session:s1&session_id=s1&peer_id=77&peer_type=1|avatar_url=,"
           "group_key=session:s1,nickname=77,peer_id=77,peer_type=1,session_id=s1,title=77,"
           "username=";
    QTest::newRow("my agent in a group")
        << "group"
        << "a7" << qint64(2)
        << "/account-info?group_key=session:s1&session_id=s1&peer_id=a7&peer_type=2|avatar_url="
           "https://img/a7.png,group_key=session:s1,nickname=Helper,peer_id=a7,peer_type=2,"
           "session_id=s1,title=Helper,username=";
    QTest::newRow("a system sender") << "group"
                                     << "0" << qint64(3) << "0 routes";
  }
  void senderProfile() {
    QFETCH(QString, sessionType);
    QFETCH(QString, senderId);
    QFETCH(qint64, senderType);
    listSession(QStringLiteral("s1"), sessionType, sessionType == u"private" ? "42" : QString(), 1,
                sessionType == u"private" ? QStringLiteral("Bobby B") : QString());
    openChat(QStringLiteral("s1"), sessionType);
    // The message is handed straight to the handler and never added to the chat's list. It carries
    // no sender name, so names come from the user, the summary, friends or agents.
    im::MessageModel m;
    m.msgId = QStringLiteral("m1");
    m.senderId = senderId;
    m.senderType = senderType;
    m.content = QStringLiteral("hello");
    ChatActionHandler::openMessageSender(*f_->c, m);
    QTEST(opened(), "expected");
  }

  // A profile card: its own name and avatar first; a peer type other than 2 is a person.
  void profileCard_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<int>("peerType");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("expected");
    // Type 5 is turned into 1 in both the group_key and peer_type. The card's empty nickname gives
    // way to the friend's "Bob".
    QTest::newRow("a friend of type 5")
        << "42" << 5 << ""
        << "/account-info?group_key=private:1:42&session_id=s1&peer_id=42&peer_type=1|avatar_url="
           "https://img/bob.png,group_key=private:1:42,nickname=Bob,peer_id=42,peer_type=1,"
           "session_id=s1,title=Bob,username=bobby";
    // The card's name replaces "Helper", but the card has no avatar, so the agent's is used.
    QTest::newRow("my agent, named by the card")
        << "a7" << 2 << "Card name"
        << "/account-info?group_key=private:2:a7&session_id=s1&peer_id=a7&peer_type=2|avatar_url="
           "https://img/a7.png,group_key=private:2:a7,nickname=Card name,peer_id=a7,peer_type=2,"
           "session_id=s1,title=Card name,username=";
    // A user id of one blank counts as none, and the card's nickname alone opens nothing.
    QTest::newRow("no user id") << " " << 1 << "X"
                                << "0 routes";
  }
  void profileCard() {
    QFETCH(QString, userId);
    QFETCH(int, peerType);
    QFETCH(QString, nickname);
    // The chat is a group, yet the expected group_key is private:1:42 and not session:s1 as for a
    // group message's sender.
    listSession(QStringLiteral("s1"), QStringLiteral("group"));
    openChat(QStringLiteral("s1"), QStringLiteral("group"));
    cards::ChatUserProfileCard card;
    card.userId = userId;
    card.peerType = peerType;
    card.nickname = nickname;
    // The card's task has to be finished before opened() looks at the routes.
    QVERIFY(finish(f_->c->openCard(cards::ChatMessageCard(card))));
    QTEST(opened(), "expected");
  }
};

YORB_TEST(ChatProfileNavigationTest)
#include "ChatProfileNavigationTest.moc"
