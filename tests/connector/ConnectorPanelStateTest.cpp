#include "ConnectorTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "connector/ConnectorPanelState.h"
#include "connector/SystemPageRules.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::ConnectorFixture;
using yorb::test::finish;
using Json = nlohmann::json;

namespace {

// The fake runner finds its answers and counts its calls by these texts, so they have to match
// what the controller runs. The second one stands for the look-up of the command on the path.
const QString kStart = QStringLiteral("yorb-connector start");
const QString kWhich = QStringLiteral("PATH yorb-connector");
const QString kInstall = QStringLiteral("npm install -g yorb-connector");

// The panel's texts as keys with their parameters, over the connector's own.
void usePanelKeyTexts() {
  // The connector's texts go in first and the table is read back, so the panel's keys are added to
  // it and do not replace it.
  yorb::test::useConnectorKeyTexts();
  yorb::i18n::TranslationTable table = yorb::i18n::translationTable();
  for (const char* key :
       {"system_uptime", "system_agent_count", "system_installed_version", "system_latest_version",
        "system_upgrade_queued_toast", "system_upgrade_installed_toast"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  // The reason of the failure is put in for @error, and it may be a key text itself, as in
  // "<system_upgrade_failed <system_upgrade_refused 500>>".
  table.insert(QStringLiteral("system_upgrade_failed"),
               QStringLiteral("<system_upgrade_failed @error>"));
  yorb::i18n::setTranslationTable(table);
}

// Keeps the order of the list, so "start,upgrade" also checks which action comes first. No action
// gives an empty string.
QString actionText(const QList<ConnectorPanelAction>& actions) {
  QStringList out;
  for (ConnectorPanelAction a : actions) {
    switch (a) {
    case ConnectorPanelAction::installConnector:
      out << QStringLiteral("install");
      break;
    case ConnectorPanelAction::start:
      out << QStringLiteral("start");
      break;
    case ConnectorPanelAction::upgrade:
      out << QStringLiteral("upgrade");
      break;
    case ConnectorPanelAction::upgradeQueued:
      out << QStringLiteral("queued");
      break;
    }
  }
  return out.join(u',');
}

const Json kOffer{{"upgrade", {{"available", true}, {"release", {{"version", "3.17.1"}}}}}};

} // namespace

class ConnectorPanelStateTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ConnectorFixture> f_;
  // Declared after the fixture, so it is destroyed before it even without cleanup.
  std::unique_ptr<ConnectorPanelState> s_;

  ConnectorController& c() { return *f_->controller; }
  void makeState() {
    // The clock captures the fixture's plain pointer and the state gets the controller and timers
    // as pointers too. All of them stay valid only until f_ is reset.
    ConnectorFixture* f = f_.get();
    s_ = std::make_unique<ConnectorPanelState>(
        f->controller.get(), [f] { return f->now(); }, &f->timers);
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ConnectorFixture>();
    // When this fails Qt Test does not run the test itself, so no test meets a null s_.
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
    usePanelKeyTexts();
    makeState();
  }
  void cleanup() {
    // The state goes first: it still points to the controller and the timers that the fixture
    // owns.
    s_.reset();
    f_.reset();
  }

  // The running stand-in's PID, uptime and agents; an empty version shows a dash and an empty
  // latest version no row.
  void infoRowsOfTheRunningConnector() {
    QVERIFY(f_->bringUp(Json{{"agents", Json::array({Json{{"name", "a"}}, Json{{"name", "b"}}})}}));
    QCOMPARE(s_->status(), ConnectorPanelStatus::running);
    const QList<ConnectorInfoRow> rows = s_->infoRows();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].label, QStringLiteral("PID"));
    // The PID differs from run to run, so the row is compared with the controller's value. The
    // check for more than 0 then rules out that both are merely unset.
    QCOMPARE(rows[0].value, QString::number(c().pid.value()));
    QVERIFY(c().pid.value() > 0);
    QCOMPARE(rows[1].label, QStringLiteral("<system_uptime>"));
    QCOMPARE(rows[1].value, formatUptime(c().uptime.value()));
    QCOMPARE(rows[2], (ConnectorInfoRow{QStringLiteral("<system_agent_count>"), "2"}));
    QCOMPARE(rows[3], (ConnectorInfoRow{QStringLiteral("<system_installed_version>"),
                                        QStringLiteral("3.16.2")}));
    QCOMPARE(rows[4].label, QStringLiteral("<system_latest_version>"));
    QCOMPARE(rows[4].value, c().latestVersion.value());
    QCOMPARE(actionText(s_->actions()), QString());

    // Written straight to the controller, with no reply in between: the rows are worked out on
    // each call. The latest version's row goes, which leaves 4 of 5, while the installed one stays
    // with a dash.
    c().version = QString();
    c().latestVersion = QString();
    QCOMPARE(s_->infoRows().size(), 4);
    QCOMPARE(s_->infoRows()[3].value, QStringLiteral("—"));
  }

  // Stopped: no process rows, the start on offer; nothing on the path: only the install.
  void stoppedAndNotInstalled() {
    QSignalSpy changed(s_.get(), &ConnectorPanelState::changed);
    f_->runner->answerExit(kWhich, 0, QStringLiteral("/usr/local/bin/yorb-connector\n"));
    // With the server gone the health check inside refresh() fails, and its look-up on the path
    // still finds the command. Together they make "stopped".
    f_->standIn.kill();
    QVERIFY(finish(c().refresh()));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(s_->status(), ConnectorPanelStatus::stopped);
    QCOMPARE(s_->infoRows().size(), 1);
    QCOMPARE(s_->infoRows()[0].label, QStringLiteral("<system_installed_version>"));
    QCOMPARE(actionText(s_->actions()), QStringLiteral("start"));

    // Replaces the earlier answer for the same command, so the next look-up finds nothing.
    f_->runner->answerExit(kWhich, 1);
    QVERIFY(finish(c().checkInstalled()));
    QCOMPARE(s_->status(), ConnectorPanelStatus::notInstalled);
    QVERIFY(s_->infoRows().isEmpty());
    QCOMPARE(actionText(s_->actions()), QStringLiteral("install"));
  }

  // Busy while the start runs: a refresh then sends nothing; afterwards the connector runs.
  void startRunsBusy() {
    f_->runner->answerExit(kWhich, 0);
    QVERIFY(finish(c().checkInstalled()));
    yorb::test::FakeProcessRunner::Answer slow;
    slow.delayMs = 500;
    f_->runner->answer(kStart, slow);
    // The delayed answer holds the start open, so the panel is busy as soon as the call returns
    // and remains so until the timers are advanced.
    const auto starting = s_->start();
    QVERIFY(s_->busy());
    const auto health = f_->standIn.requests(QStringLiteral("/healthz")).size();
    s_->refresh();
    // Requests travel in real time, so this gives one that was sent by mistake the chance to
    // arrive. The start cannot end meanwhile, as the faked timers stand still.
    QTest::qWait(50);
    QCOMPARE(f_->standIn.requests(QStringLiteral("/healthz")).size(), health);
    // One step covers both waits: the command's 500 ms and then the settling, whose timer is only
    // set once the command has ended.
    f_->timers.advance(500 + ConnectorController::kStartSettleMs);
    QVERIFY(finish(starting));
    QVERIFY(!s_->busy());
    QCOMPARE(s_->status(), ConnectorPanelStatus::running);
    QCOMPARE(f_->runner->count(kStart), 1);
  }

  void installRunsTheConnectorPackage() {
    yorb::test::FakeProcessRunner::Answer npm;
    npm.delayMs = 100;
    f_->runner->answer(kInstall, npm);
    f_->runner->answerExit(kWhich, 0);
    // Without a server the connector cannot be found running after the install. The "stopped"
    // below therefore shows that the path was looked up again and that the command was found.
    f_->standIn.kill();
    const auto installing = s_->installConnector();
    QVERIFY(s_->busy());
    f_->timers.advance(100);
    QVERIFY(finish(installing));
    QVERIFY(!s_->busy());
    QCOMPARE(f_->runner->count(kInstall), 1);
    QCOMPARE(s_->status(), ConnectorPanelStatus::stopped);
    QCOMPARE(actionText(s_->actions()), QStringLiteral("start"));
    // A success leaves nothing of the install on the panel.
    QVERIFY(!s_->installFailure());
    QVERIFY(s_->installLog().isEmpty());
  }

  // An upgrade queued for the latest version is waited for 15 minutes on the clock; the button
  // then comes back by itself, and a newer latest version brings it back at once.
  void queuedUpgradeHoldsFifteenMinutes() {
    yorb::test::ToastCapture toasts;
    QVERIFY(f_->bringUp(kOffer));
    QCOMPARE(actionText(s_->actions()), QStringLiteral("upgrade"));
    QVERIFY(finish(s_->upgrade()));
    QCOMPARE(toasts.size(), 1);
    // A toast is recorded as its text and whether it is an error.
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("<system_upgrade_queued_toast>"), false}));
    QCOMPARE(actionText(s_->actions()), QStringLiteral("queued"));
    QVERIFY(!s_->busy());

    // Set up after the upgrade, so it holds no signal of the queueing itself.
    QSignalSpy changed(s_.get(), &ConnectorPanelState::changed);
    // 899 s are still inside the wait. The further 1000 ms make it 900 s, exactly 15 minutes, and
    // there the wait is over.
    f_->timers.advance(899 * 1000);
    QCOMPARE(actionText(s_->actions()), QStringLiteral("queued"));
    f_->timers.advance(1000);
    QVERIFY(!changed.isEmpty()); // the panel hears of it without any other change
    QCOMPARE(actionText(s_->actions()), QStringLiteral("upgrade"));

    QVERIFY(finish(s_->upgrade()));
    QCOMPARE(actionText(s_->actions()), QStringLiteral("queued"));
    // No time passes here. The queued target is 3.17.1 and no longer equals the latest version, so
    // the wait stops counting.
    c().latestVersion = QStringLiteral("3.18.0");
    QCOMPARE(actionText(s_->actions()), QStringLiteral("upgrade"));
  }

  void upgradeToasts_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("status"); // of /api/upgrade's POST, or the install's exit code
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("isError");
    // While the connector runs, the upgrade is asked of its own API. When it is stopped, the
    // package is installed again through npm, and success is then told as installed and not as
    // queued.
    QTest::newRow("refused") << true << 500
                             << "<system_upgrade_failed <system_upgrade_refused 500>>" << true;
    QTest::newRow("stopped, reinstalled")
        << false << 0 << "<system_upgrade_installed_toast>" << false;
    QTest::newRow("stopped, install fails")
        << false << 1
        << "<system_upgrade_failed <system_permission_denied npm install yorb-connector>>" << true;
  }
  void upgradeToasts() {
    QFETCH(bool, running);
    QFETCH(int, status);
    QFETCH(QString, toast);
    QFETCH(bool, isError);
    yorb::test::ToastCapture toasts;
    QVERIFY(f_->bringUp(kOffer));
    if (running) {
      // Limited to POST, so that reading the offer from the same path is not affected.
      QVERIFY(f_->standIn.script("/api/upgrade", Json{{"method", "POST"}, {"status", status}}));
    } else {
      yorb::test::FakeProcessRunner::Answer npm;
      npm.exitCode = status;
      npm.chunks = QStringList{QStringLiteral("added 1 package\n")};
      // The expected reason, a denied permission, comes from this line of output; the exit code
      // alone would not tell it.
      if (status != 0) npm.chunks.append(QStringLiteral("npm ERR! code EACCES\n"));
      f_->runner->answer(kInstall, npm);
      f_->runner->answerExit(kWhich, 0);
      c().running = false; // as the last health check found it
    }
    QVERIFY(finish(s_->upgrade()));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, isError}));
    QVERIFY(!s_->busy());
  }

  // Closing the panel while its operation runs: nothing is toasted, nothing breaks.
  void closedDuringAnOperation() {
    yorb::test::ToastCapture toasts;
    QVERIFY(f_->bringUp(kOffer));
    // Holds the reply back for 300 ms of real time, so the panel is destroyed while the request is
    // still open.
    QVERIFY(f_->standIn.script("/api/upgrade", Json{{"method", "POST"}, {"delay_ms", 300}}));
    const auto upgrading = s_->upgrade();
    Q_UNUSED(upgrading);
    yorb::test::FakeProcessRunner::Answer slow;
    slow.delayMs = 500;
    f_->runner->answer(kStart, slow);
    s_.reset();
    // Longer than the delayed reply, so a toast from the closed panel would have appeared by the
    // time the toasts are counted.
    QTest::qWait(500);
    // The controller outlives the panel and completes the upgrade: the target version is recorded
    // all the same.
    QTRY_VERIFY_WITH_TIMEOUT(c().upgradeTargetVersion.value() == u"3.17.1", 5000);
    QCOMPARE(toasts.size(), 0);
    makeState();
    const auto starting = s_->start();
    Q_UNUSED(starting);
    // The same for an operation that waits on the faked timers: the steps after the command run
    // once the panel is gone.
    s_.reset();
    f_->timers.advance(500 + ConnectorController::kStartSettleMs);
    QTRY_COMPARE_WITH_TIMEOUT(f_->runner->count(kStart), 1, 5000);
  }
};

YORB_TEST(ConnectorPanelStateTest)

// What the card offers, from the controller's values alone: every case sets the values it reads
// on one controller, so the stand-in is started once for all of them.
class ConnectorPanelActionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ConnectorFixture> f_;

  ConnectorController& c() { return *f_->controller; }

private Q_SLOTS:
  // Runs once for the whole class, not per row, so values written by one row are still there in
  // the next.
  void initTestCase() {
    f_ = std::make_unique<ConnectorFixture>();
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
    usePanelKeyTexts();
  }
  void cleanupTestCase() { f_.reset(); }

  void actions_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<int>("queuedSecondsAgo"); // -1: nothing queued
    QTest::addColumn<QString>("actions");
    QTest::newRow("running, up to date") << true << true << "3.17.1"
                                         << "3.17.1" << -1 << "";
    QTest::newRow("running, no latest") << true << true << "3.17.1"
                                        << "" << -1 << "";
    QTest::newRow("running, newer") << true << true << "3.16.2"
                                    << "3.17.1" << -1 << "upgrade";
    // The versions are compared by order and not just for being different: 3.16.0 is no upgrade
    // for 3.17.1.
    QTest::newRow("running, older latest") << true << true << "3.17.1"
                                           << "3.16.0" << -1 << "";
    // "dev" cannot be compared with 3.17.1. A running connector is then offered the upgrade, while
    // a stopped one, further down, is offered only the start.
    QTest::newRow("running, version unparsable") << true << true << "dev"
                                                 << "3.17.1" << -1 << "upgrade";
    // A connector that answers is there, whatever the path look-up says, so the install is not
    // offered.
    QTest::newRow("running, never tested on the path") << true << false << "3.16.2"
                                                       << "3.17.1" << -1 << "upgrade";
    QTest::newRow("stopped, version unparsable") << false << true << "dev"
                                                 << "3.17.1" << -1 << "start";
    QTest::newRow("stopped, newer") << false << true << "3.16.2"
                                    << "3.17.1" << -1 << "start,upgrade";
    QTest::newRow("stopped, no version") << false << true << ""
                                         << "3.17.1" << -1 << "start";
    // The latest version is known, but with nothing installed there is nothing to upgrade or
    // start.
    QTest::newRow("not installed") << false << false << ""
                                   << "3.17.1" << -1 << "install";
    QTest::newRow("queued 899 s ago") << true << true << "3.16.2"
                                      << "3.17.1" << 899 << "queued";
    QTest::newRow("queued 900 s ago") << true << true << "3.16.2"
                                      << "3.17.1" << 900 << "upgrade";
  }
  void actions() {
    QFETCH(bool, running);
    QFETCH(bool, installed);
    QFETCH(QString, version);
    QFETCH(QString, latest);
    QFETCH(int, queuedSecondsAgo);
    QFETCH(QString, actions);
    c().running = running;
    c().installed = installed;
    c().version = version;
    c().latestVersion = latest;
    // Both branches write both values. A row with nothing queued would otherwise inherit the
    // target and time of an earlier row.
    if (queuedSecondsAgo >= 0) {
      c().upgradeTargetVersion = latest;
      // Places the request in the past and leaves the clock alone: 900 gives a request exactly 15
      // minutes old, which no longer holds the button.
      c().upgradeRequestedAt = std::optional(f_->now().addSecs(-queuedSecondsAgo));
    } else {
      c().upgradeTargetVersion = QString();
      c().upgradeRequestedAt = std::nullopt;
    }
    // Built after the values are set, so it sees none of them change. The actions have to come
    // from reading the controller.
    const ConnectorPanelState state(
        f_->controller.get(), [this] { return f_->now(); }, &f_->timers);
    QCOMPARE(actionText(state.actions()), actions);
  }
};

YORB_TEST(ConnectorPanelActionsTest)
#include "ConnectorPanelStateTest.moc"
