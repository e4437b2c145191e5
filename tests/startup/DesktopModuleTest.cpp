/*
 * Runs the desktop start-up step on fake window, tray and login-item layers, then checks the
 * service registry, the window title and the tray tooltip. platform() builds the set of factories
 * the step uses and renews the fake states that the hosts share with the test through window_ and
 * tray_. A test awaits initDesktopModule directly, or boots the whole application with that step
 * plugged into the context. In the second case a scripted process runner records which external
 * commands run before and after the first frame.
 */
#include "FakeDesktopHosts.h"
#include "FakeProcessRunner.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "connector/local/ConnectorController.h"
#include "core/desktop/DesktopTray.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/desktop/LaunchAtStartupController.h"
#include "startup/AppBootstrap.h"
#include "startup/AuthSessionWiring.h"
#include "startup/DeferredServiceRegistration.h"
#include "startup/DesktopModule.h"
#include "startup/MainAppState.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using core::Outcome;
using test::awaitDone;
using test::awaitTask;
using test::LogCapture;
using Json = nlohmann::json;

namespace {

// Reading the login item fails while writing succeeds, so the failed-read path of the
// launch-at-startup set-up is reached without touching the machine's own login items.
class FailingLoginItem : public core::LoginItemLayer {
public:
  void setup(const QString&, const QString&) override {}
  core::Task<Outcome<bool>> isEnabled() override {
    co_return Outcome<bool>::failure(QStringLiteral("no login items here"));
  }
  core::Task<Outcome<void>> setEnabled(bool) override { co_return Outcome<void>::success(); }
};

// Both tokens derive from the id: grant("7", ...) carries at-7 and rt-7, so two users never share
// one. The nickname goes in as given, blanks included, which leaves the trimming to the code under
// test.
Json grant(const QString& id, const QString& username, const QString& nickname) {
  return Json{{"access_token", ("at-" + id).toStdString()},
              {"refresh_token", ("rt-" + id).toStdString()},
              {"expires_in", 3600},
              {"user",
               {{"id", id.toStdString()},
                {"username", username.toStdString()},
                {"nickname", nickname.toStdString()}}}};
}

} // namespace

class DesktopModuleTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  test::StartupFixture app_;
  // Null until the first platform() call. QtTest runs all test functions on one object, so until
  // platform() is called again this is still the previous test's state; the same goes for tray_.
  std::shared_ptr<test::FakeWindowState> window_;
  std::shared_ptr<test::FakeTrayState> tray_;

  // Call it once per module start. A second call replaces window_ and tray_, and the checks would
  // then read states that the hosts of the earlier platform do not use.
  startup::DesktopPlatform platform() {
    startup::DesktopPlatform p;
    window_ = std::make_shared<test::FakeWindowState>();
    tray_ = std::make_shared<test::FakeTrayState>();
    // The lambda holds its own copy of the shared pointer, so a host built later, inside the step,
    // works on the object the test looks at.
    p.window = [state = window_] { return std::make_unique<test::FakeWindowHost>(state); };
    p.tray = [state = tray_] { return std::make_unique<test::FakeTrayHost>(state); };
    p.loginItem = [] { return std::make_unique<FailingLoginItem>(); };
    // The file lies in home_, which lives as long as the test object, so preferences written in
    // one test are still there in the next.
    const QString prefs = home_.filePath(QStringLiteral("app.ini"));
    p.preferences = [prefs] { return core::Preferences::openFile(prefs); };
    p.profileName = [] { return QStringLiteral("work"); };
    return p;
  }

  // Registration comes last: if init() fails, nothing is registered, the unique_ptr destroys the
  // service and the caller gets null, so check the result. On success the registry owns the
  // service and the returned pointer is just a view of it.
  auth::AuthService* startAuth() {
    auto auth = std::make_unique<auth::AuthService>();
    yorb::startup::attachSessionServices(*auth, app_.context->registry());
    const auto ready = awaitTask(auth->init(app_.context->authStorage()));
    if (!ready || !ready->ok()) return nullptr;
    return app_.context->registry().put<auth::AuthService>(std::move(auth));
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  // QtTest calls init() and cleanup() around each data row too, so the two rows of
  // startRunsOnlyTheConnectorsProcesses each get their own start and stop.
  void init() { app_.start(); }
  void cleanup() { app_.stop(); }

  // The step brings up window and tray, registers the four desktop objects, and its login-item
  // read failing leaves the switch off without failing the step.
  void bringsUpTheDesktop() {
    // The capture has to exist before the step runs, because the step's failure message and its
    // start and end marks are counted below.
    LogCapture log;
    const auto done = awaitTask(startup::initDesktopModule(*app_.context, platform()));
    QVERIFY(done && done->ok());
    core::ServiceRegistry& registry = app_.context->registry();
    QVERIFY(registry.find<core::DesktopWindowController>());
    QVERIFY(registry.find<core::DesktopTray>());
    QVERIFY(registry.find<connector::ConnectorController>());
    auto* launch = registry.find<core::LaunchAtStartupController>();
    QVERIFY(launch && !launch->enabled());
    QCOMPARE(log.count(QStringLiteral("开机自启初始化失败: no login items here")), 1);
    QStringList marks = log.matching(QStringLiteral("桌面模块初始化"));
    QCOMPARE(marks, (QStringList{"🖥️ 桌面模块初始化开始",
                                 "🖥️ 桌面模块初始化完成"}));
    QVERIFY(window_->visible && window_->preventClose);
    // This test starts no AuthService: the window keeps the bare name while the tooltip already
    // carries the profile name.
    QCOMPARE(window_->title, QStringLiteral("Yorb"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · work"));
    // Permanent: no route takes them away.
    QVERIFY(!registry.remove<core::DesktopWindowController>());
  }

  // Title and tooltip follow the signed-in user: at the start, at a sign-in, an account switch
  // and a sign-out, at once.
  void titleFollowsTheUser() {
    auth::AuthService* auth = startAuth();
    QVERIFY(auth);
    // This sign-in precedes the module start, so the first title has to come from the session
    // already there and not from a later change.
    QVERIFY(awaitTask(auth->applyAuthPayload(grant("7", "bob", " Bob ")))
                .value_or(Outcome<bool>())
                .ok());
    QVERIFY(awaitTask(startup::initDesktopModule(*app_.context, platform()))
                .value_or(Outcome<void>())
                .ok());
    // The nickname was granted as " Bob " and appears trimmed. User 8 below has an empty nickname,
    // so the username carol takes its place.
    QCOMPARE(window_->title, QStringLiteral("Yorb · Bob"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · Bob"));

    QVERIFY(
        awaitTask(auth->applyAuthPayload(grant("8", "carol", ""))).value_or(Outcome<bool>()).ok());
    QCOMPARE(window_->title, QStringLiteral("Yorb · carol"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · carol"));

    QVERIFY(awaitDone(auth->clearSession()));
    // With an AuthService present but nobody signed in, the title falls back to the profile name
    // as the tooltip does.
    QCOMPARE(window_->title, QStringLiteral("Yorb · work"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · work"));
  }

  // A whole start-up, the deferred services included, runs no process before the first frame;
  // after it only those the connector's start-up guarantee needs: whether it is installed, then
  // its start. A missing connector runs no Node.js or npm check until an install asks.
  void startRunsOnlyTheConnectorsProcesses_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("not installed") << false << QStringList{"PATH yorb-connector"};
    QTest::newRow("installed") << true
                               << QStringList{"PATH yorb-connector", "yorb-connector start"};
  }
  void startRunsOnlyTheConnectorsProcesses() {
    QFETCH(bool, installed);
    QFETCH(QStringList, expected);
    // No npm configuration of this machine takes part.
    QTemporaryDir npmHome;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", npmHome.path().toUtf8());
    // A failing QVERIFY returns from the function, and the guard still restores HOME and the
    // endpoints. Declared after npmHome, it runs before that directory is deleted.
    const auto restore = qScopeGuard([&] {
      qputenv("HOME", oldHome);
      http::resetRegionEndpoints();
    });
    // npm also takes settings from these variables, so changing HOME alone would leave a registry
    // set there in force.
    for (const char* name : {"NPM_CONFIG_REGISTRY", "npm_config_registry", "NPM_CONFIG_USERCONFIG",
                             "npm_config_userconfig"})
      qunsetenv(name);
    const quint16 closed = test::closedPort();
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/v1").arg(closed);
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {nowhere, {}});

    auto runner = std::make_shared<test::FakeProcessRunner>(*app_.clock);
    // This exit code is the one difference between the rows: 0 means the connector was found, 1
    // that it is missing.
    runner->answerExit(QStringLiteral("PATH yorb-connector"), installed ? 0 : 1);
    // The two version checks are answered although neither is expected, so a stray one shows up as
    // an extra entry in runner->calls.
    runner->answerExit(QStringLiteral("node --version"), 0, QStringLiteral("v20.11.1\n"));
    runner->answerExit(QStringLiteral("npm --version"), 0, QStringLiteral("10.2.4\n"));
    runner->answerExit(QStringLiteral("yorb-connector start"), 1, {}, QStringLiteral("scripted"));
    startup::DesktopPlatform desktop = platform();
    desktop.connector = [runner, closed] {
      connector::ConnectorSetup setup;
      setup.endpoints = connector::ConnectorEndpoints::onPorts(closed, closed);
      setup.runner = runner;
      setup.isTestRun = [] { return false; }; // supervised as in the application
      return setup;
    };
    // The platform is captured by value and the same one is used for the whole start-up, so
    // window_, tray_ and runner stay those of this test.
    app_.context->initDesktopModule = [this, desktop] {
      return startup::initDesktopModule(*app_.context, desktop);
    };

    LogCapture log;
    const auto booted = awaitTask(startup::bootstrapApp(*app_.context));
    QVERIFY(booted && booted->ok());
    QVERIFY(awaitDone(startup::runDeferredInit(*app_.context)));
    auto* connector = app_.context->registry().find<connector::ConnectorController>();
    QVERIFY(connector);
    QVERIFY(!connector->isHealthTimerActive());
    QVERIFY(runner->calls.isEmpty());

    // The timer must be active as soon as afterFirstFrame() returns. The processes follow
    // asynchronously, which is why the next check polls.
    startup::MainAppState state(*app_.context);
    state.afterFirstFrame();
    QVERIFY(connector->isHealthTimerActive());
    // The connector's start-up step ends in its start-up guarantee, which reports here.
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("[ensureReady]")) > 0, 5000);
    QCOMPARE(runner->calls, expected);
    QCOMPARE(log.count(QStringLiteral("[ensureReady]")), 1);
  }

  // Unlike a failed login-item read, a tray failure is fatal to the step, and neither the tray nor
  // the launch-at-startup controller may be registered afterwards.
  void trayFailureFailsTheStep() {
    startup::DesktopPlatform p = platform();
    // Set between platform(), which creates this state, and the step, which builds the tray from
    // it; any earlier and the flag would land on the previous state.
    tray_->failIcon = true;
    const auto done = awaitTask(startup::initDesktopModule(*app_.context, std::move(p)));
    QVERIFY(done && !done->ok());
    QVERIFY(!app_.context->registry().isRegistered<core::DesktopTray>());
    QVERIFY(!app_.context->registry().isRegistered<core::LaunchAtStartupController>());
  }
};

YORB_TEST(DesktopModuleTest)
#include "DesktopModuleTest.moc"
