// Who is behind a private conversation when a later row lacks its peer, and the avatar prefetch
// of agents and people: what is fetched, what is not, and what a failed profile fetch leaves.
#include "ConversationListTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "contacts/FriendService.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationListController;

namespace {

im::SessionModel row(const char* session, const char* peer, qint64 peerType) {
  im::SessionModel s;
  s.sessionId = QString::fromLatin1(session);
  s.peerId = QString::fromLatin1(peer);
  s.peerType = peerType;
  return s;
}

core::Task<bool> fetched(bool ok) {
  co_return ok;
}

} // namespace

class ConversationPeerPrefetchTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;
  agents::AgentService* agents_ = nullptr;
  contacts::FriendService* friends_ = nullptr;
  QStringList prefetched_;

  void start() {
    h_ = std::make_unique<ListHarness>();
    agents_ = h_->chat.registry.put(new agents::AgentService);
    friends_ = h_->chat.registry.put(new contacts::FriendService);
    ConversationListController::Environment env;
    env.fetchAvatarImage = [this](QString url) {
      prefetched_ << url;
      return fetched(true);
    };
    h_->list = std::make_unique<ConversationListController>(h_->chat.registry, *h_->chat.im,
                                                            std::move(env));
  }

private Q_SLOTS:
  void init() {
    prefetched_.clear();
    start();
  }
  void cleanup() { h_.reset(); }

  void theLastSeenPeerStays() {
    ConversationListController& list = *h_->list;
    QCOMPARE(list.peerUserIdOf(row("p1", " 42 ", 1)), QStringLiteral("42"));
    QCOMPARE(list.peerUserIdOf(row("p1", "", 1)), QStringLiteral("42"));
    QCOMPARE(list.peerUserIdOf(row("p1", "  ", 0)), QStringLiteral("42"));
    // An agent row reads the cache but never writes it.
    QCOMPARE(list.peerUserIdOf(row("p1", "a_bot", 2)), QStringLiteral("42"));
    QCOMPARE(list.peerUserIdOf(row("p2", "a_bot", 2)), QString());
    QVERIFY(!list.memberCaches().privatePeerBySession.contains("p2"));
    QCOMPARE(list.peerUserIdOf(row("p2", "", 1)), QString());
  }

  void agentAvatars_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("listed") << "a1" << QStringList{"https://a/1.png"};
    QTest::newRow("not in a loaded list") << "a_shared" << QStringList();
    QTest::newRow("no peer") << " " << QStringList();
  }
  void agentAvatars() {
    QFETCH(QString, peer);
    agents::Agent a1;
    a1.id = QStringLiteral("a1");
    a1.profile.avatarUrl = QStringLiteral(" https://a/1.png ");
    agents_->agents = QList<agents::Agent>{a1};
    im::SessionModel s = row("s1", "", 2);
    s.peerId = peer;
    h_->list->prefetchAgentAvatar(s);
    QTEST(prefetched_, "expected");
    // Nothing waits for an agent list that was already there.
    QCOMPARE(agents_->agents.value().size(), 1);
  }

  // No profile comes back (no service to ask): the id leaves the running set, nothing is stored.
  void aFailedProfileFetchLetsALaterPassTry() {
    ConversationListController& list = *h_->list;
    list.loadPeerAvatar(row("p1", "77", 1));
    QTRY_VERIFY(!list.memberCaches().peerProfileFetchesInFlight.contains("77"));
    QVERIFY(!list.memberCaches().avatarUrlByUser.contains("77"));
    QVERIFY(prefetched_.isEmpty());
  }
};

YORB_TEST(ConversationPeerPrefetchTest)
#include "ConversationPeerPrefetchTest.moc"
