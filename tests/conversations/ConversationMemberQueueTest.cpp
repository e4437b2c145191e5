// The member-load queue against the local service: at most 24 sessions wait, each once, and
// group details are loaded one at a time, 2200 ms apart.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "conversations/ConversationListController.h"
#include "im/ImService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::conversations::ConversationListController;
using yorb::store::LocalDb;

namespace {

// The smallest number that overflows the queue: g0 is taken at once, g1 to g24 fill the 24 places
// and g25 finds none.
constexpr int kGroups = 26;

QString groupId(int i) {
  return QStringLiteral("g%1").arg(i);
}

QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  Json sessions = Json::array();
  for (int i = 0; i < kGroups; ++i)
    sessions.push_back(Json{{"session_id", groupId(i).toStdString()}, {"type", "group"}});
  // The loop takes each account by reference, so the replaced session list lands in the document
  // that is dumped.
  for (Json& account : doc["accounts"])
    if (account["id"] == "1001") account["sessions"] = sessions;
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class ConversationMemberQueueTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<SessionHarness> h_;
  // Declared after the harness it is built on, so it is also destroyed first.
  std::unique_ptr<ConversationListController> list_;

  int details() { return h_->requestCount(QStringLiteral("/sessions/detail")); }
  // Runs the clock in 1 ms steps (the detail read's own pause included) until the session's
  // members are stored.
  bool untilStored(const QString& id) {
    // Real time bounds the wait at 10 s, since the harness clock moves only when advanced.
    QElapsedTimer waited;
    waited.start();
    while (!list_->memberCaches().membersBySession.contains(id) && waited.elapsed() < 10000) {
      // With no timer pending the clock stands still, so waiting for a reply does not use up the
      // pause between loads.
      if (h_->clock().pendingTimers() > 0) h_->clock().advance(1);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return list_->memberCaches().membersBySession.contains(id);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>(seed());
    QVERIFY(h_->ready());
    QList<yorb::im::SessionModel> sessions;
    for (int i = 0; i < kGroups; ++i) {
      yorb::im::SessionModel s;
      s.sessionId = groupId(i);
      s.type = QStringLiteral("group");
      sessions << s;
    }
    h_->im().sessionList().assign(sessions);
    list_ = std::make_unique<ConversationListController>(h_->chat.registry, h_->im());
    // Requests made during setup are dropped, so details() counts from zero.
    h_->clearRequests();
  }
  void cleanup() {
    list_->onClose();
    list_.reset();
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void queueIsBoundedUniqueAndPaced() {
    const auto& caches = list_->memberCaches();
    list_->enqueueMemberLoad(groupId(0)); // taken at once: its detail is on its way
    for (int i = 1; i <= 25; ++i)
      list_->enqueueMemberLoad(groupId(i));
    list_->enqueueMemberLoad(QStringLiteral(" g3 "));
    QCOMPARE(caches.memberLoadQueue.size(), yorb::conversations::kMemberLoadQueueLimit);
    QVERIFY(!caches.memberLoadQueue.contains(groupId(25)));
    QCOMPARE(caches.memberLoadQueue.count(groupId(3)), 1);
    // The set still names g0, which has left the queue but is not stored yet; the mark goes once
    // its members are.
    QVERIFY(caches.memberLoadQueued.contains(groupId(0)));

    QVERIFY(untilStored(groupId(0)));
    QCOMPARE(details(), 1);
    QVERIFY(!caches.memberLoadQueued.contains(groupId(0)));
    // At 2199 ms nothing may be sent. The real wait gives a request sent too early time to arrive
    // and be counted.
    h_->clock().advance(yorb::conversations::kMemberLoadSpacingMs - 1);
    QTest::qWait(50);
    QCOMPARE(details(), 1);
    h_->clock().advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(details(), 2, 5000);
    QVERIFY(untilStored(groupId(1)));

    // Closing the list empties the queue; the runner ends after its pause.
    list_->onClose();
    QVERIFY(caches.memberLoadQueue.isEmpty());
    QVERIFY(caches.memberLoadQueued.isEmpty());
    h_->clock().advance(yorb::conversations::kMemberLoadSpacingMs);
    QTest::qWait(50);
    // g2 to g24 were still waiting when the list closed, so a third request would mean they had
    // outlived it.
    QCOMPARE(details(), 2);
    QVERIFY(!caches.memberQueueRunning);
  }
};

// The class is declared in this .cpp, so its .moc has to be included below or its meta-object code
// is missing.
YORB_TEST(ConversationMemberQueueTest)
#include "ConversationMemberQueueTest.moc"
