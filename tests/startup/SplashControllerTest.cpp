/*
 * Runs the splash step for a signed-in and a signed-out session and checks the route it picks, the
 * base address it applies and its log lines. No login takes place: the test writes the stored
 * session itself and AuthService::init() reads it back. The controller then works on that service,
 * a chat service that is not connected and a navigation that merely records the route.
 */
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "WiredChatService.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "im/ImService.h"
#include "startup/AuthSessionWiring.h"
#include "startup/SplashController.h"
#include "store/LocalDb.h"

#include <QDateTime>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::LogCapture;

namespace {

// Each call overwrites the route, so a test sees the last destination.
struct FakeNavigation : startup::SplashNavigation {
  QString route = QStringLiteral("/");
  QString currentRoute() const override { return route; }
  void goHome() override { route = QStringLiteral("/home"); }
  void resetToLogin() override { route = QStringLiteral("/login"); }
};

} // namespace

class SplashControllerTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  test::StartupFixture app_;

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
    // Both regions lead to a closed port, and the differing paths let the base address check tell
    // them apart.
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort());
    http::setRegionEndpoints(http::AppRegion::cn, {nowhere + "/cn", {}});
    http::setRegionEndpoints(http::AppRegion::global, {nowhere + "/global", {}});
  }
  void cleanupTestCase() { http::resetRegionEndpoints(); }
  // Also runs when a row fails midway, so no user stays selected in the static database state.
  void cleanup() { awaitTask(store::LocalDb::switchUser(std::nullopt)); }

  void routesByTheSession_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("route");
    QTest::newRow("signed in, chat disconnected") << true << "/home";
    QTest::newRow("signed out") << false << "/login";
  }
  // The region's endpoint is applied either way; signed in and disconnected, the chat is asked
  // to connect before going home.
  void routesByTheSession() {
    QFETCH(bool, signedIn);
    QFETCH(QString, route);
    // Replaced before start(), so the session file of the signed-in row is not there for the
    // signed-out one.
    app_.profile = std::make_unique<QTemporaryDir>();
    app_.start();
    if (signedIn) {
      // The session is spread over two places: the token in the secret store, the user id and
      // expiry in the session file. The expiry lies 3600000 ms, one hour, ahead. Everything must
      // be written before init() loads it.
      QVERIFY(app_.secrets->write("default/access_token", "at-1001").result().ok);
      auto file = auth::ProfileLocalStore::load(app_.profile->filePath("auth_session.json"));
      file->setValue("user_id", auth::StoreValue(QStringLiteral("1001")));
      file->setValue("access_expires_at_ms",
                     auth::StoreValue(QDateTime::currentMSecsSinceEpoch() + 3600000));
    }
    auth::AuthService auth;
    yorb::startup::attachSessionServices(auth, *app_.registry);
    const auto ready = awaitTask(auth.init(app_.context->authStorage()));
    QVERIFY(ready && ready->ok());
    QCOMPARE(auth.isLoggedIn(), signedIn);
    // A different address is applied first, so the base address check below passes only if the
    // splash step sets the region's own.
    auth.applyApiBaseUrl(QStringLiteral("http://127.0.0.1:1/elsewhere"));

    im::ImService chat(test::wiredChatEnvironment());
    FakeNavigation navigation;
    LogCapture log;
    startup::SplashController splash(auth, chat, navigation);
    splash.onReady();
    // Checked without waiting: the route must be settled by the time onReady() returns.
    QCOMPARE(navigation.route, route);
    QCOMPARE(auth.httpClient().baseUrl(), http::apiBaseUrlForRegion(auth::loadAppRegion()));
    const QString user = signedIn ? QStringLiteral("1001") : QStringLiteral("-");
    // The line still says route=/, so it has to be written before the navigation changes the
    // route.
    QCOMPARE(log.count(QStringLiteral("🔐 Splash bootstrap: route=/ logged_in=%1 user_id=%2 "
                                      "im_connected=false")
                           .arg(signedIn ? "true" : "false", user)),
             1);
    QCOMPARE(log.count("🔌 Splash bootstrap triggering IM connect"), signedIn ? 1 : 0);
    QCOMPARE(log.count("🧭 Splash bootstrap navigating to home"), signedIn ? 1 : 0);
    QCOMPARE(log.count("🧭 Splash bootstrap navigating to login (region: "), signedIn ? 0 : 1);
    app_.stop();
  }
};

YORB_TEST(SplashControllerTest)
#include "SplashControllerTest.moc"
