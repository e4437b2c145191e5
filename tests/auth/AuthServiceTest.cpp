/*
 * Runs sessions through sign-in, restore, refresh, account switch, 401 and sign-out against a
 * local service. start() builds a new AuthService over the same profile file, credential store and
 * registry, so a second call stands for a restart of the program; whatever the restore is to find,
 * such as stored tokens, endpoints or a fixed clock, has to be set before it. The tests then
 * compare what the session object, the file, the credential store, the local database and the
 * recorded requests say. Region endpoints and the database's active user belong to the process, so
 * init() and cleanup() set and reset them.
 */
#include "DevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "WiredChatService.h"
#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthKeys.h"
#include "auth/AuthService.h"
#include "auth/SavedAccountStore.h"
#include "contacts/FriendService.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "settings/UserSettingsService.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QPromise>
#include <QTcpServer>
#include <QtTest/QtTest>

#include <functional>
#include <vector>

using namespace yorb::auth;
using yorb::core::MemorySecretStore;
using yorb::core::ServiceRegistry;
using yorb::http::AppRegion;
using yorb::http::HttpClient;
using yorb::http::HttpClientOptions;
using yorb::http::TokenRefreshStatus;
using yorb::store::LocalDb;
using yorb::test::awaitDone;
using yorb::test::awaitTask;
using yorb::test::DevService;
using yorb::test::LogCapture;
using Json = nlohmann::json;

// Lets a JSON value serve as a test data column, which Qt passes through QVariant.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Stands in for the app's routes: resets counts the calls, and the route moves to the login screen
// so that later questions get a consistent answer.
struct FakeNavigation : AuthNavigation {
  QString route = QStringLiteral("/home");
  int resets = 0;
  QString currentRoute() const override { return route; }
  void resetToLogin() override {
    ++resets;
    route = QString::fromLatin1(kLoginRoute);
  }
};

// A complete grant with tokens made from the user id and the suffix: payloadFor("7") gives
// "at-71", "rt-71" and the user name "u7". A different suffix gives the same user new tokens.
Json payloadFor(const QString& userId, const QString& tokenSuffix = QStringLiteral("1")) {
  return Json{{"access_token", ("at-" + userId + tokenSuffix).toStdString()},
              {"refresh_token", ("rt-" + userId + tokenSuffix).toStdString()},
              {"expires_in", 3600},
              {"user", {{"id", userId.toStdString()}, {"username", "u" + userId.toStdString()}}}};
}

// A credential store that answers late, as a keyring over D-Bus does, at a moment the test
// chooses: from a write of the given entry on, every call waits, in order, until release().
class PausingSecretStore : public MemorySecretStore {
public:
  void pauseAtWriteOf(const QString& account) { pauseAt_ = account; }
  // True from the first call that was held back, not from pauseAtWriteOf() on.
  bool paused() const { return !parked_.empty(); }
  // Stops the pausing and empties the list before the answers run, so a call made by a
  // continuation goes straight through. The held calls are answered in the order they came.
  void release() {
    pauseAt_.clear();
    for (const auto& answer : std::exchange(parked_, {}))
      answer();
  }

  QFuture<yorb::core::SecretResult> read(const QString& account) override {
    // The base class is named because a plain read() would be virtual and come back to this
    // override.
    return passOrPark(false, account, [=, this] { return MemorySecretStore::read(account); });
  }
  QFuture<yorb::core::SecretResult> write(const QString& account, const QString& secret) override {
    return passOrPark(true, account,
                      [=, this] { return MemorySecretStore::write(account, secret); });
  }
  QFuture<yorb::core::SecretResult> remove(const QString& account) override {
    return passOrPark(false, account, [=, this] { return MemorySecretStore::remove(account); });
  }

private:
  using Call = std::function<QFuture<yorb::core::SecretResult>()>;
  // Lets the call through unless it is the write waited for or something is already held. Reads
  // and removals made after that point are held as well, which keeps them from overtaking the
  // write.
  QFuture<yorb::core::SecretResult> passOrPark(bool writing, const QString& account, Call call) {
    if (parked_.empty() && !(writing && account == pauseAt_)) return call();
    // Shared because std::function needs a callable that can be copied and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<yorb::core::SecretResult>>();
    promise->start();
    parked_.push_back([promise, call] {
      // The real call is made here, at release time, so the stored value stays unchanged while the
      // write is held. result() blocks until the base store has answered.
      promise->addResult(call().result());
      promise->finish();
    });
    return promise->future();
  }

  QString pauseAt_;
  std::vector<std::function<void()>> parked_;
};

// The server is gone on return, which leaves a port number nobody is expected to listen on, so
// connections are refused.
quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

} // namespace

class AuthServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::shared_ptr<ProfileLocalStore> file_;
  // Kept across start(), as a real credential store outlives the process.
  std::unique_ptr<PausingSecretStore> secrets_;
  std::unique_ptr<ServiceRegistry> registry_;
  FakeNavigation nav_;
  // When set, the session's clock reads it on every call; start() installs that clock, so set it
  // first.
  std::optional<qint64> fakeNow_;
  // Declared last so that it is destroyed first, while the registry, the store and nav_ it works
  // with still exist.
  std::unique_ptr<AuthService> auth_;

  QString filePath() const { return profile_->filePath("auth_session.json"); }
  QByteArray fileBytes() const {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Not for use while the store is paused: the read would be held too and result() would wait
  // forever.
  std::optional<QString> secret(const QString& account) {
    return secrets_->read(account).result().value;
  }
  // Both regions get the same address, so the region a session picks makes no difference to where
  // it connects.
  void pointRegionsAt(const QString& apiBaseUrl, const QString& wsUrl = {}) {
    for (AppRegion region : {AppRegion::cn, AppRegion::global})
      yorb::http::setRegionEndpoints(region, {apiBaseUrl, wsUrl});
  }

  // Starts the service over the profile's file, as a fresh process would (what the credential
  // store refused in an earlier run is not remembered).
  [[nodiscard]] bool start() {
    // The old service goes first, so that the new one loads the file as the old one left it.
    auth_.reset();
    file_ = ProfileLocalStore::load(filePath());
    auth_ = std::make_unique<AuthService>();
    // Wired before init(), which may already restore a session. Navigation and clock are set first
    // for the same reason.
    yorb::startup::attachSessionServices(*auth_, *registry_);
    auth_->setNavigation(&nav_);
    if (fakeNow_) auth_->setClock([this] { return *fakeNow_; });
    auto storage = std::make_unique<AuthStorage>(AuthStorageBackend(file_), *secrets_, "default");
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    return ready && ready->ok();
  }

  [[nodiscard]] bool signIn(const yorb::test::DevSeedAccount& account = DevService::alice()) {
    const auto result = awaitTask(auth_->login(account.username, account.password));
    return result && result->success && auth_->isLoggedIn();
  }

  // A stored session as an earlier run left it.
  void storeSession(const QString& access, const QString& refresh, qint64 expiresAtMs) {
    // Tokens go to the credential store and the rest to the file, the same split that the service
    // uses. An empty refresh token is not written at all, and the entry stays absent.
    QVERIFY(secrets_->write("default/access_token", access).result().ok);
    if (!refresh.isEmpty()) QVERIFY(secrets_->write("default/refresh_token", refresh).result().ok);
    auto file = ProfileLocalStore::load(filePath());
    file->setValue("user_id", StoreValue(QStringLiteral("1001")));
    file->setValue("username", StoreValue(QStringLiteral("alice")));
    file->setValue("access_expires_at_ms", StoreValue(expiresAtMs));
  }

  int requestCount(const QString& path) const { return int(svc_->requests(path).size()); }

private Q_SLOTS:
  void initTestCase() {
    // The local store's folder is fixed at its first use in the process.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(LocalDb::initDatabaseFactory()));
  }

  void init() {
    yorb::i18n::setTranslationTable({});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    pointRegionsAt(svc_->baseUrl().toString(), svc_->wsUrl().toString());
    profile_ = std::make_unique<QTemporaryDir>();
    secrets_ = std::make_unique<PausingSecretStore>();
    registry_ = std::make_unique<ServiceRegistry>();
    registry_->put(yorb::test::makeWiredChatService().release());
    registry_->put(new yorb::contacts::FriendService);
    registry_->put(new yorb::agents::AgentService);
    registry_->put(new yorb::agents::AgentCategoryService);
    registry_->put(new yorb::settings::UserSettingsService);
    nav_ = FakeNavigation();
    fakeNow_.reset();
    QVERIFY(start());
  }

  void cleanup() {
    // The service goes before the registry whose services it is wired to.
    auth_.reset();
    registry_.reset();
    yorb::http::resetRegionEndpoints();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // The tokens go to the credential store and the profile to auth_session.json; a restart
  // restores the session and arms the refresh 5 minutes before the expiry.
  void signInStoresAndRestartRestores() {
    QVERIFY(signIn());
    const QString access = auth_->accessToken();
    const QString refresh = auth_->storedRefreshToken();
    QCOMPARE(secret("default/access_token"), std::optional<QString>(access));
    QCOMPARE(secret("default/refresh_token"), std::optional<QString>(refresh));
    const QByteArray bytes = fileBytes();
    // Neither token may show up anywhere in the file's raw bytes.
    QVERIFY(!bytes.contains(access.toUtf8()) && !bytes.contains(refresh.toUtf8()));
    // Loaded anew from disk, since file_ could show values that were never written out.
    const auto onDisk = ProfileLocalStore::load(filePath());
    QCOMPARE(onDisk->getString("user_id"), std::optional<QString>("1001"));
    QCOMPARE(onDisk->getString("email"), std::optional<QString>("alice@example.test"));
    QCOMPARE(onDisk->getString("app_api_endpoint"),
             std::optional<QString>(svc_->baseUrl().toString()));
    QCOMPARE(onDisk->getString("app_ws_endpoint"),
             std::optional<QString>(svc_->wsUrl().toString()));
    QCOMPARE(registry_->find<yorb::im::ImService>()->endpoint(), svc_->wsUrl().toString());
    QCOMPARE(LocalDb::activeUserId(), std::optional<QString>("1001"));
    const auto saved = awaitTask(auth_->savedAccounts()->loadAll());
    QVERIFY(saved && saved->size() == 1);
    QCOMPARE(saved->first().refreshToken, refresh);
    QCOMPARE(saved->first().apiEndpoint, svc_->baseUrl().toString());

    LogCapture log;
    QVERIFY(start());
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(auth_->currentUserId(), std::optional<QString>("1001"));
    QCOMPARE(auth_->user()->nickname, QStringLiteral("Alice"));
    QCOMPARE(auth_->accessToken(), access);
    QCOMPARE(log.count("✅ Loaded stored auth: userId=1001"), 1);
    // The restored token is still fresh, so the restart asks the service for no new one.
    QCOMPARE(requestCount("/auth/refresh"), 0);
    // With an expiry one hour ahead this is 3600000 - 300000 = 3300000 ms. The real clock moves on
    // between the two readings, hence the 5 s of tolerance.
    const qint64 due = *auth_->accessExpiresAtMs() - 300000 - QDateTime::currentMSecsSinceEpoch();
    QVERIFY(auth_->refreshTimerDelayMs());
    QVERIFY2(qAbs(*auth_->refreshTimerDelayMs() - due) < 5000,
             qPrintable(QString::number(*auth_->refreshTimerDelayMs())));
  }

  void refreshClassification_data() {
    QTest::addColumn<QByteArray>("failure"); // scripted answer of /auth/refresh; empty: none
    QTest::addColumn<int>("status");
    const int invalid = int(TokenRefreshStatus::invalidSession);
    const int temporary = int(TokenRefreshStatus::temporaryFailure);
    // Either HTTP 401 or the code 10002 makes the session invalid: 10001 does so with a 401 in the
    // next row, but counts as temporary with status 200 further down.
    QTest::newRow("200 with code 10002") << QByteArray(R"({"status":200,"code":10002})") << invalid;
    QTest::newRow("HTTP 401") << QByteArray(R"({"status":401,"code":10001})") << invalid;
    QTest::newRow("HTTP 401 without a code")
        << QByteArray(R"({"status":401,"body":"no"})") << invalid;
    QTest::newRow("HTTP 503") << QByteArray(R"({"status":503})") << temporary;
    // Code 0 alone does not make a success: the new access token "a2" is dropped because no
    // refresh token came with it.
    QTest::newRow("code 0 without refresh_token")
        << QByteArray(R"({"body":{"code":0,"data":{"access_token":"a2","expires_in":60}}})")
        << temporary;
    QTest::newRow("data not an object")
        << QByteArray(R"({"body":{"code":0,"data":"tokens"}})") << temporary;
    QTest::newRow("not JSON") << QByteArray(R"({"body":"<html>"})") << temporary;
    QTest::newRow("other code") << QByteArray(R"({"status":200,"code":10001})") << temporary;
    QTest::newRow("a real refresh") << QByteArray() << int(TokenRefreshStatus::ready);
  }
  // Only invalidSession ends a session, and none of them does it on its own; anything but a
  // complete grant keeps the old tokens.
  void refreshClassification() {
    QFETCH(QByteArray, failure);
    QFETCH(int, status);
    QVERIFY(signIn());
    const QString access = auth_->accessToken();
    const QString refresh = auth_->storedRefreshToken();
    if (!failure.isEmpty()) QVERIFY(svc_->failNext("/auth/refresh", Json::parse(failure)));

    // The argument true forces the refresh although the token just issued is still fresh.
    const auto got = awaitTask(auth_->refreshTokenIfNeeded(true));
    QVERIFY(got);
    QCOMPARE(int(*got), status);
    QVERIFY(auth_->isLoggedIn());
    const bool ready = status == int(TokenRefreshStatus::ready);
    // Both tokens change together on a success and both stay on any other status.
    QCOMPARE(auth_->accessToken() == access, !ready);
    QCOMPARE(auth_->storedRefreshToken() == refresh, !ready);
    QCOMPARE(secret("default/refresh_token"), std::optional<QString>(auth_->storedRefreshToken()));
  }

  // Two bound requests that both need a refresh share one "/auth/refresh" and go out with the
  // new token.
  void boundRequestsShareOneRefresh() {
    QVERIFY(signIn());
    auth_->updateAccessExpiry(60); // within the 5 minutes: the next requests refresh first
    // Holds the first refresh open for 300 ms so that the second request comes while it runs.
    QVERIFY(svc_->failNext("/auth/refresh", Json{{"delay_ms", 300}}));
    HttpClient client(HttpClientOptions::serviceDefaults());
    auth_->bindHttpClient(&client);
    QCOMPARE(client.baseUrl(), svc_->baseUrl().toString());

    const auto first = client.get(QStringLiteral("/users/profile"));
    const auto second = client.get(QStringLiteral("/users/profile"));
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    QVERIFY(a && a->ok() && b && b->ok());
    QCOMPARE(requestCount("/auth/refresh"), 1);
    const Json sent = svc_->requests("/users/profile");
    QCOMPARE(sent.size(), 2u);
    // accessToken() is read after the refresh, so a request sent with the old token would fail
    // here.
    for (const Json& request : sent)
      QCOMPARE(QString::fromStdString(request["headers"].value("authorization", "")),
               QStringLiteral("Bearer ") + auth_->accessToken());
  }

  // While a grant is applied, a bound request waits and then carries the new session's token.
  void boundRequestsWaitForAnAppliedGrant() {
    QVERIFY(signIn());
    // Bob's grant is fetched past the session, which still holds Alice's token until the payload
    // is applied.
    const DevService::Reply bob = svc_->request(
        "POST", "/v1/auth/login",
        Json{{"account", "bob"}, {"password", DevService::bob().password.toStdString()}});
    QVERIFY(bob.ok());
    HttpClient client(HttpClientOptions::serviceDefaults());
    auth_->bindHttpClient(&client);

    // The local store's queue holds the grant's switch of user for a while.
    const auto busy = LocalDb::runSerialized(QStringLiteral("busy"), [] { QThread::msleep(300); });
    // The grant waits behind the sleeping job, so it is still being applied when the request is
    // made; neither is awaited yet.
    const auto applying = auth_->applyAuthPayload(bob.data());
    const auto profile = client.get(QStringLiteral("/users/profile"));
    const auto reply = awaitTask(profile);
    QVERIFY(applying.isFinished());
    QVERIFY(reply && reply->ok());
    // Bob's id in the reply proves which token was sent. With Alice's it would be "1001".
    QCOMPARE(reply->response().data["data"]["id"], Json("1002"));
    QVERIFY(awaitTask(busy));
  }

  void refreshTimer_data() {
    QTest::addColumn<qint64>("expiresInMs");
    QTest::addColumn<bool>("hasRefreshToken");
    QTest::addColumn<int>("delayMs"); // -1: no timer
    // The delay is the remaining time less 300000 ms: 600000 gives 300000. With 120000 it would be
    // negative, so the least delay of 1000 applies.
    QTest::newRow("10 minutes ahead") << qint64(600000) << true << 300000;
    QTest::newRow("2 minutes ahead") << qint64(120000) << true << 1000;
    QTest::newRow("no refresh token") << qint64(600000) << false << -1;
  }
  void refreshTimer() {
    QFETCH(qint64, expiresInMs);
    QFETCH(bool, hasRefreshToken);
    QFETCH(int, delayMs);
    // A clock that stands still makes the delays exact.
    fakeNow_ = 1800000000000;
    storeSession("stored-access", hasRefreshToken ? "stored-refresh" : "", *fakeNow_ + expiresInMs);
    QVERIFY(start());
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(auth_->refreshTimerDelayMs().value_or(-1), delayMs);
  }

  // A grant without a usable lifetime lasts 7200 s.
  void grantLifetime_data() {
    QTest::addColumn<Json>("expiresIn");
    QTest::addColumn<qint64>("lifetimeS");
    // A null is sent for this row. 0 and -5 are no lifetime either and also give 7200 s, while the
    // text "90" is read as 90.
    QTest::newRow("missing") << Json() << qint64(7200);
    QTest::newRow("0") << Json(0) << qint64(7200);
    QTest::newRow("negative") << Json(-5) << qint64(7200);
    QTest::newRow("text") << Json("90") << qint64(90);
    QTest::newRow("60") << Json(60) << qint64(60);
  }
  void grantLifetime() {
    QFETCH(Json, expiresIn);
    QFETCH(qint64, lifetimeS);
    fakeNow_ = 1800000000000;
    // init() started the service on the real clock; this start brings in the fixed one.
    QVERIFY(start());
    Json payload = payloadFor("7");
    payload["expires_in"] = expiresIn;
    const auto applied = awaitTask(auth_->applyAuthPayload(payload));
    QVERIFY(applied && applied->ok() && applied->value());
    // For 60 s the expiry is 1800000000000 + 60000 = 1800000060000.
    QCOMPARE(auth_->accessExpiresAtMs(), std::optional<qint64>(*fakeNow_ + lifetimeS * 1000));
    QCOMPARE(ProfileLocalStore::load(filePath())->getAccessExpiresAtMs(),
             auth_->accessExpiresAtMs());
  }

  // The timer's refresh: a temporary failure tries again in 30 s, an invalid session signs out
  // and opens the login screen.
  void refreshTimerOutcomes() {
    QVERIFY(signIn());
    QVERIFY(svc_->failNext("/auth/refresh", Json{{"status", 503}}));
    // Calls the timer's handler directly instead of waiting for the timer.
    QVERIFY(awaitDone(auth_->onRefreshTimer()));
    QCOMPARE(auth_->refreshTimerDelayMs(), std::optional<int>(30000));
    QVERIFY(auth_->isLoggedIn());

    QVERIFY(svc_->failNext("/auth/refresh", Json{{"status", 401}}));
    QVERIFY(awaitDone(auth_->onRefreshTimer()));
    QTRY_COMPARE_WITH_TIMEOUT(nav_.resets, 1, 5000);
    QVERIFY(!auth_->isLoggedIn());
    QCOMPARE(auth_->refreshTimerDelayMs(), std::nullopt);
  }

  // An expired stored token whose refresh cannot reach the service keeps the session.
  void restoreKeepsTheSessionWithoutAConnection() {
    // Replaces the address from init(), so the refresh at start-up is refused at the connection
    // and counts as temporary.
    pointRegionsAt(QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort()));
    storeSession("stored-access", "stored-refresh", QDateTime::currentMSecsSinceEpoch() - 1000);
    LogCapture log;
    QVERIFY(start());
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(auth_->accessToken(), QStringLiteral("stored-access"));
    QCOMPARE(log.count("⚠️ Startup refresh failed temporarily, keep local session"), 1);
    // The token is past its expiry, so the delay is the least one of 1 s, not the 30 s that follow
    // a failure of the timer's own refresh.
    QCOMPARE(auth_->refreshTimerDelayMs(), std::optional<int>(1000));
    QCOMPARE(LocalDb::activeUserId(), std::optional<QString>("1001"));
  }

  // A stored session the service no longer renews ends at start-up, without the notice and
  // without a request to sign out; the start-up then shows "/login".
  void restoreEndsAnInvalidSession() {
    // The service never issued this refresh token, so the start-up refresh is refused.
    storeSession("stored-access", "unknown-refresh", QDateTime::currentMSecsSinceEpoch() - 1000);
    LogCapture log;
    QVERIFY(start());
    QVERIFY(!auth_->isLoggedIn());
    QCOMPARE(log.count("⚠️ Startup refresh found invalid session, clearing"), 1);
    QCOMPARE(log.count("keep local session"), 0);
    QCOMPARE(requestCount("/auth/logout"), 0);
    QCOMPARE(secret("default/access_token"), std::nullopt);
    QCOMPARE(LocalDb::activeUserId(), std::nullopt);
  }

  void refusedPayloadChangesNothing_data() {
    QTest::addColumn<Json>("payload");
    // Each payload is a complete grant for user 2 with one thing wrong, so the refusal can have
    // just one cause.
    Json noAccess = payloadFor("2");
    noAccess.erase("access_token");
    Json noRefresh = payloadFor("2");
    noRefresh["refresh_token"] = "";
    Json noUser = payloadFor("2");
    noUser["user"]["id"] = "  ";
    Json badId = payloadFor("2");
    badId["user"]["id"] = "../2";
    Json badAvatar = payloadFor("2");
    badAvatar["user"]["avatar_url"] = Json::array();
    QTest::newRow("no access token") << noAccess;
    QTest::newRow("empty refresh token") << noRefresh;
    QTest::newRow("blank user id") << noUser;
    QTest::newRow("user id not a plain name") << badId;
    QTest::newRow("malformed user") << badAvatar;
  }
  void refusedPayloadChangesNothing() {
    QFETCH(Json, payload);
    QVERIFY(signIn());
    const QString access = auth_->accessToken();
    QSignalSpy resets(registry_->find<yorb::contacts::FriendService>(),
                      &yorb::contacts::FriendService::stateReset);
    const auto applied = awaitTask(auth_->applyAuthPayload(payload));
    // A refusal is a finished call with the value false, not an error.
    QVERIFY(applied && applied->ok());
    QVERIFY(!applied->value());
    QCOMPARE(auth_->accessToken(), access);
    QCOMPARE(auth_->currentUserId(), std::optional<QString>("1001"));
    QCOMPARE(resets.count(), 0);
    QVERIFY(auth_->waitForAuthOperation().isFinished()); // the lock was released
  }

  // The same user signing in again keeps the chat state; another user resets the services.
  void anotherUserResetsTheServices() {
    QVERIFY(signIn());
    QSignalSpy resets(registry_->find<yorb::contacts::FriendService>(),
                      &yorb::contacts::FriendService::stateReset);
    // The suffix "b" gives new tokens, such as "at-1001b", but the id stays the same; it takes
    // another id to reset the services.
    QVERIFY(awaitTask(auth_->applyAuthPayload(payloadFor("1001", "b")))->value());
    QCOMPARE(resets.count(), 0);
    QVERIFY(awaitTask(auth_->applyAuthPayload(payloadFor("2002")))->value());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(LocalDb::activeUserId(), std::optional<QString>("2002"));
  }

  void payloadEndpoints_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("ws");
    QTest::addColumn<QString>("storedWs"); // what app_ws_endpoint holds afterwards
    QTest::newRow("region and socket")
        << QStringLiteral("global") << QStringLiteral(" wss://new/ws ")
        << QStringLiteral("wss://new/ws");
    QTest::newRow("region, no socket")
        << QStringLiteral("cn") << QString() << QStringLiteral("wss://old/ws");
    QTest::newRow("no region") << QStringLiteral(" ") << QStringLiteral("wss://new/ws")
                               << QStringLiteral("wss://old/ws");
  }
  // A payload naming a region stores the endpoints: its socket URL, else the stored one.
  void payloadEndpoints() {
    QFETCH(QString, region);
    QFETCH(QString, ws);
    QFETCH(QString, storedWs);
    // Old values to tell a stored endpoint from an untouched one. file_ is the object the running
    // service writes to, so no restart is needed.
    file_->setValue("app_ws_endpoint", StoreValue(QStringLiteral("wss://old/ws")));
    file_->setValue("app_api_endpoint", StoreValue(QStringLiteral("https://old/v1")));
    Json payload = payloadFor("3");
    payload["region"] = region.toStdString();
    payload["ws_endpoint"] = ws.toStdString();
    QVERIFY(awaitTask(auth_->applyAuthPayload(payload))->value());
    QCOMPARE(file_->getString("app_ws_endpoint"), std::optional<QString>(storedWs));
    // A region of blanks counts as none, and then neither endpoint is touched and the chat service
    // gets no address.
    const bool stored = !region.trimmed().isEmpty();
    QCOMPARE(file_->getString("app_api_endpoint"),
             std::optional<QString>(stored ? svc_->baseUrl().toString() : "https://old/v1"));
    QCOMPARE(registry_->find<yorb::im::ImService>()->endpoint(), stored ? storedWs : QString());
  }

  void unauthorized_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("resets");
    QTest::newRow("from home") << QStringLiteral("/home") << 1;
    QTest::newRow("already on login") << QStringLiteral("/login") << 0;
  }
  // A 401 of an older token is ignored; two 401s of the current one sign out once.
  void unauthorized() {
    QFETCH(QString, route);
    QFETCH(int, resets);
    QVERIFY(signIn());
    const QString old = auth_->accessToken();
    // Renews the token so that old is really out of date.
    QCOMPARE(*awaitTask(auth_->refreshTokenIfNeeded(true)), TokenRefreshStatus::ready);
    nav_.route = route;
    LogCapture log;
    auth_->handleUnauthorized(old + QStringLiteral(" "));
    QCOMPARE(log.count("⚠️ Ignore stale 401 response from an old token."), 1);
    QVERIFY(auth_->isLoggedIn());

    // Made back to back, without waiting, so the second call reaches a session whose sign-out has
    // only just been asked for.
    auth_->handleUnauthorized(auth_->accessToken());
    auth_->handleUnauthorized();
    QTRY_COMPARE_WITH_TIMEOUT(log.count("✅ Logged out"), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(nav_.resets, resets, 5000);
    // Gives a second sign-out time to show up before the counts are compared again.
    QTest::qWait(50);
    QCOMPARE(log.count("✅ Logged out"), 1);
    QCOMPARE(nav_.resets, resets);
    QVERIFY(!auth_->isLoggedIn());
    QCOMPARE(requestCount("/auth/logout"), 0);
  }

  // Sign-out blanks the saved account's tokens (the record stays), clears the session and the
  // endpoints (not the region), resets the services and leaves the local store without a user.
  void logoutClearsTheSession() {
    QVERIFY(signIn());
    file_->setValue("app_region", StoreValue(QStringLiteral("cn")));
    // Kept now, because the sign-out clears it and the notice must still have carried it.
    const QString token = auth_->accessToken();
    QSignalSpy friends(registry_->find<yorb::contacts::FriendService>(),
                       &yorb::contacts::FriendService::stateReset);
    QSignalSpy settings(registry_->find<yorb::settings::UserSettingsService>(),
                        &yorb::settings::UserSettingsService::stateReset);
    QVERIFY(awaitDone(auth_->logout(true)));

    const Json notices = svc_->requests("/auth/logout");
    QCOMPARE(notices.size(), 1u);
    QCOMPARE(QString::fromStdString(notices[0]["headers"].value("authorization", "")),
             QStringLiteral("Bearer ") + token);
    QVERIFY(!auth_->isLoggedIn() && auth_->accessToken().isEmpty() && !auth_->user());
    const auto onDisk = ProfileLocalStore::load(filePath());
    for (const char* key : kSessionKeys)
      QVERIFY2(!onDisk->containsKey(key), key);
    QVERIFY(!onDisk->containsKey("app_api_endpoint") && !onDisk->containsKey("app_ws_endpoint"));
    QCOMPARE(onDisk->getString("app_region"), std::optional<QString>("cn"));
    QCOMPARE(secret("default/access_token"), std::nullopt);
    // The saved account has its own refresh token entry, named by profile, user id and key, apart
    // from the session's entry.
    QCOMPARE(secret(SavedAccountStore::secretAccount("default", "1001", kRefreshTokenKey)),
             std::nullopt);
    const auto saved = awaitTask(auth_->savedAccounts()->loadAll());
    QVERIFY(saved && saved->size() == 1);
    QCOMPARE(saved->first().userId, QStringLiteral("1001"));
    QVERIFY(saved->first().refreshToken.isEmpty());
    QCOMPARE(friends.count(), 1);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(LocalDb::activeUserId(), std::nullopt);
    QCOMPARE(auth_->refreshTimerDelayMs(), std::nullopt);
  }

  // A failing step does not stop the ones after it.
  void logoutRunsEveryStep() {
    QVERIFY(signIn());
    // The step that blanks the saved account's tokens cannot read this list and fails; the rest
    // must still run. The text is left as it was rather than overwritten.
    file_->setValue(kSavedAccountsKey, StoreValue(QStringLiteral("{broken")));
    LogCapture log;
    QVERIFY(awaitDone(auth_->logout(false)));
    QCOMPARE(log.count("Logout error: "), 1);
    QCOMPARE(log.count("✅ Logged out"), 1);
    QVERIFY(!auth_->isLoggedIn());
    QVERIFY(!ProfileLocalStore::load(filePath())->containsKey("user_id"));
    QCOMPARE(LocalDb::activeUserId(), std::nullopt);
    QCOMPARE(file_->getString(kSavedAccountsKey), std::optional<QString>("{broken"));
  }

  // A refresh that was running when the session ended leaves nothing behind.
  void refreshRunningAtSignOutIsDropped() {
    QVERIFY(signIn());
    QVERIFY(svc_->failNext("/auth/refresh", Json{{"delay_ms", 300}}));
    const auto refreshing = auth_->refreshTokenIfNeeded(true);
    // The sign-out is run while the delayed answer is still out; when the new tokens arrive their
    // session is gone, so the result is temporaryFailure and nothing is stored.
    QVERIFY(awaitDone(auth_->logout(false)));
    QCOMPARE(*awaitTask(refreshing), TokenRefreshStatus::temporaryFailure);
    QVERIFY(!auth_->isLoggedIn() && auth_->accessToken().isEmpty());
    QCOMPARE(secret("default/access_token"), std::nullopt);
    QVERIFY(!ProfileLocalStore::load(filePath())->containsKey("access_expires_at_ms"));
  }

  void sessionEndsWhileAGrantWritesItsTokens_data() {
    QTest::addColumn<bool>("switching"); // to Bob's saved account, else signing in as Bob
    QTest::newRow("sign-in") << false;
    QTest::newRow("account switch") << true;
  }
  // Alice's session ends on a 401 while Bob's access token is being written: the grant fails
  // and leaves the session to the sign-out, no user signed in, no token of Alice's under Bob.
  void sessionEndsWhileAGrantWritesItsTokens() {
    QFETCH(bool, switching);
    // Signing Bob in first gives him a saved account to switch to; Alice follows and is the one in
    // force. In the other row he has no record.
    if (switching) QVERIFY(signIn(DevService::bob()));
    QVERIFY(signIn());
    const QString aliceToken = auth_->accessToken();
    const auto bobSaved = awaitTask(auth_->savedAccounts()->find(QStringLiteral("1002")));
    QVERIFY(bobSaved);

    // Set after Alice is signed in, as her own sign-in writes this entry too.
    secrets_->pauseAtWriteOf(QStringLiteral("default/access_token"));
    const yorb::test::DevSeedAccount bob = DevService::bob();
    // Both are declared here because the one that is started has to live on until it is awaited
    // below.
    yorb::core::Task<AccountSwitchOutcome> switched;
    yorb::core::Task<AuthService::ApiResult> signedIn;
    if (switching)
      switched = auth_->switchToSavedAccount(bob.id);
    else
      signedIn = auth_->login(bob.username, bob.password);
    // From here on Bob's grant is stuck halfway: its access token is not stored yet.
    QTRY_VERIFY_WITH_TIMEOUT(secrets_->paused(), 5000);
    // The sign-out has to be asked for before release(), or the grant could finish first and leave
    // nothing to interrupt.
    auth_->handleUnauthorized(aliceToken);
    secrets_->release();

    if (switching) {
      QCOMPARE(awaitTask(switched), std::optional(AccountSwitchOutcome::failed));
    } else {
      const auto result = awaitTask(signedIn);
      QVERIFY(result && !result->success);
    }
    QTRY_COMPARE_WITH_TIMEOUT(nav_.resets, 1, 5000); // the sign-out ran to its end
    QVERIFY(!auth_->isLoggedIn() && !auth_->user() && auth_->accessToken().isEmpty());
    QCOMPARE(LocalDb::activeUserId(), std::nullopt);
    QCOMPARE(secret("default/access_token"), std::nullopt);
    QCOMPARE(secret("default/refresh_token"), std::nullopt);
    const auto bobAfter = awaitTask(auth_->savedAccounts()->find(QStringLiteral("1002")));
    QVERIFY(bobAfter);
    // Bob has a record only if he signed in earlier; a failed sign-in must not create one.
    QCOMPARE(bool(*bobAfter), switching);
    if (switching) {
      // Had the interrupted switch saved the tokens in force under Bob, his record would no longer
      // match.
      QCOMPARE((*bobAfter)->accessToken, (*bobSaved)->accessToken);
      QCOMPARE((*bobAfter)->refreshToken, (*bobSaved)->refreshToken);
    }
    QVERIFY(auth_->waitForAuthOperation().isFinished());
  }

  void loginReusesTheActiveSession() {
    QVERIFY(signIn());
    // The name is Alice's e-mail with other case and blanks around. It matches the session in
    // force, so the wrong password is never sent and the request count stays at 1.
    const auto again = awaitTask(auth_->login(QStringLiteral(" ALICE@Example.TEST "), "wrong"));
    QVERIFY(again && again->success);
    QCOMPARE(again->httpStatus, 200);
    QCOMPARE(requestCount("/auth/login"), 1);
  }

  void qrExchange() {
    // A blank poll token is refused on the spot with 400 and 10003; those numbers do not come from
    // the service, which gets no request.
    const auto blank =
        awaitTask(auth_->exchangeQrLogin(QStringLiteral("sid"), QStringLiteral(" ")));
    QVERIFY(blank && !blank->success);
    QCOMPARE(blank->code, 10003);
    QCOMPARE(blank->httpStatus, 400);
    QCOMPARE(blank->message, QStringLiteral("login_qr_exchange_failed"));
    QCOMPARE(requestCount("/auth/qr/exchange"), 0);

    const DevService::Reply created = svc_->request("POST", "/v1/auth/qr/create");
    QVERIFY(created.ok());
    const QString session = QString::fromStdString(created.data()["qr_session_id"]);
    const QString poll = QString::fromStdString(created.data()["poll_token"]);
    // Plays the part of the device that approves the code, here as Bob.
    QVERIFY(svc_->request("POST", "/_control/qr/confirm",
                          Json{{"qr_session_id", session.toStdString()}, {"user_id", "1002"}})
                .ok());
    const auto signedIn = awaitTask(auth_->exchangeQrLogin(session, poll));
    QVERIFY(signedIn && signedIn->success);
    QCOMPARE(auth_->currentUserId(), std::optional<QString>("1002"));
    const Json sent = svc_->requests("/auth/qr/exchange");
    QCOMPARE(sent.size(), 1u);
  }

  // The runner gives up after its limit; neither the error nor any log line carries the body.
  void authRequestTimesOut() {
    auth_->setAuthRequestLimitMs(200);
    // The answer comes after 3000 ms, far beyond the 200 ms limit, so the runner's time-out
    // decides and httpStatus is 0.
    QVERIFY(svc_->failNext("/auth/login", Json{{"delay_ms", 3000}}));
    LogCapture log;
    const auto result =
        awaitTask(auth_->login(QStringLiteral("alice"), QStringLiteral("s3cret-pw")));
    QVERIFY(result && !result->success);
    QCOMPARE(result->message, QStringLiteral("auth_error_timeout"));
    QCOMPARE(result->code, 50001);
    QCOMPARE(result->httpStatus, 0);
    QVERIFY(!log.all().join('\n').contains("s3cret-pw"));
    // Shows that the login was logged at all, so that the search for the password above has lines
    // to look through; "alice" is masked as "a***e".
    QVERIFY(log.count("a***e") >= 2);
  }

  // An id the local store cannot use as a file name is refused with its own message.
  void serviceUserIdMustBeAPlainName() {
    // This service is seeded with one account whose id contains a path. It has another address, so
    // the regions are pointed at it and the session is started again.
    svc_ = std::make_unique<DevService>(
        QByteArray(R"({"accounts":[{"id":"../evil","username":"eve","password":"pw"}]})"));
    QVERIFY(svc_->isRunning());
    pointRegionsAt(svc_->baseUrl().toString());
    QVERIFY(start());
    const auto result = awaitTask(auth_->login(QStringLiteral("eve"), QStringLiteral("pw")));
    QVERIFY(result && !result->success);
    QCOMPARE(result->message, QStringLiteral("auth_error_invalid_user_id"));
    QVERIFY(!auth_->isLoggedIn());
    QCOMPARE(secret("default/access_token"), std::nullopt);
    QCOMPARE(LocalDb::activeUserId(), std::nullopt);
  }

  void loadCurrentProfile() {
    QVERIFY(signIn());
    const auto profile = awaitTask(auth_->loadCurrentProfile());
    QVERIFY(profile && profile->success);
    QCOMPARE(profile->data->email, QStringLiteral("alice@example.test"));

    // The service no longer takes the token while it still looks fresh here.
    QVERIFY(svc_->expireTokens() > 0);
    const auto refused = awaitTask(auth_->loadCurrentProfile());
    QVERIFY(refused && !refused->success);
    QCOMPARE(refused->httpStatus, 401);
    // The sign-out follows the refused reply in its own time, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!auth_->isLoggedIn(), 5000);
  }
};

YORB_TEST(AuthServiceTest)
#include "AuthServiceTest.moc"
