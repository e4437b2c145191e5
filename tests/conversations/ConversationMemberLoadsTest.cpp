// The conversation list's member caches against the local service: a group's members from its
// detail, the profiles and agents they need, and a detail that says the user lost access.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::conversations::ConversationListController;
using yorb::store::LocalDb;

namespace {

// alice's groups on the service: one without members, one whose members are all agents, one
// listed as a private session.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    // The other accounts keep their default sessions.
    if (account["id"] != "1001") continue;
    // The second agent's type is the text "2" rather than a number, and it must still be read as
    // an agent. g_private exists so that a load asking for a group can meet a detail that says
    // otherwise.
    account["sessions"] = Json::array(
        {Json{{"session_id", "g_empty"}, {"type", "group"}, {"members", Json::array()}},
         Json{{"session_id", "g_agents"},
              {"type", "group"},
              {"members", Json::array({Json{{"member_id", "a_1"}, {"member_type", 2}},
                                       Json{{"member_id", "a_2"}, {"member_type", "2"}}})}},
         Json{{"session_id", "g_private"}, {"type", "private"}, {"peer_id", "1002"}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

// Each test drives the controller's loads directly and then looks at three things: the caches, the
// revision counters and the requests the service received.
class ConversationMemberLoadsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Declared before list_ and reset after it, because the controller is built from this harness's
  // registry and chat service.
  std::unique_ptr<SessionHarness> h_;
  std::unique_ptr<ConversationListController> list_;

  // True means the load ended, not that it stored anything: a 404 and a 500 return true as well.
  // The type is what the caller believes the session to be, which the service's detail may
  // contradict.
  bool load(const char* id, const char* type = "group") {
    return h_->settle(list_->loadGroupDetail(QString::fromLatin1(id), QString::fromLatin1(type)));
  }
  const yorb::conversations::ConversationMemberCaches& caches() { return list_->memberCaches(); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>(seed());
    QVERIFY(h_->ready());
    auto bind = [this](yorb::http::HttpClient* c) { h_->clients->bindHttpClient(c); };
    // Both services are in the registry before the controller is built from it. They share the
    // harness's way of binding HTTP clients, so their requests reach the same local service and
    // can be counted.
    h_->chat.registry.put(new yorb::agents::AgentService)->bindAuth(bind);
    h_->chat.registry.put(new yorb::contacts::FriendService)->init(bind);
    list_ = std::make_unique<ConversationListController>(h_->chat.registry, h_->im());
    // Drops the requests made while starting, so the counts below belong to the test alone.
    h_->clearRequests();
  }
  void cleanup() {
    list_.reset();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void aGroupWithoutMembersIsCachedEmpty() {
    QVERIFY(load("g_empty"));
    // The key must be present with an empty list. That tells a group known to have no members from
    // one not loaded yet, and it is why the second load sends no request.
    QVERIFY(caches().membersBySession.contains("g_empty"));
    QVERIFY(caches().membersBySession.value("g_empty").isEmpty());
    QCOMPARE(list_->memberRevisionFor("g_empty"), 1);
    QVERIFY(load("g_empty"));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 1);
    // The in-flight mark has to go once a load ends, or the session would look as if it were still
    // loading.
    QVERIFY(!caches().groupDetailLoadsInFlight.contains("g_empty"));
  }

  void onlyGroupDetailsFillTheGroupCache() {
    // Asked for as a group, but the detail says private, so the request is made and its members
    // are not cached.
    QVERIFY(load("g_private"));
    QVERIFY(!caches().membersBySession.contains("g_private"));
    // Here the caller's type is private, so no request is sent at all and the count stays at 1.
    QVERIFY(load("g_empty", "private"));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 1);
  }

  void agentMembersRefreshTheAgentListOnce() {
    QVERIFY(load("g_agents"));
    const auto members = caches().membersBySession.value("g_agents");
    QCOMPARE(members.size(), 2);
    // This is the member whose type came as text.
    QVERIFY(members[1].isAgent());
    QVERIFY(caches().agentMemberSessions.contains("g_agents"));
    // Two agent members lead to one request for the agent list, not one for each.
    QCOMPARE(h_->requestCount(QStringLiteral("/agents/list")), 1);
    // Agents are no people: no profile is fetched for them.
    for (const Json& r : h_->service.requests())
      QVERIFY2(r.value("path", "").find("/users/") == std::string::npos, r.dump().c_str());
  }

  void lostAccessPurgesTheQueuedSession() {
    // A group the service does not know for alice: 404.
    h_->im().sessionList().assign({[] {
      yorb::im::SessionModel m;
      m.sessionId = QStringLiteral("g_gone");
      m.type = QStringLiteral("group");
      return m;
    }()});
    // Taken as a mutable reference, so the test can plant entries and then watch the same caches
    // change.
    auto& c = list_->memberCaches();
    // The queue keeps the order and the set answers whether a session is queued. A purge has to
    // clear the session from both, while g_empty stays in the queue.
    c.memberLoadQueue = {QStringLiteral("g_gone"), QStringLiteral("g_empty")};
    c.memberLoadQueued = {QStringLiteral("g_gone"), QStringLiteral("g_empty")};
    c.privatePeerBySession.insert(QStringLiteral("g_gone"), QStringLiteral("1002"));
    QVERIFY(load("g_gone"));
    QCOMPARE(c.memberLoadQueue, QStringList{"g_empty"});
    QVERIFY(!c.memberLoadQueued.contains("g_gone"));
    QVERIFY(!c.privatePeerBySession.contains("g_gone"));
    QVERIFY(!c.membersBySession.contains("g_gone"));
    // The revision moves although no members were ever cached, because losing the session is a
    // change too.
    QCOMPARE(list_->memberRevisionFor("g_gone"), 1);
    QVERIFY(!h_->im().findSession(QStringLiteral("g_gone")));
    // Besides leaving the list, the session is marked as deleted.
    QVERIFY(h_->im().deletedSessionMarks().contains("g_gone"));

    // Another failure stores nothing and deletes nothing.
    QVERIFY(h_->answer(QStringLiteral("/sessions/detail"), Json{{"msg", "boom"}}, 500));
    QVERIFY(load("g_empty"));
    QVERIFY(!c.membersBySession.contains("g_empty"));
    QVERIFY(!h_->im().deletedSessionMarks().contains("g_empty"));
  }

  void privatePeerIsThePersonOtherThanTheUser() {
    yorb::im::SessionDetailResult detail;
    // The search for the peer passes over the user (1001), the agent and an entry that is not an
    // object. It ends at " 1002 ", which is trimmed before it is stored.
    detail.data =
        Json{{"session_type", 1},
             {"members", Json::array({Json{{"member_id", "1001"}, {"member_type", 1}},
                                      Json{{"member_id", "a_1"}, {"member_type", 2}}, "junk",
                                      Json{{"member_id", " 1002 "}, {"member_type", 1}}})}};
    QVERIFY(awaitDone(list_->applyPrivatePeerFromDetail(QStringLiteral("p"), detail)));
    QCOMPARE(caches().privatePeerBySession.value("p"), QStringLiteral("1002"));
    QCOMPARE(list_->peerRevision(), 1);
    QCOMPARE(list_->membersVersionFor("p"), 1);
    // The profile request is not part of the awaited task's result, so it is polled for.
    QTRY_COMPARE(h_->requestCount(QStringLiteral("/users/1002/profile")), 1);

    // Only the user and an agent: no peer.
    detail.data = Json{{"session_type", 1},
                       {"members", Json::array({Json{{"member_id", "1001"}, {"member_type", 1}},
                                                Json{{"member_id", "a_1"}, {"member_type", 2}}})}};
    QVERIFY(awaitDone(list_->applyPrivatePeerFromDetail(QStringLiteral("q"), detail)));
    QVERIFY(!caches().privatePeerBySession.contains("q"));
    // Without a peer nothing is stored, and the revision stays at 1 from the first detail.
    QCOMPARE(list_->peerRevision(), 1);
  }
};

YORB_TEST(ConversationMemberLoadsTest)
#include "ConversationMemberLoadsTest.moc"
