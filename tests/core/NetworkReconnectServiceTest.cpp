/*
 * Drives connectivity reports and sign-in changes into the network, push and update services and
 * checks what comes out, with a hand-set clock for reconnects and a fake timer for update checks.
 * In the first class, start() wires a fake connectivity source and callbacks that read the
 * fixture's fields; report() then pushes kinds into the service, and reconnects_ counts the
 * resulting calls. In the second class a QProperty<bool> holds the sign-in state, and writing it
 * is what sets the services going. Services are built inside each test, so no throttle or timer
 * state carries over.
 */
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/net/NetworkReconnectService.h"
#include "core/push/PushRegistrationService.h"
#include "core/update/AppUpdateService.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::awaitDone;
using yorb::test::awaitTask;
using yorb::test::FakeTimerSource;
using Kinds = QList<ConnectivityKind>;

Q_DECLARE_METATYPE(yorb::core::ConnectivityKind)

namespace {

// A connectivity that reports what the test says.
class FakeConnectivity : public ConnectivitySource {
public:
  Kinds present{ConnectivityKind::wifi};
  Listener listener;
  Task<Outcome<Kinds>> checkConnectivity() override { co_return Outcome<Kinds>::success(present); }
  void listen(Listener l) override { listener = std::move(l); }
  // Calls the listener directly, so its effects can be checked right after a synchronous reaction.
  // It leaves `present` alone: a later checkConnectivity() would still answer with the starting
  // kinds.
  void report(const Kinds& kinds) {
    if (listener) listener(kinds);
  }
};

// Joins in the set's own iteration order, not in the order of the report, which is why "vpn+wifi"
// is expected back as "wifi+vpn".
QString names(const ConnectivitySet& set) {
  QStringList out;
  for (ConnectivityKind kind : set)
    out << enumName(kind);
  return out.join(u'+');
}

// "wifi+vpn" -> the kinds; "" -> none reported at all.
Kinds kindsOf(const QString& text) {
  // SkipEmptyParts makes "" an empty list instead of one empty name. The lookup result is
  // dereferenced unchecked, so table texts must use exact enum names.
  Kinds kinds;
  for (const QString& name : text.split(u'+', Qt::SkipEmptyParts))
    kinds << *enumFromName<ConnectivityKind>(name);
  return kinds;
}

} // namespace

class NetworkReconnectServiceTest : public QObject {
  Q_OBJECT
  std::shared_ptr<FakeConnectivity> connectivity_;
  // The service's clock in microseconds; it moves only when a test assigns it.
  qint64 nowMicros_ = 0;
  int reconnects_ = 0;
  bool servicesRegistered_ = true;
  bool loggedIn_ = true;
  bool paused_ = false;

  // Builds a service whose init() has finished, or returns null if it failed, so callers check the
  // pointer first. The callbacks capture `this` and read the fields when called, so a test may
  // change the flags after start() and the service sees the new values.
  std::unique_ptr<NetworkReconnectService> start(const Kinds& present) {
    connectivity_ = std::make_shared<FakeConnectivity>();
    connectivity_->present = present;
    NetworkReconnectService::Environment environment;
    environment.connectivity = connectivity_;
    environment.nowMicros = [this] { return nowMicros_; };
    environment.chat.servicesRegistered = [this] { return servicesRegistered_; };
    environment.chat.isLoggedIn = [this] { return loggedIn_; };
    environment.chat.isPausedInBackground = [this] { return paused_; };
    environment.chat.ensureConnected = [this] { ++reconnects_; };
    auto service = std::make_unique<NetworkReconnectService>(std::move(environment));
    const auto ready = awaitTask(service->init());
    if (!ready || !ready->ok()) return nullptr;
    return service;
  }

private Q_SLOTS:
  // Runs before each data row as well, so the reconnect count and the clock start afresh for every
  // row.
  void init() {
    nowMicros_ = 1000000;
    reconnects_ = 0;
    servicesRegistered_ = loggedIn_ = true;
    paused_ = false;
  }

  void normalize_data() {
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("set");
    QTest::newRow("nothing reported") << ""
                                      << "none";
    QTest::newRow("none alone") << "none"
                                << "none";
    QTest::newRow("none with wifi counts as wifi") << "none+wifi"
                                                   << "wifi";
    QTest::newRow("duplicates") << "wifi+wifi"
                                << "wifi";
    QTest::newRow("two real kinds") << "vpn+wifi"
                                    << "wifi+vpn";
  }
  void normalize() {
    QFETCH(QString, kinds);
    QFETCH(QString, set);
    QCOMPARE(names(NetworkReconnectService::normalizeConnectivity(kindsOf(kinds))), set);
  }

  // A sequence of reports "kinds@µs" after starting on `present`: the reconnects and the set
  // seen at the end.
  void reconnectOnChanges_data() {
    QTest::addColumn<QString>("present");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("reconnects");
    QTest::addColumn<QString>("current");
    QTest::newRow("none to wifi") << "none" << QStringList{"wifi@0"} << 1 << "wifi";
    // With the clock starting at 1000000, wifi arrives at 1000000 and reconnects; wifi+vpn arrives
    // at 2000000, only 1000000 later, so no second reconnect follows. The current set still
    // becomes wifi+vpn: the throttle holds back the reconnect, not the state.
    QTest::newRow("wifi then wifi+vpn 1 s later")
        << "none" << QStringList{"wifi@0", "wifi+vpn@1000000"} << 1 << "wifi+vpn";
    QTest::newRow("two changes 2.1 s apart")
        << "none" << QStringList{"wifi@0", "wifi+vpn@2100000"} << 2 << "wifi+vpn";
    QTest::newRow("1999999 us apart is still dropped")
        << "none" << QStringList{"wifi@0", "ethernet@1999999"} << 1 << "ethernet";
    // Together with the row above this fixes the limit: a gap of 1999999 is dropped, a gap of
    // exactly 2000000 reconnects.
    QTest::newRow("2 s apart triggers again")
        << "none" << QStringList{"wifi@0", "ethernet@2000000"} << 2 << "ethernet";
    QTest::newRow("wifi to none") << "wifi" << QStringList{"none@0"} << 0 << "none";
    // none+wifi normalizes to wifi, which equals the current set, so nothing happens although 5 s
    // have passed.
    QTest::newRow("same set twice")
        << "wifi" << QStringList{"wifi@0", "none+wifi@5000000"} << 0 << "wifi";
    // The loss itself neither reconnects nor starts the 2 s wait, so ethernet only 0.1 s later
    // still reconnects.
    QTest::newRow("back after a loss")
        << "wifi" << QStringList{"none@0", "ethernet@100000"} << 1 << "ethernet";
  }
  void reconnectOnChanges() {
    QFETCH(QString, present);
    QFETCH(QStringList, reports);
    QFETCH(int, reconnects);
    QFETCH(QString, current);
    std::unique_ptr<NetworkReconnectService> service = start(kindsOf(present));
    QVERIFY(service);
    const qint64 startMicros = nowMicros_;
    for (const QString& report : reports) {
      // Offsets count from the start, not from the previous report: "@2100000" sets the clock to
      // 3100000.
      nowMicros_ = startMicros + report.section(u'@', 1).toLongLong();
      connectivity_->report(kindsOf(report.section(u'@', 0, 0)));
    }
    QCOMPARE(reconnects_, reconnects);
    QCOMPARE(names(service->current()), current);
  }

  // A regained network reconnects only a signed-in chat that is not paused for the background.
  void reconnectNeedsSignedInForegroundChat_data() {
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("reconnects");
    QTest::newRow("signed in, foreground") << true << true << false << 1;
    QTest::newRow("paused in background") << true << true << true << 0;
    QTest::newRow("signed out") << true << false << false << 0;
    QTest::newRow("services missing") << false << true << false << 0;
  }
  void reconnectNeedsSignedInForegroundChat() {
    QFETCH(bool, registered);
    QFETCH(bool, loggedIn);
    QFETCH(bool, paused);
    QFETCH(int, reconnects);
    std::unique_ptr<NetworkReconnectService> service = start({ConnectivityKind::none});
    QVERIFY(service);
    // Set after start(), so the flags are judged when the network returns, not when the service is
    // initialized.
    servicesRegistered_ = registered;
    loggedIn_ = loggedIn;
    paused_ = paused;
    connectivity_->report({ConnectivityKind::wifi});
    QCOMPARE(reconnects_, reconnects);
  }

  void platformKinds_data() {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    QTest::addColumn<int>("reachability");
    QTest::addColumn<int>("medium");
    QTest::addColumn<QString>("kinds");
    // Disconnected outweighs the medium: WiFi is still named here, yet the result is none. The
    // ethernet row shows that Local reachability is enough to count as connected.
    QTest::newRow("offline") << int(R::Disconnected) << int(M::WiFi) << "none";
    QTest::newRow("wifi") << int(R::Online) << int(M::WiFi) << "wifi";
    QTest::newRow("ethernet, local only") << int(R::Local) << int(M::Ethernet) << "ethernet";
    QTest::newRow("cellular") << int(R::Online) << int(M::Cellular) << "mobile";
    QTest::newRow("unknown") << int(R::Unknown) << int(M::Unknown) << "other";
  }
  void platformKinds() {
    QFETCH(int, reachability);
    QFETCH(int, medium);
    QFETCH(QString, kinds);
    QCOMPARE(connectivityKindsFor(QNetworkInformation::Reachability(reachability),
                                  QNetworkInformation::TransportMedium(medium)),
             kindsOf(kinds));
  }
};

class PushAndUpdateFollowSignInTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  std::shared_ptr<Preferences> store() {
    return Preferences::openFile(dir_.filePath(QStringLiteral("profile.ini"))).store;
  }

private Q_SLOTS:
  // Signing out removes the five keys of the last registration, and nothing else.
  void signOutClearsLastRegistration() {
    QProperty<bool> loggedIn{true};
    for (const char* key : kPushLastRegistrationKeys)
      store()->setString(QString::fromLatin1(key), QStringLiteral("x"));
    // A sixth key beside the five registration keys; it must survive the sign-out, which shows
    // that the store is not simply emptied.
    store()->setString(QStringLiteral("device_identity_id"), QStringLiteral("keep"));
    PushRegistrationService push([this] { return Preferences::Opened{store(), {}}; });
    const auto ready = awaitTask(push.init({{}, QBindable<bool>(&loggedIn)}));
    QVERIFY(ready && ready->ok());
    QCOMPARE(push.pushEnv(), QStringLiteral("default"));
    QCOMPARE(store()->keys().size(), 6);
    // The service watches this property through the QBindable given to init(). The clearing may
    // finish later, so the check below polls for up to 5 s.
    loggedIn = false;
    QTRY_COMPARE_WITH_TIMEOUT(store()->keys(), QStringList{QStringLiteral("device_identity_id")},
                              5000);
  }

  void unavailableStoreFailsInit() {
    // The opener reports a null store with a reason, and init() must pass that reason on as its
    // error message.
    PushRegistrationService push([] {
      return Preferences::Opened{nullptr, QStringLiteral("store is gone")};
    });
    const auto ready = awaitTask(push.init({}));
    QVERIFY(ready && !ready->ok());
    QCOMPARE(ready->error().message, QStringLiteral("store is gone"));
  }

  // The automatic update check runs 3 s after a sign-in and after a start signed in.
  void automaticCheckAfterSignIn() {
    // Declared before `updates`, as is loggedIn, so both outlive the service that holds pointers
    // to them.
    FakeTimerSource timers;
    QProperty<bool> loggedIn{true};
    int bound = 0;
    AppUpdateService updates;
    updates.setTimerSource(&timers);
    updates.init({[&bound](yorb::http::HttpClient*) { ++bound; }, QBindable<bool>(&loggedIn)});
    QCOMPARE(bound, 1);
    // 2999 ms must not be enough; the one further millisecond completes the 3000.
    timers.advance(2999);
    QCOMPARE(updates.automaticChecks(), 0);
    timers.advance(1);
    QCOMPARE(updates.automaticChecks(), 1);
    loggedIn = false;
    // Time spent signed out triggers no check and does not count towards the next one: the new
    // sign-in needs its own full 3000 ms.
    timers.advance(5000);
    QCOMPARE(updates.automaticChecks(), 1);
    loggedIn = true;
    timers.advance(3000);
    QCOMPARE(updates.automaticChecks(), 2);
    // Compared with an optional holding false, so a task that gave no result at all would fail
    // here too.
    QCOMPARE(awaitTask(updates.runAutomaticCheck()), std::optional(false));
  }
};

YORB_TEST(NetworkReconnectServiceTest)
YORB_TEST(PushAndUpdateFollowSignInTest)
#include "NetworkReconnectServiceTest.moc"
