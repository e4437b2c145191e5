#include "AuthTestBench.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/AccountSwitchController.h"
#include "auth/AuthKeys.h"
#include "auth/SavedAccountStore.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"

#include <QDateTime>
#include <QTcpServer>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using Json = nlohmann::json;
using test::awaitTask;
using test::DevService;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

core::RouteDefinition named(const char* name) {
  core::RouteDefinition d;
  d.name = QString::fromLatin1(name);
  return d;
}

} // namespace

// Switching between the saved accounts of a profile, in the session and through the switcher's
// controller, against the local service stand-in.
class AccountSwitchTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<test::AuthTestBench> bench_;
  std::unique_ptr<core::Router> router_;

  AuthService& auth() const { return bench_->authService(); }
  std::optional<SavedAccount> record(const QString& id) const {
    return awaitTask(auth().savedAccounts()->find(id)).value_or(std::nullopt);
  }
  std::optional<QString> stored(const char* key) const {
    return auth().storage()->backend().getString(QString::fromLatin1(key));
  }
  // Bob signed in first, then Alice: both are saved, Alice is signed in.
  [[nodiscard]] bool twoAccounts() {
    return bench_->signIn(DevService::bob()) && bench_->signIn(DevService::alice());
  }
  QString route() const { return router_->currentRouteName(); }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    i18n::setTranslationTable({});
    bench_ = std::make_unique<test::AuthTestBench>();
    QVERIFY2(bench_->start(), qPrintable(bench_->service->errorString()));
    router_ = std::make_unique<core::Router>(
        bench_->registry,
        QList<core::RouteDefinition>{named("/login"), named("/home"), named("/settings/accounts")});
    core::Router::setRoot(router_.get());
    router_->toNamed(QStringLiteral("/home"));
    router_->toNamed(QStringLiteral("/settings/accounts"));
  }
  void cleanup() {
    router_.reset();
    bench_.reset();
  }

  // Both accounts keep their tokens; the switch refreshes the target's, and switching to the
  // account in force makes no request.
  void switchesBetweenSavedAccounts() {
    QVERIFY(twoAccounts());
    const int refreshes = bench_->requestCount("/auth/refresh");
    const auto outcome = awaitTask(auth().switchToSavedAccount(QStringLiteral(" 1002 ")));
    QCOMPARE(outcome, std::optional(AccountSwitchOutcome::success));
    QCOMPARE(auth().currentUserId(), std::optional<QString>("1002"));
    QCOMPARE(store::LocalDb::activeUserId(), std::optional<QString>("1002"));
    QCOMPARE(bench_->requestCount("/auth/refresh"), refreshes + 1);
    QCOMPARE(record("1002")->refreshToken, auth().storedRefreshToken());
    QVERIFY(!record("1001")->refreshToken.isEmpty());
    const auto profile = awaitTask(auth().loadCurrentProfile());
    QVERIFY(profile && profile->success);
    QCOMPARE(profile->data->id, QStringLiteral("1002"));

    const int requests = int(bench_->service->requests().size());
    QCOMPARE(awaitTask(auth().switchToSavedAccount(QStringLiteral("1002"))),
             std::optional(AccountSwitchOutcome::success));
    QCOMPARE(int(bench_->service->requests().size()), requests);
    QCOMPARE(awaitTask(auth().switchToSavedAccount(QStringLiteral("1001"))),
             std::optional(AccountSwitchOutcome::success));
    QCOMPARE(auth().currentUserId(), std::optional<QString>("1001"));
    QCOMPARE(awaitTask(auth().switchToSavedAccount(QStringLiteral("9999"))),
             std::optional(AccountSwitchOutcome::needLogin));
    QCOMPARE(awaitTask(auth().switchToSavedAccount(QStringLiteral("  "))),
             std::optional(AccountSwitchOutcome::failed));
    QCOMPARE(auth().currentUserId(), std::optional<QString>("1001"));
  }

  // A record whose access token expired an hour ago is applied with a lifetime of 1 s and then
  // refreshed at once; only a refused refresh ends it.
  void expiredAccessToken_data() {
    QTest::addColumn<Json>("refresh"); // the stand-in's answer to the refresh; null: a real one
    QTest::addColumn<int>("outcome");
    QTest::newRow("refreshed") << Json() << int(AccountSwitchOutcome::success);
    QTest::newRow("temporary failure")
        << Json{{"status", 503}} << int(AccountSwitchOutcome::success);
    QTest::newRow("refused") << Json{{"status", 401}, {"code", 10002}}
                             << int(AccountSwitchOutcome::needLogin);
  }
  void expiredAccessToken() {
    QFETCH(Json, refresh);
    QFETCH(int, outcome);
    QVERIFY(twoAccounts());
    SavedAccount bob = *record("1002");
    bob.accessExpiresAtMs = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    QVERIFY(awaitTask(auth().savedAccounts()->upsert(bob))->ok());
    if (!refresh.is_null()) QVERIFY(bench_->service->failNext("/auth/refresh", refresh));
    const int refreshes = bench_->requestCount("/auth/refresh");

    const auto got = awaitTask(auth().switchToSavedAccount(QStringLiteral("1002")));
    QCOMPARE(int(got.value_or(AccountSwitchOutcome::failed)), outcome);
    QCOMPARE(bench_->requestCount("/auth/refresh"), refreshes + 1);
    if (outcome == int(AccountSwitchOutcome::needLogin)) {
      QVERIFY(!auth().isLoggedIn());
      QVERIFY(record("1002")->refreshToken.isEmpty());
      QVERIFY(!record("1001")->refreshToken.isEmpty());
      return;
    }
    QCOMPARE(auth().currentUserId(), std::optional<QString>("1002"));
    if (!refresh.is_null()) {
      // The applied tokens stay, with the one second they were given.
      QCOMPARE(auth().accessToken(), bob.accessToken);
      const qint64 left = *auth().accessExpiresAtMs() - QDateTime::currentMSecsSinceEpoch();
      QVERIFY2(left > 0 && left <= 1000, qPrintable(QString::number(left)));
    }
  }

  // A switch refused after the target's region and endpoints were applied puts back those of
  // the account in force: its token never goes to the other account's service.
  void refusedSwitchKeepsTheRegionInForce() {
    QVERIFY(bench_->signIn(DevService::alice()));
    const QString base = auth().httpClient().baseUrl();
    const std::optional<QString> region = stored(kAppRegionKey);
    const std::optional<QString> api = stored(kAppApiEndpointKey);
    const std::optional<QString> ws = stored(kAppWsEndpointKey);
    const QString chat = bench_->registry.find<im::ImService>()->endpoint();
    const QString token = auth().accessToken();
    const QString elsewhere = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    SavedAccount other;
    other.userId = QStringLiteral("not.a.plain.name"); // the session refuses such an id
    other.username = QStringLiteral("other");
    other.accessToken = QStringLiteral("at-other");
    other.refreshToken = QStringLiteral("rt-other");
    other.accessExpiresAtMs = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    other.region = region == std::optional<QString>("global") ? "cn" : "global";
    other.apiEndpoint = "http://" + elsewhere + "/v1";
    other.wsEndpoint = "ws://" + elsewhere + "/ws";
    QVERIFY(awaitTask(auth().savedAccounts()->upsert(other))->ok());

    QCOMPARE(awaitTask(auth().switchToSavedAccount(other.userId)),
             std::optional(AccountSwitchOutcome::failed));
    QCOMPARE(auth().currentUserId(), std::optional<QString>("1001"));
    QCOMPARE(auth().accessToken(), token);
    QCOMPARE(auth().httpClient().baseUrl(), base);
    QCOMPARE(stored(kAppRegionKey), region);
    QCOMPARE(stored(kAppApiEndpointKey), api);
    QCOMPARE(stored(kAppWsEndpointKey), ws);
    QCOMPARE(bench_->registry.find<im::ImService>()->endpoint(), chat);
    QVERIFY(auth().refreshTimerDelayMs());
    const auto profile = awaitTask(auth().loadCurrentProfile());
    QVERIFY(profile && profile->success);
    QVERIFY(!auth().isSwitchingAccount());
  }

  // The switcher: a good record leads home; one whose refresh is refused asks to sign in again
  // and opens the login screen on top of the page.
  void controllerSwitch_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("switched") << false;
    QTest::newRow("refresh refused") << true;
  }
  void controllerSwitch() {
    QFETCH(bool, refused);
    QVERIFY(twoAccounts());
    test::ToastCapture toasts;
    AccountSwitchController controller(bench_->registry);
    QTRY_VERIFY_WITH_TIMEOUT(controller.loaded(), 5000);
    QCOMPARE(controller.accounts().size(), 2);
    const SavedAccount bob = *record("1002");
    QVERIFY(!controller.isCurrent(bob) && controller.isCurrent(*record("1001")));
    if (refused)
      QVERIFY(bench_->service->failNext("/auth/refresh", Json{{"status", 401}, {"code", 10002}}));

    controller.switchTo(bob);
    QVERIFY(controller.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.busy(), 5000);
    if (!refused) {
      QCOMPARE(route(), QStringLiteral("/home"));
      QCOMPARE(router_->depth(), 1);
      QCOMPARE(auth().currentUserId(), std::optional<QString>("1002"));
      QCOMPARE(toasts.size(), 0);
      return;
    }
    QCOMPARE(route(), QStringLiteral("/login"));
    QCOMPARE(router_->depth(), 3);
    QVERIFY(!auth().isLoggedIn());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("account_switch_need_relogin"));
    QVERIFY(controller.isExpired(controller.accounts().at(0)) ||
            controller.isExpired(controller.accounts().at(1)));
  }

  // Tapping an expired account suspends the session (its record keeps its tokens) and opens the
  // login screen; once that closes, the list is read again.
  void expiredAccountOpensLogin() {
    QVERIFY(bench_->signIn(DevService::bob()));
    QVERIFY(test::awaitDone(auth().logout(false))); // Bob's record keeps no tokens
    QVERIFY(bench_->signIn(DevService::alice()));
    test::ToastCapture toasts;
    AccountSwitchController controller(bench_->registry);
    QTRY_VERIFY_WITH_TIMEOUT(controller.loaded(), 5000);
    const SavedAccount bob = *record("1002");
    QVERIFY(AccountSwitchController::isExpired(bob));

    controller.switchTo(bob);
    QTRY_COMPARE_WITH_TIMEOUT(route(), QStringLiteral("/login"), 5000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("account_switch_need_relogin"));
    QVERIFY(!auth().isLoggedIn());
    QVERIFY(!record("1001")->refreshToken.isEmpty());
    QCOMPARE(bench_->requestCount("/auth/logout"), 0);
    QVERIFY(!controller.busy());

    QVERIFY(bench_->signIn(DevService::carol()));
    QCOMPARE(controller.accounts().size(), 2);
    QVERIFY(router_->pop());
    QTRY_COMPARE_WITH_TIMEOUT(controller.accounts().size(), 3, 5000);
    QCOMPARE(route(), QStringLiteral("/settings/accounts"));
  }

  // Removing another account only reads the list again; removing the current one tells the
  // service, signs out and opens the login screen.
  void removingAccounts() {
    QVERIFY(twoAccounts());
    AccountSwitchController controller(bench_->registry);
    QTRY_VERIFY_WITH_TIMEOUT(controller.loaded(), 5000);
    QVERIFY(test::awaitDone(controller.removeAccount(*record("1002"))));
    QCOMPARE(controller.accounts().size(), 1);
    QCOMPARE(record("1002"), std::nullopt);
    QVERIFY(auth().isLoggedIn());
    QCOMPARE(route(), QStringLiteral("/settings/accounts"));
    QCOMPARE(bench_->requestCount("/auth/logout"), 0);

    QVERIFY(test::awaitDone(controller.removeAccount(*record("1001"))));
    QCOMPARE(record("1001"), std::nullopt);
    QVERIFY(!auth().isLoggedIn());
    QCOMPARE(bench_->requestCount("/auth/logout"), 1);
    QCOMPARE(route(), QStringLiteral("/login"));
    QCOMPARE(router_->depth(), 1);
    QVERIFY(!controller.busy());
  }

  // Back: the page closes while someone is signed in; with nobody, the login screen replaces
  // everything.
  void back() {
    QVERIFY(bench_->signIn(DevService::alice()));
    AccountSwitchController controller(bench_->registry);
    controller.back();
    QCOMPARE(route(), QStringLiteral("/home"));
    router_->toNamed(QStringLiteral("/settings/accounts"));
    QVERIFY(test::awaitDone(auth().suspendForAccountAdd()));
    QVERIFY(!record("1001")->refreshToken.isEmpty());
    controller.back();
    QCOMPARE(route(), QStringLiteral("/login"));
    QCOMPARE(router_->depth(), 1);
  }
};

YORB_TEST(AccountSwitchTest)
#include "AccountSwitchTest.moc"
