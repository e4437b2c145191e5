#include "TestRegistry.h"

#include "TestAwait.h"
#include "ScriptedHttpServer.h"

#include "core/async/Awaiters.h"
#include "core/async/SingleFlight.h"
#include "core/http/AuthInterceptor.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"
#include "core/i18n/AppLocale.h"

#include <QtTest/QtTest>

using namespace yorb::http;
using yorb::core::Task;
using yorb::http::TokenRefreshStatus;
using yorb::test::finish;
using yorb::test::ReceivedRequest;
using yorb::test::ScriptedHttpServer;
using yorb::test::ScriptedReply;

namespace {

const QString kOld = QStringLiteral("old-token");
const QString kNew = QStringLiteral("new-token");

// The authentication service as the interceptor sees it: one refresh at a time shared by its
// callers, an auth-operation lock the test takes and releases, and a record of every call.
class FakeAuthGate : public QObject, public AuthGate {
  Q_OBJECT
public:
  QString token = kOld;
  QString refreshedToken = kNew;
  TokenRefreshStatus outcome = TokenRefreshStatus::ready;
  bool holdRefresh = false; // a refresh ends only on releaseRefresh()
  bool fresh = true;
  int ensureCalls = 0;
  int refreshCalls = 0;
  int refreshRuns = 0;
  QStringList unauthorized;

  void takeLock() { lock_ = until(&FakeAuthGate::lockReleased); }
  void releaseLock() { Q_EMIT lockReleased(); }
  void releaseRefresh() { Q_EMIT refreshReleased(); }

  Task<void> waitForAuthOperation() override {
    if (lock_.isValid() && !lock_.isFinished()) co_await lock_;
  }
  Task<bool> ensureFreshToken() override {
    ++ensureCalls;
    co_return fresh;
  }
  Task<TokenRefreshStatus> refreshTokenIfNeeded(bool force) override {
    ++refreshCalls;
    if (!force || token.isEmpty()) co_return TokenRefreshStatus::invalidSession;
    // A named task: GCC 12 destroys a lambda built inside a co_await expression twice.
    Task<TokenRefreshStatus> shared = flight_.run([this]() -> Task<TokenRefreshStatus> {
      ++refreshRuns;
      if (holdRefresh)
        co_await yorb::core::awaitSignal(this, &FakeAuthGate::refreshReleased);
      else
        co_await yorb::core::delay(10);
      if (outcome == TokenRefreshStatus::ready) token = refreshedToken;
      co_return outcome;
    });
    co_return co_await shared;
  }
  QString accessToken() const override { return token; }
  void handleUnauthorized(const QString& requestToken) override { unauthorized << requestToken; }

Q_SIGNALS:
  void lockReleased();
  void refreshReleased();

private:
  Task<void> until(void (FakeAuthGate::*signal)()) {
    co_await yorb::core::awaitSignal(this, signal);
  }

  Task<void> lock_;
  yorb::core::SingleFlight<TokenRefreshStatus> flight_;
};

// 401 unless the request carries the refreshed token; paths under /always401 refuse every token.
ScriptedReply authReply(const ReceivedRequest& request) {
  const bool accepted = request.header("authorization") == "Bearer " + kNew.toUtf8() &&
                        !request.target.contains("/always401");
  if (!accepted) return ScriptedReply::json(401, "{\"code\":401,\"msg\":\"unauthorized\"}");
  return ScriptedReply::json(200, "{\"code\":0,\"data\":{\"path\":\"" + request.target + "\"}}");
}

QByteArrayList authorizations(const ScriptedHttpServer& server) {
  QByteArrayList out;
  for (const ReceivedRequest& r : server.requests())
    out << r.header("authorization");
  return out;
}

} // namespace

class AuthInterceptorTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { yorb::i18n::setCurrentAppLocale(yorb::i18n::AppLocale{"en", "US"}); }
  void cleanup() { yorb::i18n::setCurrentAppLocale(std::nullopt); }

  // Three requests of two bound clients fail with 401 together: they share one forced refresh and
  // each is retried exactly once, with the new token, as the retry.
  void concurrent401sShareOneRefresh() {
    FakeAuthGate gate;
    gate.holdRefresh = true;
    ScriptedHttpServer server(authReply);
    HttpClient own(HttpClientOptions::at(server.baseUrl()));
    HttpClient friends, agents;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&friends);
    bound.bindHttpClient(&agents);

    QList<Task<HttpResult>> running = {friends.get(QStringLiteral("/friends")),
                                       friends.get(QStringLiteral("/friends/requests")),
                                       agents.get(QStringLiteral("/agents"))};
    QVERIFY(QTest::qWaitFor([&] { return gate.refreshCalls == 3; }, 3000));
    QCOMPARE(gate.refreshRuns, 1);
    gate.releaseRefresh();

    for (const auto& task : running) {
      const auto result = finish(task);
      QVERIFY(result);
      QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().message));
      QVERIFY(result->response().request.extraFlag(kAuthRetry));
    }
    QCOMPARE(gate.refreshRuns, 1);
    QCOMPARE(gate.ensureCalls, 6); // the retries pass the request step again
    QVERIFY(gate.unauthorized.isEmpty());
    const QByteArray oldAuth = "Bearer " + kOld.toUtf8(), newAuth = "Bearer " + kNew.toUtf8();
    QCOMPARE(authorizations(server),
             (QByteArrayList{oldAuth, oldAuth, oldAuth, newAuth, newAuth, newAuth}));
    QMap<QByteArray, int> perPath;
    for (const ReceivedRequest& r : server.requests()) {
      ++perPath[r.target];
      QCOMPARE(r.header("x-app-locale"), QByteArray("en-US"));
    }
    QCOMPARE(perPath.size(), 3);
    for (int count : perPath)
      QCOMPARE(count, 2);
  }

  // The retry fails with 401 again: no second refresh or retry, the unauthorized flow with the
  // retry's token, and the caller gets the retry's error.
  void retryRefusedAgain() {
    FakeAuthGate gate;
    ScriptedHttpServer server(authReply);
    HttpClient own(HttpClientOptions::at(server.baseUrl())), client;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&client);

    const auto result = finish(client.get(QStringLiteral("/always401/profile")));
    QVERIFY(result && !result->ok());
    const HttpError& error = result->error();
    QCOMPARE(error.kind, HttpErrorKind::badResponse);
    QCOMPARE(error.statusCode(), 401);
    QVERIFY(error.request.extraFlag(kAuthRetry));
    QCOMPARE(bearerTokenOf(error.request.headers), kNew);
    QCOMPARE(gate.refreshRuns, 1);
    QCOMPARE(gate.unauthorized, QStringList{kNew});
    QCOMPARE(server.requests().size(), 2);
  }

  // Who starts a refresh, a retry or the unauthorized flow after a refusal.
  void refusals_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("token"); // the gate's token, sent as bearer when not empty
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("refreshCalls");
    QTest::addColumn<QStringList>("unauthorized");
    const int ready = int(TokenRefreshStatus::ready);
    const int invalid = int(TokenRefreshStatus::invalidSession);
    const int temporary = int(TokenRefreshStatus::temporaryFailure);
    QTest::newRow("skip, bearer") << 401 << true << kOld << ready << 0 << QStringList{kOld};
    QTest::newRow("skip, no bearer") << 401 << true << "" << ready << 0 << QStringList{};
    QTest::newRow("no bearer") << 401 << false << "" << ready << 1 << QStringList{};
    QTest::newRow("invalid session") << 401 << false << kOld << invalid << 1 << QStringList{kOld};
    QTest::newRow("temporary failure") << 401 << false << kOld << temporary << 1 << QStringList{};
    QTest::newRow("403") << 403 << false << kOld << ready << 0 << QStringList{};
  }
  void refusals() {
    QFETCH(int, status);
    QFETCH(bool, skip);
    QFETCH(QString, token);
    QFETCH(int, outcome);
    FakeAuthGate gate;
    gate.token = token;
    gate.outcome = TokenRefreshStatus(outcome);
    ScriptedHttpServer server([status](const auto&) {
      return ScriptedReply::json(status, "{\"code\":1,\"msg\":\"refused\"}");
    });
    HttpClient own(HttpClientOptions::at(server.baseUrl())), client;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&client);

    HttpRequestOptions options;
    options.path = QStringLiteral("/users/profile");
    if (skip) options.extra.insert(QString::fromLatin1(kSkipAuthRefresh), true);
    const auto result = finish(client.request(options));
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().statusCode(), status);
    QVERIFY(!result->error().request.extraFlag(kAuthRetry));
    QTEST(gate.refreshCalls, "refreshCalls");
    QTEST(gate.unauthorized, "unauthorized");
    QCOMPARE(gate.ensureCalls, skip ? 0 : 1);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].header("authorization"),
             token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
  }

  // A redirect to another origin goes on without the token, and a 401 from there is not the
  // service's: no refresh, no retry, no unauthorized flow.
  void refusalFromAnotherOrigin() {
    FakeAuthGate gate;
    ScriptedHttpServer other(authReply);
    ScriptedHttpServer service([&other](const auto&) {
      return ScriptedReply::redirect(302, other.baseUrl() + "/files/avatar");
    });
    HttpClient own(HttpClientOptions::at(service.baseUrl())), client;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&client);

    const auto result = finish(client.get(QStringLiteral("/users/avatar")));
    QVERIFY(result && !result->ok());
    QCOMPARE(result->error().statusCode(), 401);
    QVERIFY(result->error().response->leftOrigin);
    QCOMPARE(authorizations(service), QByteArrayList{"Bearer " + kOld.toUtf8()});
    QCOMPARE(authorizations(other), QByteArrayList{QByteArray()});
    QCOMPARE(other.requests()[0].header("x-app-locale"), QByteArray("en-US"));
    QCOMPARE(gate.refreshCalls, 0);
    QVERIFY(gate.unauthorized.isEmpty());
  }

  // The current token replaces one the caller set, whatever ensureFreshToken said.
  void callerAuthorizationReplaced() {
    FakeAuthGate gate;
    gate.token = kNew;
    gate.fresh = false;
    ScriptedHttpServer server(authReply);
    HttpClient own(HttpClientOptions::at(server.baseUrl())), client;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&client);

    HttpRequestOptions options;
    options.path = QStringLiteral("/users/profile");
    options.headers.set("authorization", "Bearer caller-token");
    const auto result = finish(client.request(options));
    QVERIFY(result && result->ok());
    QCOMPARE(authorizations(server), QByteArrayList{"Bearer " + kNew.toUtf8()});
  }

  // A request issued while a sign-in payload is applied goes out after it, with the payload's
  // token to the base URL in force by then.
  void waitsForAuthLock() {
    FakeAuthGate gate;
    ScriptedHttpServer before(authReply), after(authReply);
    HttpClient own(HttpClientOptions::at(before.baseUrl())), client;
    BoundHttpClients bound(&gate, &own);
    bound.bindHttpClient(&client);

    gate.takeLock();
    auto running = client.get(QStringLiteral("/sessions"));
    QTest::qWait(100);
    QVERIFY(!running.isFinished());
    QCOMPARE(gate.ensureCalls, 0);
    gate.token = kNew;
    QVERIFY(bound.applyApiBaseUrl(after.baseUrl()));
    gate.releaseLock();

    const auto result = finish(running);
    QVERIFY(result && result->ok());
    QCOMPARE(before.requests().size(), 0);
    QCOMPARE(authorizations(after), QByteArrayList{"Bearer " + kNew.toUtf8()});
    QCOMPARE(after.requests()[0].target, QByteArray("/v1/sessions"));
  }
};

YORB_TEST(AuthInterceptorTest)
#include "AuthInterceptorTest.moc"
