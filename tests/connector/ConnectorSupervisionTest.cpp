#include "ConnectorTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/registry/ServiceRegistry.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::ConnectorFixture;
using yorb::test::finish;
using yorb::test::LogCapture;
using Json = nlohmann::json;

namespace {

const QString kStart = QStringLiteral("yorb-connector start");
const QString kWhich = QStringLiteral("PATH yorb-connector");

} // namespace

class ConnectorSupervisionTest : public QObject {
  Q_OBJECT
  using FakeAnswer = yorb::test::FakeProcessRunner::Answer;
  std::unique_ptr<ConnectorFixture> f_;

  ConnectorController& c() { return *f_->controller; }
  // The connector command is on the path.
  void install() {
    // Goes through the real look-up, so the call record holds it afterwards. A QVERIFY that fails
    // in here leaves only this helper: the test is marked as failed but runs on.
    f_->runner->answerExit(kWhich, 0, QStringLiteral("/usr/local/bin/yorb-connector\n"));
    QVERIFY(finish(c().checkInstalled()));
    QVERIFY(c().installed);
  }
  void failHealth(int count = 1) {
    QVERIFY(f_->standIn.script(QStringLiteral("/healthz"), Json{{"status", 500}}, count));
  }
  // True before the watchdog wakes as well as after it is done. A health check can finish while
  // the restart it caused is still under way, so tests wait for this separately.
  bool settled() { return !c().watchdogBusy(); }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ConnectorFixture>();
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
  }
  void cleanup() { f_.reset(); }

  void healthReply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<int>("agents");
    QTest::addColumn<bool>("wakesWatchdog");
    // "starting" is neither running nor a failure: the values are taken over, the error is cleared
    // and the watchdog is left alone. The leading "v" of the version is dropped and the rest kept.
    QTest::newRow("starting keeps what it read")
        << 200
        << QByteArray(R"({"status":"starting","uptime":5,"pid":42,"agents":[{"name":"a"}],)"
                      R"("version":"v3.16.2-beta.1+build.5"})")
        << false << ""
        << "3.16.2-beta.1+build.5" << qint64(42) << 1 << false;
    // A version with fewer than three numbers is left empty and does not make the reply fail; the
    // PID beside it is still read.
    QTest::newRow("ok, version of two numbers")
        << 200 << QByteArray(R"({"status":"ok","version":"3.2","pid":7})") << true << ""
        << "" << qint64(7) << 0 << false;
    // A version of the wrong type is ignored too, whereas an uptime of the wrong type, below,
    // makes the whole check fail.
    QTest::newRow("version as a number")
        << 200 << QByteArray(R"({"status":"ok","version":3})") << true << ""
        << "" << qint64(0) << 0 << false;
    // Success in HTTP terms is not enough: 204 counts as a failure and its status becomes the
    // error.
    QTest::newRow("another 2xx") << 204 << QByteArray() << false << "HTTP 204"
                                 << "" << qint64(0) << 0 << true;
    // The body says "ok", but the status decides.
    QTest::newRow("server error") << 500 << QByteArray(R"({"status":"ok"})") << false
                                  << "<system_connection_failed>"
                                  << "" << qint64(0) << 0 << true;
    // The PID 9 in the same reply is not taken over, so a reply that is malformed in one place
    // leaves none of its values behind.
    QTest::newRow("agent not an object")
        << 200 << QByteArray(R"({"status":"ok","pid":9,"agents":[1]})") << false
        << "health agents element expects object, got integer"
        << "" << qint64(0) << 0 << true;
    QTest::newRow("uptime as text") << 200 << QByteArray(R"({"status":"ok","uptime":"5"})") << false
                                    << "health uptime expects integer, got string"
                                    << "" << qint64(0) << 0 << true;
    QTest::newRow("not JSON") << 200 << QByteArray("hello") << false
                              << "health reply expects object, got string"
                              << "" << qint64(0) << 0 << true;
  }
  void healthReply() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, running);
    QFETCH(QString, lastError);
    QFETCH(QString, version);
    QFETCH(qint64, pid);
    QFETCH(int, agents);
    QFETCH(bool, wakesWatchdog);
    // Only an installed connector is restarted. With it installed in every row, a restart count of
    // 0 shows that the reply did not wake the watchdog, and not that it could not act.
    install();
    // The rows that expect an empty error need something to clear, as the notifier reports only
    // changes.
    c().lastError = QStringLiteral("earlier");
    // The restart that a woken watchdog begins replaces the error: keep every value it took.
    QStringList errors;
    const auto notifier = c().lastError.addNotifier([&] { errors << c().lastError.value(); });
    Json spec{{"status", status}};
    // The last argument turns exceptions off, so text that is not JSON gives a discarded value and
    // is then scripted as a string. An empty body is left out of the script altogether.
    const Json parsed = Json::parse(body.toStdString(), nullptr, false);
    if (!body.isEmpty()) spec["body"] = parsed.is_discarded() ? Json(body.toStdString()) : parsed;
    QVERIFY(f_->standIn.script(QStringLiteral("/healthz"), spec));
    QVERIFY(finish(c().checkHealth()));
    QCOMPARE(c().running.value(), running);
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first(), lastError);
    QCOMPARE(c().version.value(), version);
    QCOMPARE(c().pid.value(), pid);
    QCOMPARE(c().agents.value().size(), agents);
    // The start command has no answer in this test, so a restart fails at once and there is no
    // settling time to advance through.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(c().restartAttempts(), wakesWatchdog ? 1 : 0);
    QCOMPARE(f_->runner->count(kStart), wakesWatchdog ? 1 : 0);
  }

  void noReplyIsConnectionFailed() {
    f_->standIn.kill();
    QVERIFY(finish(c().checkHealth()));
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_connection_failed>"));
    QVERIFY(!c().running);
  }

  void healthyCheckStartsProbeAndLatestVersion() {
    QVERIFY(f_->standIn.setState(Json{{"agents", Json::array({Json{{"name", "a"}}})}}));
    QVERIFY(finish(c().checkHealth()));
    QVERIFY(c().running);
    QVERIFY(c().hasBeenRunning());
    // The check starts both requests but does not wait for them, so their results may come after
    // it has finished.
    QTRY_COMPARE_WITH_TIMEOUT(c().probeRows.value().size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(c().latestVersion.value(), QStringLiteral("3.16.2"), 5000);
    // Still running: neither runs again while the latest version is known.
    const auto probes = f_->standIn.requests(QStringLiteral("/api/probe")).size();
    QVERIFY(finish(c().checkHealth()));
    QVERIFY(finish(c().refreshLatestVersion()));
    QCOMPARE(f_->standIn.requests(QStringLiteral("/api/probe")).size(), probes);
    // One request from the first healthy check and one from the explicit refresh: 1 + 0 + 1 = 2.
    // The second check added none.
    QCOMPARE(f_->standIn.requests(QStringLiteral("/api/upgrade")).size(), 2u);
  }

  void markOfflineClearsWhatHealthGave() {
    QVERIFY(finish(c().checkInstalled())); // not on the path
    QVERIFY(f_->standIn.setState(Json{{"agents", Json::array({Json{{"name", "a"}}})}}));
    QVERIFY(finish(c().checkHealth()));
    // Both results arrive on their own. Going offline before they are in would leave nothing to
    // clear or to keep.
    QTRY_COMPARE_WITH_TIMEOUT(c().probeRows.value().size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!c().installedClients.value().isEmpty(), 5000);
    c().markOffline(QStringLiteral("gone"));
    QVERIFY(!c().running);
    QVERIFY(c().agents.value().isEmpty());
    QCOMPARE(c().pid.value(), 0);
    QCOMPARE(c().uptime.value(), 0);
    QVERIFY(c().probeRows.value().isEmpty());
    QCOMPARE(c().lastError.value(), QStringLiteral("gone"));
    // The version and the installed clients describe the machine and not the process, so they
    // outlast it.
    QCOMPARE(c().version.value(), QStringLiteral("3.16.2"));
    QVERIFY(!c().installedClients.value().isEmpty());
    // Not installed: the watchdog does not restart.
    QCOMPARE(c().restartAttempts(), 0);
  }

  // One outage from the first failure to the recovery. The start command runs at 0 s, 10 s and 30
  // s on the faked clock: 10 s of waiting after the first failure and 20 s after the second.
  void watchdogTimeline() {
    LogCapture log;
    install();
    // The connector has to be seen running once, otherwise the watchdog would show no toasts.
    QVERIFY(finish(c().checkHealth()));
    QVERIFY(c().running);
    yorb::test::ToastCapture toasts;
    f_->runner->answerExit(kStart, 1, {}, QStringLiteral("port in use\n"));

    // One failure for the check that follows and one for the check just before the deadline.
    failHealth(2);
    QVERIFY(finish(c().checkHealth()));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(c().consecutiveFailures(), 1);
    // The clock has not moved since the failed restart, so the wait can be compared exactly.
    QCOMPARE(c().nextRestartAt(), std::optional(f_->now().addSecs(10)));
    QCOMPARE(c().lastError.value(), QStringLiteral("port in use"));
    // Only the first failure of an outage is toasted; the count is still 1 after the second one.
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], QVariantList({QStringLiteral("<system_auto_restart_failed>"), true}));
    QCOMPARE(log.count(QStringLiteral(" Connector 离线，第 1 次拉起...")), 1);
    QCOMPARE(log.count(QStringLiteral(" 第 1 次拉起失败（连续 1 次）: port in use，10s 后重试")),
             1);

    // Before the deadline a failed check only refreshes the error.
    f_->timers.advance(9999);
    QVERIFY(finish(c().checkHealth()));
    QCOMPARE(f_->runner->count(kStart), 1);
    QCOMPARE(c().lastError.value(), QStringLiteral("<system_connection_failed>"));

    // At the deadline it restarts, fails again, and waits twice as long; no second toast.
    f_->timers.advance(1);
    failHealth(1);
    QVERIFY(finish(c().checkHealth()));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(f_->runner->count(kStart), 2);
    QCOMPARE(c().restartAttempts(), 2);
    QCOMPARE(c().consecutiveFailures(), 2);
    QCOMPARE(c().nextRestartAt(), std::optional(f_->now().addSecs(20)));
    QCOMPARE(toasts.size(), 1);

    // The next restart succeeds: the health check after the 2 s settling finds it running.
    f_->timers.advance(20000);
    f_->runner->answerExit(kStart, 0);
    failHealth(1);
    const auto check = c().checkHealth();
    // The single pending timer is the settling one. Advancing before it is set would move the
    // clock past nothing, and the restart would then never end.
    QTRY_VERIFY_WITH_TIMEOUT(f_->runner->count(kStart) == 3 && f_->timers.pending() == 1, 5000);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(settled() && c().running, 5000);
    QVERIFY(finish(check));
    // Success clears the failures in a row and the deadline. The number of attempts is not reset,
    // so the log calls this the third.
    QCOMPARE(c().consecutiveFailures(), 0);
    QVERIFY(!c().nextRestartAt());
    QCOMPARE(c().restartAttempts(), 3);
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1], QVariantList({QStringLiteral("<system_auto_restart_success>"), false}));
    QCOMPARE(log.count(QStringLiteral(" 第 3 次拉起成功")), 1);
  }

  // Toasts are only for a connector that has been seen running. One that was down from the
  // beginning is restarted without any, whether that works or not.
  void watchdogToasts_data() {
    QTest::addColumn<bool>("hadBeenRunning");
    QTest::addColumn<bool>("restartWorks");
    QTest::addColumn<QString>("toast"); // empty: none
    QTest::newRow("seen running, restarted") << true << true << "<system_auto_restart_success>";
    QTest::newRow("seen running, failed") << true << false << "<system_auto_restart_failed>";
    QTest::newRow("never seen, restarted") << false << true << "";
    QTest::newRow("never seen, failed") << false << false << "";
  }
  void watchdogToasts() {
    QFETCH(bool, hadBeenRunning);
    QFETCH(bool, restartWorks);
    QFETCH(QString, toast);
    install();
    // This healthy check is what marks the connector as seen running, so it has to precede the
    // scripted failure.
    if (hadBeenRunning) QVERIFY(finish(c().checkHealth()));
    yorb::test::ToastCapture toasts;
    f_->runner->answerExit(kStart, restartWorks ? 0 : 1);
    failHealth(1);
    QVERIFY(finish(c().checkHealth()));
    // Only a start that exits with 0 is followed by the settling timer. After a failed one none is
    // set, and waiting for it would run out.
    if (restartWorks) {
      QTRY_VERIFY_WITH_TIMEOUT(f_->timers.pending() == 1, 5000);
      f_->timers.advance(ConnectorController::kStartSettleMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
    QCOMPARE(c().running.value(), restartWorks);
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) QCOMPARE(toasts[0][0].toString(), toast);
  }

  void markOfflineDuringRestartStartsNoSecond() {
    install();
    FakeAnswer slow;
    slow.delayMs = 1000;
    f_->runner->answer(kStart, slow);
    c().markOffline(QStringLiteral("one"));
    // The watchdog wakes within markOffline() itself: it is already busy, and the start command
    // already issued, when the call returns.
    QVERIFY(c().watchdogBusy());
    c().markOffline(QStringLiteral("two"));
    QCOMPARE(f_->runner->count(kStart), 1);
    QCOMPARE(c().restartAttempts(), 1);
    // First the command's own delay, then the settling. Together they lead to the check that finds
    // the connector running.
    f_->timers.advance(1000);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(settled() && c().running, 5000);
  }

  void startIsSingleFlight() {
    FakeAnswer slow;
    slow.delayMs = 1000;
    f_->runner->answer(kStart, slow);
    const auto first = c().start();
    // Joins the start under way: both calls end with the same result, and the command is run once.
    const auto second = c().start();
    QCOMPARE(f_->runner->count(kStart), 1);
    f_->timers.advance(1000);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QCOMPARE(finish(first), std::optional(true));
    QCOMPARE(finish(second), std::optional(true));
    QCOMPARE(f_->runner->count(kStart), 1);
    // Once it ended, the next call starts afresh.
    const auto third = c().start();
    QCOMPARE(f_->runner->count(kStart), 2);
    // The command's delay and the settling in a single step.
    f_->timers.advance(1000 + ConnectorController::kStartSettleMs);
    QCOMPARE(finish(third), std::optional(true));
  }

  void startFailures_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<QString>("lastError");
    QTest::newRow("non-zero exit") << 2 << "" << false << "cannot bind";
    QTest::newRow("shell cannot start") << 0 << "Cannot start bash" << false << "Cannot start bash";
    QTest::newRow("5 s limit") << 0 << "" << true << "timed out";
  }
  void startFailures() {
    QFETCH(int, exitCode);
    QFETCH(QString, failure);
    QFETCH(bool, timeout);
    QFETCH(QString, lastError);
    FakeAnswer a;
    a.exitCode = exitCode;
    // Given in every row, yet it becomes the error only for the non-zero exit, and trimmed. A
    // shell that cannot start and a time limit take precedence with texts of their own.
    a.err = QStringLiteral("  cannot bind\n");
    a.failure = failure;
    a.timeout = timeout;
    f_->runner->answer(kStart, a);
    c().lastError = QStringLiteral("earlier");
    QCOMPARE(finish(c().start()), std::optional(false));
    QCOMPARE(c().lastError.value(), lastError);
    // No health check follows a failed start.
    QVERIFY(f_->standIn.requests(QStringLiteral("/healthz")).empty());
  }

  void checkInstalled_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<bool>("installed");
    QTest::newRow("found") << 0 << false << true;
    QTest::newRow("not found") << 1 << false << false;
  }
  void checkInstalled() {
    QFETCH(int, exitCode);
    QFETCH(bool, timeout);
    QFETCH(bool, installed);
    // Fills in the version first, so that a look-up that finds nothing can be seen to clear it.
    QVERIFY(finish(c().checkHealth()));
    QCOMPARE(c().version.value(), QStringLiteral("3.16.2"));
    FakeAnswer a;
    a.exitCode = exitCode;
    a.timeout = timeout;
    f_->runner->answer(kWhich, a);
    QVERIFY(finish(c().checkInstalled()));
    QCOMPARE(c().installed.value(), installed);
    QCOMPARE(c().version.value(), installed ? QStringLiteral("3.16.2") : QString());
  }

  void ensureReadyWithoutConnectorSpawnsNoCheck() {
    LogCapture log;
    f_->runner->answerExit(kWhich, 1);
    // These would lead a prerequisite check to an outdated Node.js with Homebrew at hand. Neither
    // command may appear among the calls below.
    f_->runner->answerExit(QStringLiteral("node --version"), 0, QStringLiteral("v16.20.2\n"));
    f_->runner->answerExit(QStringLiteral("which brew"), 0);
    // More failures than the calls here use up, so no check can find the connector running.
    failHealth(5);
    QVERIFY(finish(c().refresh()));
    QVERIFY(!c().installed);
    QVERIFY(finish(c().ensureReady()));
    const QString lastError = QStringLiteral("<system_connector_not_installed>");
    QCOMPARE(c().lastError.value(), lastError);
    QCOMPARE(log.count(QStringLiteral("[ensureReady] 自动保障失败: ") + lastError), 1);
    // Only the installed test: no Node.js, npm or Homebrew process until an install asks.
    QCOMPARE(f_->runner->calls, QStringList{kWhich});
    // A failed check at start-up does not wake the watchdog of a connector that is not there.
    QCOMPARE(c().restartAttempts(), 0);
  }

  void supervisionOfARunningConnectorSpawnsNothing() {
    // Answered although nothing may ask at first; the answers are needed once the connector drops.
    f_->runner->answerExit(kWhich, 0);
    f_->runner->answerExit(kStart, 0);
    c().startSupervision();
    QTRY_VERIFY_WITH_TIMEOUT(c().running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!c().latestVersion.value().isEmpty(), 5000);
    f_->timers.advance(ConnectorController::kHealthIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(f_->standIn.requests(QStringLiteral("/healthz")).size(), 2u, 5000);
    // A connector that answers its health check needs no look-up on the path, so not even that has
    // been run by now.
    QVERIFY2(f_->runner->calls.isEmpty(), qPrintable(f_->runner->calls.join(u", ")));
    // When it drops, the watchdog asks the shell first, then restarts it.
    failHealth(1);
    f_->timers.advance(ConnectorController::kHealthIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(f_->runner->count(kStart), 1, 5000);
    // Whether it is installed was still unknown, so the look-up has to come before the restart,
    // and the start depends on it.
    QCOMPARE(f_->runner->calls, (QStringList{kWhich, kStart}));
    QVERIFY(c().installed);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(c().running, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
  }

  void ensureReadyStartsAnInstalledConnector() {
    install();
    f_->runner->answerExit(kStart, 0);
    const auto ready = c().ensureReady();
    // With the connector known to be installed, the start is issued before ensureReady() returns,
    // so no waiting is needed here.
    QCOMPARE(f_->runner->count(kStart), 1);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QVERIFY(finish(ready));
    QVERIFY(c().running);
    // Running already: nothing more.
    QVERIFY(finish(c().ensureReady()));
    QCOMPARE(f_->runner->count(kStart), 1);
  }

  void onInitDoesNothingInATestRun() {
    // onInit() does nothing because of this variable. Without it the checks below would say
    // nothing about a test run.
    QVERIFY(qEnvironmentVariableIsSet("YORB_TEST_RUN"));
    c().onInit();
    QVERIFY(!c().isHealthTimerActive());
    QCOMPARE(f_->timers.pending(), 0u);
    QVERIFY(f_->runner->calls.isEmpty());
    QTest::qWait(50);
    QVERIFY(f_->standIn.requests().empty());
  }

  void supervisionRefreshesThenEnsuresAndTicksEvery10s() {
    // As at start-up: the first check fails before the connector is known to be installed.
    f_->runner->answerExit(kWhich, 0);
    f_->runner->answerExit(kStart, 0);
    failHealth(1);
    c().startSupervision();
    QVERIFY(c().isHealthTimerActive());
    // refresh: health (failing), the installed test, the latest version; then ensureReady starts.
    QTRY_COMPARE_WITH_TIMEOUT(f_->runner->count(kStart), 1, 5000);
    // The look-up precedes the start even though the first health check had already failed.
    QCOMPARE(f_->runner->calls.first(), kWhich);
    f_->timers.advance(ConnectorController::kStartSettleMs);
    QTRY_VERIFY_WITH_TIMEOUT(c().running, 5000);
    const auto checks = f_->standIn.requests(QStringLiteral("/healthz")).size();
    // The scripted failure and the check after the settling.
    QCOMPARE(checks, 2u);
    // The settling has already used up part of the interval. Advancing by the rest reaches the
    // first tick exactly, counted from when supervision started and not from the restart.
    f_->timers.advance(ConnectorController::kHealthIntervalMs -
                       ConnectorController::kStartSettleMs);
    QTRY_COMPARE_WITH_TIMEOUT(f_->standIn.requests(QStringLiteral("/healthz")).size(), checks + 1,
                              5000);
    f_->timers.advance(ConnectorController::kHealthIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(f_->standIn.requests(QStringLiteral("/healthz")).size(), checks + 2,
                              5000);
  }

  void ensureRegisteredRegistersOncePermanently() {
    yorb::core::ServiceRegistry registry;
    ConnectorController* first = ConnectorController::ensureRegistered(registry);
    QVERIFY(first);
    // A second call returns the registered controller and does not create another.
    QCOMPARE(ConnectorController::ensureRegistered(registry), first);
    // The registration is permanent, so removal is refused and the pointer stays valid for the
    // look-up that follows.
    QVERIFY(!registry.remove<ConnectorController>());
    QCOMPARE(registry.find<ConnectorController>(), first);
    // Registered in a test run: its onInit started nothing.
    QVERIFY(!first->isHealthTimerActive());
  }
};

YORB_TEST(ConnectorSupervisionTest)
#include "ConnectorSupervisionTest.moc"
