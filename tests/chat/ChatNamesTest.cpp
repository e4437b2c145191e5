// What people are called in the open chat: members, senders, the private peer, the signed-in
// user, mention tokens shown as names, and the per-sender counters that name changes raise.
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/MentionTokens.h"
#include "contacts/FriendService.h"
#include "im/sessions/SessionListModel.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The message id is derived from the sender, so senders get distinct ids. Two messages from the
// same sender would share one, which the tests here avoid.
im::MessageModel from(const QString& sender, qint64 senderType = 1) {
  im::MessageModel m;
  m.msgId = QStringLiteral("m") + sender;
  m.senderId = sender;
  m.senderType = senderType;
  m.content = QStringLiteral("hello");
  return m;
}

// The id is the 1001 that the chat treats as the signed-in user, so a test varies the names alone.
auth::AuthUser user(const QString& nickname, const QString& username = QStringLiteral("neo")) {
  auth::AuthUser u;
  u.id = QStringLiteral("1001");
  u.nickname = nickname;
  u.username = username;
  return u;
}

} // namespace

// Checks how a name is picked when several sources may know it: the member list, the session list,
// the friend service, the signed-in user's record and, last, the id itself. A test fills one
// source at a time and asks the controller again. The later tests watch senderRevisionChanged,
// which tells which sender's bubbles have to be rebuilt after a name change.
class ChatNamesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // Puts the private session of peer 42 into the session list. It is meant to be called after the
  // chat is open, as if the list had arrived late.
  void addPrivateSession(const QString& nickname) {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("private");
    s.peerId = QStringLiteral("42");
    s.peerType = 1;
    s.peerNickname = nickname;
    f_->h.im->sessionList().append(s);
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void memberNames_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("name");
    // Without an id the nickname is not trusted to name anyone, so X is dropped and the result is
    // "Unknown".
    QTest::newRow("no id") << "{\"nickname\":\"X\"}"
                           << "Unknown";
    // The type is given as the string "2" and the id has blanks around it; both are accepted, and
    // the agent is named by its trimmed id.
    QTest::newRow("an agent found nowhere") << "{\"member_id\":\" a9 \",\"member_type\":\"2\"}"
                                            << "Agent a9";
    QTest::newRow("a user by nickname")
        << "{\"member_id\":\"42\",\"member_type\":1,\"nickname\":\" Bob \"}"
        << "Bob";
    // The group nickname is not among the sources of this method, so G is passed over and the id
    // 43 is what remains.
    QTest::newRow("a user without names, no friend service")
        << "{\"member_id\":\"43\",\"member_type\":1,\"group_nickname\":\"G\"}"
        << "43";
    QTest::newRow("me without a nickname") << "{\"member_id\":\"1001\",\"member_type\":1}"
                                           << "Neo";
    // The nickname in the member entry wins over the one in the user record, which is " Neo " in
    // each row.
    QTest::newRow("me with a nickname")
        << "{\"member_id\":\"1001\",\"member_type\":1,\"nickname\":\"Boss\"}"
        << "Boss";
  }
  void memberNames() {
    QFETCH(QString, member);
    QFETCH(QString, name);
    f_->user = user(QStringLiteral(" Neo "));
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    QCOMPARE(c.memberDisplayName(Json::parse(member.toStdString())), name);
  }

  void myName() {
    // Without a user record the chat service only knows the id: "Me".
    chat::ChatController& c = f_->open();
    QCOMPARE(c.senderDisplayName(false, true, QStringLiteral("1001"), 1), QStringLiteral("Me"));
    // The first chat is closed before another is opened with a user record in place, so the second
    // lookup starts from a new controller.
    c.onClose();
    // A nickname made of blanks counts as missing, so the user name is used, trimmed. The sender
    // id passed below is empty, because the self flag alone is enough to find the name.
    f_->user = user(QStringLiteral(" "), QStringLiteral(" neo "));
    QCOMPARE(f_->open().senderDisplayName(false, true, QString(), 1), QStringLiteral("neo"));
  }

  void groupSelfLabelFollowsTheMemberList() {
    f_->user = user(QStringLiteral("Neo"));
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    QCOMPARE(c.senderDisplayName(true, true, QStringLiteral("1001"), 1), QStringLiteral("Neo"));
    // The user's own entry in the group now has a name, and it replaces the account's nickname in
    // this chat.
    c.setMembers({Json{{"member_id", "1001"}, {"member_type", 1}, {"nickname", "Boss"}}});
    QCOMPARE(c.senderDisplayName(true, true, QStringLiteral("1001"), 1), QStringLiteral("Boss"));
    // A blank id gives "Unknown", while an agent id that is in no list still gives "Agent" and the
    // id.
    QCOMPARE(c.senderDisplayName(true, false, QStringLiteral(" "), 1), QStringLiteral("Unknown"));
    QCOMPARE(c.senderDisplayName(true, false, QStringLiteral("a3"), 2), QStringLiteral("Agent a3"));
  }

  void peerIsCalledPeerUntilItsNameArrives() {
    // The chat opens with no entry in the session list, so the peer has nothing but an id. The
    // general word is shown then, until the session brings a name, which is trimmed and also
    // becomes the title.
    chat::ChatController& c = f_->open();
    QCOMPARE(c.senderDisplayName(false, false, QStringLiteral("42"), 1), QStringLiteral("Peer"));
    addPrivateSession(QStringLiteral(" Alice "));
    QCOMPARE(c.senderDisplayName(false, false, QStringLiteral("42"), 1), QStringLiteral("Alice"));
    QCOMPARE(c.chatTitle(), QStringLiteral("Alice"));
    QCOMPARE(c.privatePeerUserId(), QStringLiteral("42"));
    // The session list worker keeps the peer's name observable current.
    QTRY_COMPARE_WITH_TIMEOUT(c.bindablePeerName().value(), QStringLiteral("Alice"), 1000);
  }

  // The peer is the first member left after three are passed over: the string "junk" is no object,
  // 1001 is the signed-in user, and a1 is an agent. That leaves " 77 ", trimmed to 77.
  void probeFindsThePeerInTheDetail() {
    int asked = 0;
    f_->detail = [&](const QString&) -> std::optional<Json> {
      ++asked;
      return Json{{"session_type", "1"},
                  {"members", Json::array({"junk", Json{{"member_id", "1001"}, {"member_type", 1}},
                                           Json{{"member_id", "a1"}, {"member_type", 2}},
                                           Json{{"member_id", " 77 "}, {"member_type", 1}}})}};
    };
    chat::ChatController& c = f_->open();
    bool ran = false;
    // The coroutine takes its pointers as parameters and captures nothing. Parameters are copied
    // into the coroutine's own frame, whereas captures would live in the lambda object, which is
    // gone at the end of this statement while the probe may still be waiting.
    [](chat::ChatController* c, bool* ran) -> core::Task<void> {
      core::Task<void> probe = c->probePrivatePeerId();
      co_await probe;
      *ran = true;
    }(&c, &ran);
    QTRY_VERIFY_WITH_TIMEOUT(ran, 1000);
    QCOMPARE(c.privatePeerUserId(), QStringLiteral("77"));
    // The peer's id is known but no name came with it, so the id itself is shown.
    QCOMPARE(c.senderDisplayName(false, false, QStringLiteral("77"), 1), QStringLiteral("77"));
    QVERIFY(asked >= 1);
  }

  void mentionTokensShowNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The text holds the token and then the name as typed. Replacing the token alone would give
    // "@Bob Bob", so the typed name behind it is removed.
    QTest::newRow("the typed name after the token shows once") << "hi @42 Bob"
                                                               << "hi @Bob";
    QTest::newRow("a bare token") << "hi @42"
                                  << "hi @Bob";
    QTest::newRow("a letter before the at sign") << "a@42"
                                                 << "a@42";
    QTest::newRow("a letter after the digits") << "@42x"
                                               << "@42x";
    // The digits are read as one whole id. 4242 is not a member, and the 42 at its start must not
    // be taken for Bob.
    QTest::newRow("an unknown longer id") << "@4242"
                                          << "@4242";
    // Behind the token stands "Bobby", where "Bob" is followed by another letter. That is not the
    // typed name, so the word stays.
    QTest::newRow("a name that does not end is kept") << "@42 Bobby"
                                                      << "@Bob Bobby";
    // The ideographic space separates the token from the name like a plain one, and the full-width
    // comma ends the name and is kept.
    QTest::newRow("a full-width space and comma") << "@42\u3000Bob\uff0cok"
                                                  << "@Bob\uff0cok";
    // Member 43 has two names. The longer "Carol Ann" has to be tried first: removing just "Carol"
    // would leave "@Carol Ann!".
    QTest::newRow("the group nickname shows, the longest typed name goes") << "@43 Carol Ann!"
                                                                           << "@Carol!";
    QTest::newRow("two tokens") << "@42,@43 Carol"
                                << "@Bob,@Carol";
  }
  void mentionTokensShowNames() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    c.setMembers({Json{{"member_id", "42"}, {"member_type", 1}, {"nickname", "Bob"}},
                  Json{{"member_id", "43"},
                       {"member_type", 1},
                       {"nickname", "Carol Ann"},
                       {"group_nickname", "Carol"}}});
    QCOMPARE(c.displayTextOf(text), shown);
  }

  void mentionTokenIdsInOrder() {
    // 8 is dropped for the letter before its at sign and 10 for the underscore behind it. The
    // second 7 adds nothing, as an id is listed once, at its first place.
    QCOMPARE(chat::mentionTokenIds(QStringLiteral("@7 x@8 @9, @7 @10_")), (QStringList{"7", "9"}));
    QCOMPARE(chat::mentionTokenIds(QStringLiteral("no mention")), QStringList());
  }

  void aMemberChangeRebuildsOnlyItsSender() {
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    f_->add(from(QStringLiteral("42")));
    f_->add(from(QStringLiteral("43")));
    f_->add(from(QStringLiteral("1001")));
    f_->add(from(QStringLiteral("a7"), 2));
    QSignalSpy bumps(&c, &chat::ChatController::senderRevisionChanged);
    // The changed ids are trimmed before matching. 99 has no message in the list, so it raises no
    // counter and the spy sees a single signal.
    c.onMembersChanged(QStringList{QStringLiteral(" 42 "), QStringLiteral("99")});
    QCOMPARE(bumps.count(), 1);
    QCOMPARE(bumps.at(0).at(0).toString(), QStringLiteral("1:42"));
    QCOMPARE(c.senderRevision(false, QStringLiteral("42"), 1), 1);
    QCOMPARE(c.senderRevision(false, QStringLiteral("43"), 1), 0);
    bumps.clear();
    // Called without ids, the change may concern anyone, so the counter of each sender in the list
    // goes up once.
    c.onMembersChanged();
    QCOMPARE(bumps.count(), 4); // 1:42, 1:43, self and 2:a7
    QCOMPARE(c.senderRevision(true, QString(), 1), 1);
    QCOMPARE(c.senderRevision(false, QStringLiteral("a7"), 2), 1);
    // A sender that left the list loses its counter.
    f_->h.im->openMessages().removeAt(0);
    QCOMPARE(c.senderRevision(false, QStringLiteral("42"), 1), 0);
  }

  void renamingAFriendBumpsOnlyThatFriend() {
    // The friend service is registered before the chat opens. The group has no member list in this
    // test, so names can come from the friends.
    auto* friends = f_->h.registry.put(std::make_unique<contacts::FriendService>());
    contacts::Friend bob;
    bob.userId = QStringLiteral("42");
    bob.nickname = QStringLiteral("Bob");
    contacts::Friend carol;
    carol.userId = QStringLiteral("43");
    carol.nickname = QStringLiteral("Carol");
    friends->friends.replaceAll({bob, carol});
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    f_->add(from(QStringLiteral("42")));
    f_->add(from(QStringLiteral("43")));
    QCOMPARE(c.senderDisplayName(true, false, QStringLiteral("42"), 1), QStringLiteral("Bob"));
    QSignalSpy bumps(&c, &chat::ChatController::senderRevisionChanged);
    bob.nickname = QStringLiteral("Robert");
    // The whole list is replaced, but Carol is the same as before. The controller has to compare
    // names and not merely react to the replacement, or 43 would be bumped too.
    friends->friends.replaceAll({bob, carol});
    // The change is not expected at once: the clock step and the wait below give it time to reach
    // the controller.
    f_->h.clock->advance(16);
    QTRY_COMPARE_WITH_TIMEOUT(bumps.count(), 1, 1000);
    QCOMPARE(bumps.at(0).at(0).toString(), QStringLiteral("1:42"));
    QCOMPARE(c.senderDisplayName(true, false, QStringLiteral("42"), 1), QStringLiteral("Robert"));
  }
};

YORB_TEST(ChatNamesTest)
#include "ChatNamesTest.moc"
