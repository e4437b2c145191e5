#include "FakeDesktopHosts.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "connector/local/ConnectorController.h"
#include "core/desktop/DesktopTray.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/desktop/LaunchAtStartupController.h"
#include "startup/AuthSessionWiring.h"
#include "startup/DesktopModule.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using core::Outcome;
using test::awaitDone;
using test::awaitTask;
using test::LogCapture;
using Json = nlohmann::json;

namespace {

class FailingLoginItem : public core::LoginItemLayer {
public:
  void setup(const QString&, const QString&) override {}
  core::Task<Outcome<bool>> isEnabled() override {
    co_return Outcome<bool>::failure(QStringLiteral("no login items here"));
  }
  core::Task<Outcome<void>> setEnabled(bool) override { co_return Outcome<void>::success(); }
};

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
  std::shared_ptr<test::FakeWindowState> window_;
  std::shared_ptr<test::FakeTrayState> tray_;

  startup::DesktopPlatform platform() {
    startup::DesktopPlatform p;
    window_ = std::make_shared<test::FakeWindowState>();
    tray_ = std::make_shared<test::FakeTrayState>();
    p.window = [state = window_] { return std::make_unique<test::FakeWindowHost>(state); };
    p.tray = [state = tray_] { return std::make_unique<test::FakeTrayHost>(state); };
    p.loginItem = [] { return std::make_unique<FailingLoginItem>(); };
    const QString prefs = home_.filePath(QStringLiteral("app.ini"));
    p.preferences = [prefs] { return core::Preferences::openFile(prefs); };
    p.profileName = [] { return QStringLiteral("work"); };
    return p;
  }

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
  void init() { app_.start(); }
  void cleanup() { app_.stop(); }

  // The step brings up window and tray, registers the four desktop objects, and its login-item
  // read failing leaves the switch off without failing the step.
  void bringsUpTheDesktop() {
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
    QVERIFY(awaitTask(auth->applyAuthPayload(grant("7", "bob", " Bob ")))
                .value_or(Outcome<bool>())
                .ok());
    QVERIFY(awaitTask(startup::initDesktopModule(*app_.context, platform()))
                .value_or(Outcome<void>())
                .ok());
    QCOMPARE(window_->title, QStringLiteral("Yorb · Bob"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · Bob"));

    QVERIFY(
        awaitTask(auth->applyAuthPayload(grant("8", "carol", ""))).value_or(Outcome<bool>()).ok());
    QCOMPARE(window_->title, QStringLiteral("Yorb · carol"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · carol"));

    QVERIFY(awaitDone(auth->clearSession()));
    QCOMPARE(window_->title, QStringLiteral("Yorb · work"));
    QCOMPARE(tray_->toolTip, QStringLiteral("Yorb · work"));
  }

  void trayFailureFailsTheStep() {
    startup::DesktopPlatform p = platform();
    tray_->failIcon = true;
    const auto done = awaitTask(startup::initDesktopModule(*app_.context, std::move(p)));
    QVERIFY(done && !done->ok());
    QVERIFY(!app_.context->registry().isRegistered<core::DesktopTray>());
    QVERIFY(!app_.context->registry().isRegistered<core::LaunchAtStartupController>());
  }
};

YORB_TEST(DesktopModuleTest)
#include "DesktopModuleTest.moc"
