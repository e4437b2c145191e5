#include "TestRegistry.h"

#include "im/sessions/AgentPresenceStore.h"

#include <QtTest/QtTest>

using namespace yorb::im;
using Json = nlohmann::json;

namespace {

constexpr qint64 kT0 = 1'700'000'000'000;

// A clock the test moves by hand and a timer it fires by hand; it fails the test when a second
// timer would be armed while one is active.
class FakeLeaseClock : public AgentLeaseClock {
public:
  qint64 now = kT0;
  std::optional<qint64> armedDelay;
  std::function<void()> fire;
  int arms = 0;
  bool doubleArmed = false;

  qint64 nowMs() const override { return now; }
  void arm(qint64 delayMs, std::function<void()> onFire) override {
    if (armedDelay) doubleArmed = true;
    armedDelay = delayMs;
    fire = std::move(onFire);
    ++arms;
  }
  void cancel() override {
    armedDelay.reset();
    fire = nullptr;
  }
  void advanceAndFire(qint64 ms) {
    now += ms;
    auto f = std::move(fire);
    armedDelay.reset();
    f();
  }
};

Json stateEvent(const char* agent, const Json& state, const Json& extra) {
  return Json{{"agent_id", agent}, {"state", state}, {"extra", extra}};
}

Json online(const char* agent, qint64 leaseUntil, const Json& epoch = nullptr) {
  Json extra{{"lease_until", leaseUntil}, {"connected", true}};
  if (!epoch.is_null()) extra["connection_epoch"] = epoch;
  return stateEvent(agent, "online", extra);
}

} // namespace

class AgentPresenceStoreTest : public QObject {
  Q_OBJECT
private:
  FakeLeaseClock* clock_ = nullptr;
  std::unique_ptr<AgentPresenceStore> store_;

private Q_SLOTS:
  void init() {
    auto clock = std::make_unique<FakeLeaseClock>();
    clock_ = clock.get();
    store_ = std::make_unique<AgentPresenceStore>(std::move(clock));
  }
  void cleanup() { store_.reset(); }

  // Stored epoch 5 (the agent is offline), then one event with `epoch` bringing it online.
  void epochs_data() {
    QTest::addColumn<QByteArray>("epoch");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("older connection") << QByteArray("4") << false << 5LL;
    QTest::newRow("same connection") << QByteArray("5") << true << 5LL;
    QTest::newRow("newer connection") << QByteArray("6") << true << 6LL;
    QTest::newRow("newer as text") << QByteArray("\" 6 \"") << true << 6LL;
    QTest::newRow("no epoch") << QByteArray("null") << false << 5LL;
    QTest::newRow("epoch 0") << QByteArray("0") << false << 5LL;
  }
  void epochs() {
    store_->applyAgentStateSync(
        stateEvent("a1", "offline", Json{{"connection_epoch", 5}, {"connected", false}}));
    QCOMPARE(store_->agentPresence().value("a1").connectionEpoch, 5);
    const qint64 revision = store_->agentPresenceRevision.value();
    QFETCH(QByteArray, epoch);
    store_->applyAgentStateSync(online("a1", kT0 + 30000, Json::parse(epoch.toStdString())));
    QFETCH(bool, applied);
    QCOMPARE(store_->isAgentOnline("a1", true), applied);
    QCOMPARE(store_->agentPresenceRevision.value(), revision + (applied ? 1 : 0));
    QTEST(store_->agentPresence().value("a1").connectionEpoch, "stored");
  }

  void firstEventWithoutEpochStoresZero() {
    store_->applyAgentStateSync(online("a1", kT0 + 30000));
    QCOMPARE(store_->agentPresence().value("a1").toJson(),
             (Json{{"state", "online"}, {"lease_until", kT0 + 30000}, {"connection_epoch", 0}}));
    // With epoch 0 stored, an event of any connection applies.
    store_->applyAgentStateSync(stateEvent("a1", "offline", Json{{"connection_epoch", 2}}));
    QCOMPARE(store_->agentPresence().value("a1").state, QStringLiteral("offline"));
    QCOMPARE(store_->agentPresenceRevision.value(), 2);
  }

  void ignoredEvents() {
    QSignalSpy changed(store_.get(), &AgentPresenceStore::agentPresenceChanged);
    store_->applyAgentStateSync(online("  ", kT0 + 30000));
    store_->applyAgentStateSync(Json::array({1, 2}));
    QCOMPARE(store_->agentPresenceRevision.value(), 0);
    QVERIFY(store_->agentPresence().isEmpty());
    QCOMPARE(changed.count(), 0);
  }

  void onlineRule_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("connected");
    QTest::addColumn<qint64>("leaseIn");
    QTest::addColumn<bool>("isOnline");
    QTest::newRow("capitals, text 1")
        << QByteArray("\" ONLINE \"") << QByteArray("\"1\"") << 30000LL << true;
    QTest::newRow("connected yes")
        << QByteArray("\"online\"") << QByteArray("\"yes\"") << 30000LL << false;
    QTest::newRow("lease in the past")
        << QByteArray("\"online\"") << QByteArray("true") << -1LL << false;
    QTest::newRow("lease now") << QByteArray("\"online\"") << QByteArray("true") << 0LL << false;
    QTest::newRow("other state") << QByteArray("\"away\"") << QByteArray("true") << 30000LL
                                 << false;
    QTest::newRow("state not text") << QByteArray("1") << QByteArray("true") << 30000LL << false;
  }
  void onlineRule() {
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, connected);
    QFETCH(qint64, leaseIn);
    store_->applyAgentStateSync(stateEvent(
        "a1", Json::parse(state.toStdString()),
        Json{{"lease_until", kT0 + leaseIn}, {"connected", Json::parse(connected.toStdString())}}));
    QFETCH(bool, isOnline);
    QCOMPARE(store_->isAgentOnline("a1", true), isOnline);
    const AgentPresenceEntry entry = store_->agentPresence().value("a1");
    QCOMPARE(entry.state, isOnline ? QStringLiteral("online") : QStringLiteral("offline"));
    QCOMPARE(entry.leaseUntil, isOnline ? kT0 + leaseIn : 0);
    QCOMPARE(store_->leaseTimerArmed(), isOnline);
    // A closed chat connection hides every agent.
    QVERIFY(!store_->isAgentOnline("a1", false));
  }

  void oneTimerForTheEarliestLease() {
    store_->applyAgentStateSync(online("a1", kT0 + 10000, 1));
    store_->applyAgentStateSync(online("a2", kT0 + 40000, 1));
    QCOMPARE(store_->agentPresenceRevision.value(), 2);
    QVERIFY(!clock_->doubleArmed);
    QCOMPARE(clock_->armedDelay, 10000);

    clock_->advanceAndFire(10000);
    QVERIFY(!store_->isAgentOnline("a1", true));
    QCOMPARE(store_->agentPresence().value("a1").toJson(),
             (Json{{"state", "offline"}, {"lease_until", 0}, {"connection_epoch", 1}}));
    QVERIFY(store_->isAgentOnline("a2", true));
    QCOMPARE(store_->agentPresenceRevision.value(), 3);
    QCOMPARE(clock_->armedDelay, 30000);

    clock_->advanceAndFire(30000);
    QVERIFY(!store_->isAgentOnline("a2", true));
    QCOMPARE(store_->agentPresenceRevision.value(), 4);
    QVERIFY(!store_->leaseTimerArmed());
    QVERIFY(!clock_->armedDelay);
    QVERIFY(!clock_->doubleArmed);
  }

  void resetClearsEverything() {
    store_->applyAgentStateSync(online("a1", kT0 + 10000, 3));
    store_->reset();
    QVERIFY(store_->agentPresence().isEmpty());
    QCOMPARE(store_->agentPresenceRevision.value(), 0);
    QVERIFY(!clock_->armedDelay);
    QVERIFY(!store_->hasEntry("a1"));
    // The old epoch is gone with the entry: an event without one applies again.
    store_->applyAgentStateSync(online("a1", kT0 + 10000));
    QVERIFY(store_->isAgentOnline("a1", true));
  }

  // The real timer: a lease a few ms away ends by itself.
  void systemClockExpiresLease() {
    AgentPresenceStore store;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store.applyAgentStateSync(online("a1", now + 30));
    QVERIFY(store.isAgentOnline("a1", true));
    QTRY_VERIFY_WITH_TIMEOUT(!store.isAgentOnline("a1", true) &&
                                 store.agentPresence().value("a1").state == u"offline",
                             5000);
    QTRY_COMPARE_WITH_TIMEOUT(store.agentPresenceRevision.value(), 2, 5000);
    QVERIFY(!store.leaseTimerArmed());
  }
};

YORB_TEST(AgentPresenceStoreTest)
#include "AgentPresenceStoreTest.moc"
