// The members a tile shows: the detail's member entries, the nine kept per session, the names
// and the draft markers of the user's sessions.
#include "ConversationListTestSupport.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "chat/ChatDraftRegistry.h"
#include "contacts/FriendService.h"
#include "core/prefs/Preferences.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationListController;
using conversations::ConversationMember;

class ConversationMembersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ListHarness> h_;
  // Both services are set anew by init, because each test gets its own harness and registry.
  contacts::FriendService* friends_ = nullptr;
  agents::AgentService* agents_ = nullptr;

  // The id also fills the third field. Type 1 stands for a person and 2 for an agent, as the tests
  // below use them.
  static core::SessionMember member(const QString& id, int type = 1) {
    return core::SessionMember{id, type, id, QString()};
  }

  // The answer is a parameter, so the coroutine holds its own copy and needs nothing from the
  // lambda that called it.
  static core::Task<bool> answerBool(bool value) { co_return value; }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ListHarness>();
    // The services are registered before start(), so they are there when the harness begins to
    // work.
    friends_ = h_->chat.registry.put(new contacts::FriendService);
    agents_ = h_->chat.registry.put(new agents::AgentService);
    h_->start();
  }
  void cleanup() { h_.reset(); }

  void membersFromJson() {
    // Six entries, three kept. Ids and nicknames are trimmed, the number 7 becomes the text "7",
    // the text "2" is read as 2, 1.9 is cut to 1 and the unreadable "x" gives 0. A blank id, a
    // bare string and an entry without an id are dropped.
    const Json members =
        Json::array({Json{{"member_id", " u1 "}, {"member_type", "2"}, {"nickname", nullptr}},
                     Json{{"member_id", 7}, {"member_type", 1.9}, {"nickname", " Seven "}},
                     Json{{"member_id", "u3"}, {"member_type", "x"}}, Json{{"member_id", "  "}},
                     "u4", Json{{"nickname", "no id"}}});
    const QList<ConversationMember> read = ConversationMember::listFromJson(members);
    const QList<ConversationMember> expected{{QStringLiteral("u1"), 2, QString()},
                                             {QStringLiteral("7"), 1, QStringLiteral("Seven")},
                                             {QStringLiteral("u3"), 0, QString()}};
    QCOMPARE(read, expected);
    // A single member object is not taken for a list of one: anything read here must come from an
    // array.
    QVERIFY(ConversationMember::listFromJson(Json{{"member_id", "u1"}}).isEmpty());
  }

  void nineMembersAreKeptAndAnyAgentMarks() {
    QSignalSpy changed(h_->list.get(), &ConversationListController::memberRevisionChanged);
    QList<core::SessionMember> twelve;
    // The only agent stands at index 10, past the nine that are kept. The session is marked all
    // the same, so the mark has to be worked out from the full list before it is cut.
    for (int i = 0; i < 12; ++i)
      twelve << member(QStringLiteral("u%1").arg(i), i == 10 ? 2 : 1);
    // The padded id is stored under "g1", the key that the checks below use.
    h_->list->setSessionMembers(QStringLiteral(" g1 "), twelve);
    const auto& caches = h_->list->memberCaches();
    QCOMPARE(caches.membersBySession.value("g1"), twelve.mid(0, 9));
    QVERIFY(caches.agentMemberSessions.contains("g1"));
    QCOMPARE(h_->list->memberRevisionFor("g1"), 1);
    // One call gives one revision step and one signal, however many members it brings.
    QCOMPARE(changed.size(), 1);

    // New members without an agent unmark it; an agent list change then drops nothing.
    h_->list->setSessionMembers(QStringLiteral("g1"), twelve.mid(0, 3));
    QVERIFY(!caches.agentMemberSessions.contains("g1"));
    h_->list->setSessionMembers(QStringLiteral("g2"), {member("a1", 2)});
    // Assigning the list is the only trigger here. It drops the stored members of sessions marked
    // as having an agent, so g2 loses its entry while g1, unmarked just above, keeps its three.
    agents_->agents = QList<agents::Agent>{[] {
      agents::Agent a;
      a.id = QStringLiteral("a1");
      return a;
    }()};
    QVERIFY(!caches.membersBySession.contains("g2"));
    // Storing the members was step 1 and dropping them step 2, so a tile that watches the revision
    // learns of both.
    QCOMPARE(h_->list->memberRevisionFor("g2"), 2);
    QVERIFY(caches.membersBySession.contains("g1"));
  }

  // A nickname on the member itself wins for both types. Without one, an agent takes its trimmed
  // name from the agent list or else "Agent", while a person takes the friend's name or the cached
  // profile's and in the end the bare id. No row has both a friend and a cached profile, so their
  // order is not pinned down.
  void displayNames_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("expected");
    QTest::newRow("agent nickname") << "a9" << 2 << "Nick"
                                    << "Nick";
    QTest::newRow("agent without entry") << "a9" << 2 << ""
                                         << "Agent";
    QTest::newRow("agent from the list") << "a1" << 2 << ""
                                         << "Helper";
    QTest::newRow("agent with a blank name") << "a2" << 2 << ""
                                             << "Agent";
    QTest::newRow("person nickname") << "u5" << 1 << "Own"
                                     << "Own";
    QTest::newRow("friend") << "u6" << 1 << ""
                            << "Six";
    QTest::newRow("cached profile") << "u5" << 1 << ""
                                    << "Five";
    QTest::newRow("nobody knows") << "u7" << 1 << ""
                                  << "u7";
  }
  void displayNames() {
    QFETCH(QString, id);
    QFETCH(int, type);
    QFETCH(QString, nickname);
    QFETCH(QString, expected);
    agents::Agent helper;
    helper.id = QStringLiteral("a1");
    helper.agentName = QStringLiteral(" Helper ");
    agents::Agent blank;
    blank.id = QStringLiteral("a2");
    // Blank after trimming, so a2 falls back to "Agent" although the list has an entry for it.
    blank.agentName = QStringLiteral("  ");
    agents_->agents = QList<agents::Agent>{helper, blank};
    // u5 is known only from the profile cache and u6 only as a friend, so each row reaches a
    // single source.
    friends_->profileCache.insert(QStringLiteral("u5"),
                                  {{QStringLiteral("nickname"), QStringLiteral(" Five ")}});
    auto six = contacts::Friend::fromJson(Json{{"user_id", "u6"}, {"nickname", "Six"}});
    QVERIFY(six.ok());
    friends_->friends.replaceAll({*six});
    QCOMPARE(h_->list->memberDisplayName(ConversationMember{id, type, nickname}), expected);
  }

  void aStoredProfileRefreshesPeerAvatars() {
    auto& caches = h_->list->memberCaches();
    caches.privatePeerBySession.insert(QStringLiteral("p1"), QStringLiteral("u5"));
    caches.privatePeerBySession.insert(QStringLiteral("p2"), QStringLiteral("u6"));
    // u6 already has the address its profile will bring, which makes it the case where nothing may
    // change.
    caches.avatarUrlByUser.insert(QStringLiteral("u6"), QStringLiteral("https://a/6.png"));
    QSignalSpy changed(h_->list.get(), &ConversationListController::avatarRevisionChanged);
    const qint64 names = h_->list->profileRevision();
    friends_->profileCache.insert(QStringLiteral("u5"), {{QStringLiteral("avatar_url"),
                                                          QStringLiteral(" https://a/5.png ")}});
    friends_->profileCache.insert(
        QStringLiteral("u6"), {{QStringLiteral("avatar_url"), QStringLiteral("https://a/6.png")}});
    // Both profiles are in the cache before the revision moves, so one pass sees the two of them:
    // the names' revision rises by one, and only u5, whose address is new, raises an avatar
    // revision and the signal.
    friends_->profileRevision = friends_->profileRevision.value() + 1;
    QCOMPARE(h_->list->profileRevision(), names + 1);
    QCOMPARE(caches.avatarUrlByUser.value("u5"), QStringLiteral("https://a/5.png"));
    QCOMPARE(h_->list->avatarRevisionFor("u5"), 1);
    QCOMPARE(h_->list->avatarRevisionFor("u6"), 0); // unchanged
    QCOMPARE(changed.size(), 1);
  }

  void avatarsAreFetchedOncePerUrl() {
    // The list's own fetch: the first try fails, the next succeeds and is kept for good.
    ListHarness h;
    QStringList fetched;
    // The harness's own controller goes first, then one with a replaced fetch is built on the same
    // registry.
    h.list.reset();
    conversations::ConversationListController::Environment env;
    env.fetchAvatarImage = [&fetched](QString url) {
      fetched << url;
      // The address is appended before the count is read: the first call sees 1 and fails, the
      // second sees 2 and succeeds.
      return answerBool(fetched.size() > 1);
    };
    h.list =
        std::make_unique<ConversationListController>(h.chat.registry, *h.chat.im, std::move(env));
    // The padded address is trimmed before the fetch, and the empty one is skipped.
    h.list->prefetchAvatarImages({QStringLiteral(" https://a/1.png "), QString()});
    QCOMPARE(fetched, QStringList{"https://a/1.png"});
    // The failed address was not remembered, so it is tried again, but only once although it is
    // given twice. The call after it finds the address kept and fetches nothing, which leaves the
    // total at 2.
    h.list->prefetchAvatarImages(
        {QStringLiteral("https://a/1.png"), QStringLiteral("https://a/1.png")});
    h.list->prefetchAvatarImages({QStringLiteral("https://a/1.png")});
    QCOMPARE(fetched.size(), 2);
    QVERIFY(h.list->memberCaches().prefetchedAvatarUrls.contains("https://a/1.png"));
  }

  void draftMarkersOncePerUser() {
    QTemporaryDir dir;
    auto store = core::Preferences::openFile(dir.filePath(QStringLiteral("p.ini"))).store;
    QVERIFY(store);
    // Of u1's four keys only s1's own text makes a marker: s2 holds blanks, and the keys ending in
    // _attach and _reply are not drafts of sessions "s1_attach" or "s4_reply", nor does a reply
    // alone mark s4.
    store->setString(QStringLiteral("chat_draft_u1_s1"), QStringLiteral("x"));
    store->setString(QStringLiteral("chat_draft_u1_s2"), QStringLiteral("  "));
    store->setString(QStringLiteral("chat_draft_u1_s1_attach"), QStringLiteral("[1]"));
    store->setString(QStringLiteral("chat_draft_u1_s4_reply"), QStringLiteral("{}"));
    store->setString(QStringLiteral("chat_draft_u2_t1"), QStringLiteral("hello"));
    store->setInt(QStringLiteral("chat_draft_u3_t9"), 5);
    // The registry is one shared instance, so the markers carry over from one load to the next
    // below.
    chat::ChatDraftRegistry& registry = chat::ChatDraftRegistry::instance();

    QVERIFY(
        awaitDone(ConversationListController::loadDraftsForUser(QStringLiteral(" u1 "), store)));
    QCOMPARE(registry.sessionIds(), QSet<QString>{"s1"});

    // Another user: u1's markers go first.
    QVERIFY(awaitDone(ConversationListController::loadDraftsForUser(QStringLiteral("u2"), store)));
    QCOMPARE(registry.sessionIds(), QSet<QString>{"t1"});
    // The same user again: no second scan.
    store->setString(QStringLiteral("chat_draft_u2_t2"), QStringLiteral("later"));
    const qint64 revision = registry.revision();
    QVERIFY(awaitDone(ConversationListController::loadDraftsForUser(QStringLiteral("u2"), store)));
    QCOMPARE(registry.sessionIds(), QSet<QString>{"t1"});
    // An unchanged revision shows that the set was not cleared and filled again with the same ids.
    QCOMPARE(registry.revision(), revision);

    // A number under a draft key: the scan changes nothing.
    QVERIFY(awaitDone(ConversationListController::loadDraftsForUser(QStringLiteral("u3"), store)));
    // u2's marker stays although u3 is another user: the old markers may go only once the new
    // user's keys have been read without failure.
    QCOMPARE(registry.sessionIds(), QSet<QString>{"t1"});
    QCOMPARE(registry.revision(), revision);
  }
};

YORB_TEST(ConversationMembersTest)
#include "ConversationMembersTest.moc"
