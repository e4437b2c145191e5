/*
 * Drives LoginController and AuthService against a local service over loopback, with a fake clock,
 * a fake navigation and a credential store that can be made to hang. A sign-in goes from the
 * controller through an attempt with a time limit to the service, then to storing tokens and
 * remembered credentials, and finally home. The tests interrupt that path at different points: an
 * empty field, a refusal, a late reply, an unanswered keyring prompt or a closed screen. Replies
 * are scripted on the service before the call that should receive them, and texts are compared as
 * translation keys because the table is empty.
 */
#include "DevService.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "WiredChatService.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AppleSignInService.h"
#include "auth/AuthKeys.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "auth/LoginController.h"
#include "contacts/FriendService.h"
#include "core/async/Awaiters.h"
#include "core/channel/MethodChannel.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "settings/UserSettingsService.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QPromise>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using http::AppRegion;
using test::awaitDone;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;
using Result = http::ApiResult<>;

namespace {

// Counts real changes to home, not calls. Home can be reached both from a finished attempt and
// from the watcher of the signed-in flag; a second call finds the route already changed, so homes
// stays at 1.
struct FakeNavigation : LoginNavigation {
  QString route = QStringLiteral("/login");
  int homes = 0;
  QString currentRoute() const override { return route; }
  // As the root navigation: nothing happens when "/home" is already the route.
  void goHome() override {
    if (route == QLatin1String("/home")) return;
    ++homes;
    route = QStringLiteral("/home");
  }
};

// Turns a future the test controls into the task type an attempt expects. The future is taken by
// value so that the coroutine frame keeps its own copy while it waits. A future that ends without
// a value gives a default Result.
core::Task<Result> resultOf(QFuture<Result> future) {
  const std::optional<Result> value = co_await core::awaitFuture(future);
  co_return value.value_or(Result{});
}

// The test run's credential store, counting what it is asked for. With `holdWrites` it answers
// writes only when the test releases them: a keyring whose prompt the user leaves open.
class CountingSecretStore : public core::MemorySecretStore {
public:
  QFuture<core::SecretResult> read(const QString& account) override {
    reads << account;
    return MemorySecretStore::read(account);
  }
  // A held write stores nothing yet: the secret and its promise wait in the list, and the caller
  // gets a future that stays open. The promise has to be kept alive there, because destroying an
  // unfinished QPromise cancels its future.
  QFuture<core::SecretResult> write(const QString& account, const QString& secret) override {
    if (!holdWrites) return MemorySecretStore::write(account, secret);
    auto answer = std::make_shared<QPromise<core::SecretResult>>();
    answer->start();
    held.push_back({account, secret, answer});
    return answer->future();
  }
  // The flag is cleared first, so writes that follow from a finished one go straight through. The
  // list is swapped out before the loop, so such follow-up work cannot change what is being
  // iterated. The real write happens here, and its result is passed on through the waiting
  // promise.
  void releaseWrites() {
    holdWrites = false;
    for (const Held& write : std::exchange(held, {})) {
      write.answer->addResult(MemorySecretStore::write(write.account, write.secret).result());
      write.answer->finish();
    }
  }
  QStringList reads;
  bool holdWrites = false;
  struct Held {
    QString account, secret;
    // QPromise cannot be copied, and the list is walked through const references; the shared
    // pointer allows both the hand-over and the non-const calls on the promise.
    std::shared_ptr<QPromise<core::SecretResult>> answer;
  };
  std::vector<Held> held;
};

std::shared_ptr<core::Preferences> prefs() {
  return core::Preferences::open(core::Preferences::Scope::profile).store;
}

} // namespace

// The sign-in screen's controller against the local service over loopback.
class LoginControllerTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<CountingSecretStore> secrets_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Set from the registry in init() and valid until cleanup() resets that registry.
  AuthService* auth_ = nullptr;
  MethodChannel apple_{QStringLiteral("test/apple_sign_in")};
  FakeNavigation nav_;
  test::FakeTimerSource clock_;
  // Declared last, so it is destroyed before the registry, navigation and clock it was given.
  std::unique_ptr<LoginController> login_;

  // Goes through the counting read(), so calling it adds an entry to reads; the test that compares
  // that list does not use it.
  std::optional<QString> secret(const QString& account) {
    return secrets_->read(account).result().value;
  }
  void openController() {
    login_ = std::make_unique<LoginController>(*registry_);
    login_->setNavigation(&nav_);
    login_->setTimerSource(&clock_);
    login_->onInit();
  }
  // Gives null JSON when the path has not had that many requests, so the index is never out of
  // range.
  json::Json loggedBody(const QString& path, int index = 0) const {
    const Json requests = svc_->requests(path);
    if (int(requests.size()) <= index) return Json();
    return requests[index]["body"];
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    i18n::setTranslationTable({});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (AppRegion region : {AppRegion::cn, AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    // The preference store lasts across the tests of this class while the service and profile are
    // new each time, so remembered credentials from an earlier test have to be removed by hand.
    for (const char* key : {"login_saved_account_cn", "login_saved_account_global",
                            "login_saved_password_cn", "login_saved_password_global"})
      prefs()->remove(QString::fromLatin1(key));
    persistAppRegion(QStringLiteral("cn"));
    profile_ = std::make_unique<QTemporaryDir>();
    secrets_ = std::make_unique<CountingSecretStore>();
    registry_ = std::make_unique<core::ServiceRegistry>();
    registry_->put(test::makeWiredChatService().release());
    registry_->put(new contacts::FriendService);
    registry_->put(new agents::AgentService);
    registry_->put(new agents::AgentCategoryService);
    registry_->put(new settings::UserSettingsService);
    registry_->put(new AppleSignInService(&apple_));
    registry_->put(new GoogleSignInService);
    auth_ = registry_->put(new AuthService);
    // Attached before init(), as in the shared bench, so the session services are in place while
    // the stored session is looked up.
    yorb::startup::attachSessionServices(*auth_, *registry_);
    auto storage = std::make_unique<AuthStorage>(
        AuthStorageBackend(ProfileLocalStore::load(profile_->filePath("auth_session.json"))),
        *secrets_, QStringLiteral("default"));
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    QVERIFY(ready && ready->ok());
    // The channel is a member of the fixture and keeps its handler between tests; clearing it
    // makes no handler the starting state.
    apple_.setMethodCallHandler({});
    nav_ = FakeNavigation();
  }

  void cleanup() {
    // The controller goes first because it works on the registry, then the registry with its
    // services, and after that the process-wide endpoints and the database user are put back.
    login_.reset();
    registry_.reset();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Blanks around account and password are stripped before sending; the remembered credentials
  // of the region go to the preference store (account) and the credential store (password).
  void signInRemembersTheRegionsCredentials() {
    // The region is stored before the controller opens, which then reports it as its own. The
    // planted old password lets the test see that a successful write to the credential store also
    // removes the preference copy.
    persistAppRegion(QStringLiteral("global"));
    openController();
    QCOMPARE(login_->region(), AppRegion::global);
    prefs()->setString(QStringLiteral("login_saved_password_global"), QStringLiteral("old"));
    const QString password = DevService::alice().password;
    QVERIFY(awaitDone(login_->login(QStringLiteral("  alice "), " " + password + "\t", true)));
    // Polled, because going home may follow the end of the attempt through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(nav_.homes, 1, 5000);
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(QString::fromStdString(loggedBody("/auth/login").value("account", "")), "alice");
    QCOMPARE(login_->errorText(), QString());
    QVERIFY(!login_->isLoading());
    QCOMPARE(prefs()->getString("login_saved_account_global"), std::optional<QString>("alice"));
    QCOMPARE(secret("default/login_saved_password_global"), std::optional<QString>(password));
    // Written to the credential store, the copy an earlier version left is gone.
    QVERIFY(!prefs()->contains("login_saved_password_global"));
    QVERIFY(!prefs()->contains("login_saved_account_cn"));
  }

  void failedSignInOffersTheOtherRegionOn401_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("scriptedStatus");
    QTest::addColumn<bool>("offer");
    // A status of 0 in the table means that nothing is scripted and the service itself refuses the
    // wrong password. The 403 row uses the right password, so its refusal comes from the script
    // alone.
    QTest::newRow("wrong password: 401") << "wrong" << 0 << true;
    QTest::newRow("refused: 403") << DevService::alice().password << 403 << false;
  }
  // A refusal shows the service's message; only 401 offers the other region. Nothing is stored.
  void failedSignInOffersTheOtherRegionOn401() {
    QFETCH(QString, password);
    QFETCH(int, scriptedStatus);
    QFETCH(bool, offer);
    if (scriptedStatus)
      QVERIFY(svc_->failNext("/auth/login", Json{{"status", scriptedStatus}, {"msg", "refused"}}));
    openController();
    QVERIFY(awaitDone(login_->login(QStringLiteral("alice"), password, true)));
    QCOMPARE(login_->errorText(), scriptedStatus ? QStringLiteral("refused")
                                                 : QStringLiteral("invalid account or password"));
    QCOMPARE(login_->showCrossRegionHint(), offer);
    QCOMPARE(login_->otherRegion(), AppRegion::global);
    QCOMPARE(nav_.homes, 0);
    // Remembering was asked for in the call, but a refused attempt must leave neither the account
    // nor the password behind.
    QVERIFY(!prefs()->contains("login_saved_account_cn"));
    QCOMPARE(secret("default/login_saved_password_cn"), std::nullopt);
    // Switching keeps the error text, drops the offer and reloads the other region's options.
    login_->switchRegion(AppRegion::global);
    QVERIFY(!login_->showCrossRegionHint());
    QVERIFY(!login_->errorText().isEmpty());
    QCOMPARE(AuthStorage::readRegion(), std::optional<QString>("global"));
    // The options come from a new request for the region, so they are waited for; the stored
    // region and the hint change at once.
    QTRY_COMPARE_WITH_TIMEOUT(login_->authMethods().region, QStringLiteral("global"), 5000);
  }

  void emptyFieldSendsNothing_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    // One blank field is enough to stop the attempt, and tabs count as blank. The check runs
    // before the loading state would stay on, so the form remains usable.
    QTest::newRow("blank account") << "   "
                                   << "secret";
    QTest::newRow("blank password") << "alice"
                                    << " \t ";
  }
  void emptyFieldSendsNothing() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    openController();
    QVERIFY(awaitDone(login_->login(account, password, true)));
    QCOMPARE(login_->errorText(), QStringLiteral("login_error_empty"));
    QVERIFY(!login_->isLoading());
    QCOMPARE(int(svc_->requests("/auth/login").size()), 0);
  }

  // Past 20 s the attempt shows the time-out; the grant that lands later still leads home through
  // the watcher of the signed-in flag.
  void slowAttemptTimesOutAndALateGrantStillLeadsHome() {
    // The delay is real time and the limit runs on the fake clock, so advancing the clock ends the
    // attempt long before the reply arrives.
    QVERIFY(svc_->failNext("/auth/login", Json{{"delay_ms", 1000}}));
    openController();
    core::Task<void> attempt =
        login_->login(QStringLiteral("alice"), DevService::alice().password, false);
    // The task runs up to its first wait as soon as login() is called, so the loading flag is
    // already set here.
    QVERIFY(login_->isLoading());
    clock_.advance(kLoginAttemptLimitMs);
    QVERIFY(awaitDone(attempt));
    QCOMPARE(login_->errorText(), QStringLiteral("auth_error_timeout"));
    QVERIFY(!login_->isLoading());
    // Timing out does not cancel the request. There is no sign-in yet at this point; the reply
    // about a second later signs the user in, and homes becomes 1 without a new attempt.
    QCOMPARE(nav_.homes, 0);
    QTRY_COMPARE_WITH_TIMEOUT(nav_.homes, 1, 5000);
    QVERIFY(auth_->isLoggedIn());
    QVERIFY(!prefs()->contains("login_saved_account_cn")); // remember was off
  }

  // The limit is for the service's answer: a credential store still asking the user after 25 s
  // (a keyring created on the first run) neither fails the sign-in nor loses the choice to
  // remember; the page shows that the sign-in is being stored.
  void slowCredentialStoreStillSignsInAndRemembers() {
    openController();
    // Set after the controller is open and before the sign-in, so the first write held back is
    // that of the tokens the service has just granted.
    secrets_->holdWrites = true;
    const QString password = DevService::alice().password;
    core::Task<void> attempt = login_->login(QStringLiteral("alice"), password, true);
    QTRY_VERIFY_WITH_TIMEOUT(!secrets_->held.empty(), 5000); // the granted tokens
    QVERIFY(login_->isLoading());
    QVERIFY(login_->isStoringSignIn());
    // 25 s is past the 20 s limit. The short real wait lets the event loop deliver a time-out if
    // one were still armed; the attempt must still be waiting and without an error after it.
    clock_.advance(25000);
    QTest::qWait(50);
    QVERIFY(!attempt.isFinished());
    QCOMPARE(login_->errorText(), QString());
    QVERIFY(login_->isLoading());

    // Answers the token write and lets later ones through, so the password that is remembered
    // afterwards is written without being held.
    secrets_->releaseWrites();
    QVERIFY(awaitDone(attempt));
    QCOMPARE(login_->errorText(), QString());
    QVERIFY(!login_->isLoading());
    QVERIFY(!login_->isStoringSignIn());
    QVERIFY(auth_->isLoggedIn());
    QTRY_COMPARE_WITH_TIMEOUT(nav_.homes, 1, 5000);
    QCOMPARE(prefs()->getString("login_saved_account_cn"), std::optional<QString>("alice"));
    QCOMPARE(secret("default/login_saved_password_cn"), std::optional<QString>(password));
  }

  // One attempt at a time; the late outcome of a superseded attempt changes nothing.
  void supersededAttemptChangesNothing() {
    openController();
    QPromise<Result> first, second;
    first.start();
    second.start();
    // The futures are captured by value in the lambdas below. These are ordinary functions that
    // return resultOf(), not coroutines, so their captures need not outlive the call.
    const QFuture<Result> firstDone = first.future(), secondDone = second.future();
    core::Task<void> one = login_->runAuthAttempt(
        QStringLiteral("fallback"), [firstDone] { return resultOf(firstDone); },
        SavedLoginCredentials{QStringLiteral("late"), QStringLiteral("pw")});
    // While the first attempt runs, a second one completes at once without calling its operation,
    // and the epoch stays at 1.
    core::Task<void> refused =
        login_->runAuthAttempt(QStringLiteral("fallback"), [] { return core::Task<Result>(); });
    QVERIFY(refused.isFinished());
    QCOMPARE(login_->attemptEpoch(), 1);
    // The limit frees the controller although the first operation is still open, which is what
    // makes room for a second attempt while the first can still answer.
    clock_.advance(kLoginAttemptLimitMs);
    QVERIFY(awaitDone(one));
    QCOMPARE(login_->errorText(), QStringLiteral("auth_error_timeout"));

    core::Task<void> two = login_->runAuthAttempt(QStringLiteral("fallback"),
                                                  [secondDone] { return resultOf(secondDone); });
    QVERIFY(login_->isLoading());
    // The first operation now succeeds, too late. The wait gives its continuation time to run; it
    // must not end the loading state of the second attempt, set an error, go home or store the
    // account named late.
    first.addResult(Result::ok(std::nullopt));
    first.finish();
    QTest::qWait(50);
    QVERIFY(login_->isLoading());
    QCOMPARE(login_->errorText(), QString());
    QCOMPARE(nav_.homes, 0);
    QVERIFY(!prefs()->contains("login_saved_account_cn")); // the outcome was the time-out

    // A 401 does not raise the offer by itself: the attempt has to ask for it, as the password
    // sign-in does and this call does not.
    second.addResult(Result::failure(QString(), 10001, 401));
    second.finish();
    QVERIFY(awaitDone(two));
    QCOMPARE(login_->errorText(), QStringLiteral("fallback")); // empty message: the fallback
    QVERIFY(!login_->showCrossRegionHint());                   // not asked for
  }

  // Credentials of a successful attempt are remembered even when the screen closed meanwhile.
  void closedControllerStillRemembers() {
    openController();
    QPromise<Result> pending;
    pending.start();
    const QFuture<Result> done = pending.future();
    core::Task<void> attempt = login_->runAuthAttempt(
        QStringLiteral("fallback"), [done] { return resultOf(done); },
        SavedLoginCredentials{QStringLiteral(" carol "), QStringLiteral("pw")});
    // The attempt is suspended when its controller is destroyed. After it resumes it still has to
    // save the credentials, trimmed to carol, without navigating, so what it needs then cannot
    // depend on the controller being alive.
    login_.reset();
    pending.addResult(Result::ok(std::nullopt));
    pending.finish();
    QVERIFY(awaitDone(attempt));
    QCOMPARE(prefs()->getString("login_saved_account_cn"), std::optional<QString>("carol"));
    QCOMPARE(secret("default/login_saved_password_cn"), std::optional<QString>("pw"));
    QCOMPARE(nav_.homes, 0);
  }

  // A fresh profile, with no stored user and no account saved, never asks the credential store;
  // a saved account has its password read.
  void credentialStoreIsAskedForSavedAccountsOnly() {
    // Checked before the controller opens, so the empty list covers the start alone; the same
    // check after the first load covers the controller.
    QCOMPARE(secrets_->reads, QStringList()); // the start's session restore
    openController();
    const auto none = awaitTask(login_->loadSavedCredentials());
    QVERIFY(none);
    QCOMPARE(none->password, QString());
    QCOMPARE(secrets_->reads, QStringList());
    prefs()->setString(QStringLiteral("login_saved_account_cn"), QStringLiteral("bob"));
    // Writes are not recorded in reads, so preparing the password does not disturb the exact list
    // compared below, which allows one read and no other.
    QVERIFY(secrets_->write("default/login_saved_password_cn", "pw").result().ok);
    QCOMPARE(awaitTask(login_->loadSavedCredentials())->password, QStringLiteral("pw"));
    QCOMPARE(secrets_->reads, QStringList({"default/login_saved_password_cn"}));
  }

  // A password that only an earlier version's preference is holding is still read.
  void legacyPasswordIsRead() {
    // The account is stored with blanks and comes back trimmed.
    prefs()->setString(QStringLiteral("login_saved_account_cn"), QStringLiteral(" bob "));
    prefs()->setString(QStringLiteral("login_saved_password_cn"), QStringLiteral("from-prefs"));
    openController();
    const auto saved = awaitTask(login_->loadSavedCredentials());
    QVERIFY(saved);
    QCOMPARE(saved->account, QStringLiteral("bob"));
    QCOMPARE(saved->password, QStringLiteral("from-prefs"));
    QVERIFY(secrets_->write("default/login_saved_password_cn", "from-store").result().ok);
    // With a password in the credential store, that one is returned in preference to the older
    // copy.
    QCOMPARE(awaitTask(login_->loadSavedCredentials())->password, QStringLiteral("from-store"));
  }

  void authMethodsFromTheReply_data() {
    QTest::addColumn<Json>("scripted");
    QTest::addColumn<bool>("success");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("phoneLogin");
    QTest::addColumn<bool>("phoneRegister");
    // Wraps data in the service's success envelope with code 0, so a row differs from a good reply
    // only in the data or the HTTP status.
    const auto body = [](Json data, int status = 200) {
      return Json{{"status", status}, {"body", Json{{"code", 0}, {"data", data}}}};
    };
    QTest::newRow("login only") << body({{"region", "cn"}, {"phone_login_enabled", true}}) << true
                                << qint64(0) << 200 << "" << true << false;
    // The flag has to be a JSON boolean: the text "true" leaves it off, but the reply as a whole
    // still counts as a success.
    QTest::newRow("text is not true") << body({{"phone_login_enabled", "true"}}) << true
                                      << qint64(0) << 200 << "" << false << false;
    // A good body does not save a reply whose status is 201: it is a failure with the local code
    // 50001 and the default text, and the flag it carries is not used.
    QTest::newRow("status 201") << body({{"phone_login_enabled", true}}, 201) << false
                                << qint64(50001) << 201 << "Failed to load auth methods" << false
                                << false;
    // The service's own code and message are kept, with the message trimmed; the default text is
    // for replies that bring none, as in the last row.
    QTest::newRow("refused") << Json{{"status", 200}, {"code", 10003}, {"msg", " no region "}}
                             << false << qint64(10003) << 200 << "no region" << false << false;
    QTest::newRow("data not an object")
        << Json{{"status", 200}, {"body", Json{{"code", 0}, {"data", "x"}}}} << false
        << qint64(50001) << 200 << "Failed to load auth methods" << false << false;
  }
  void authMethodsFromTheReply() {
    QFETCH(Json, scripted);
    QFETCH(bool, success);
    QFETCH(qint64, code);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, phoneLogin);
    QFETCH(bool, phoneRegister);
    QVERIFY(svc_->failNext("/auth/methods", scripted));
    // Asks the AuthService directly, with no controller open, so the scripted reply goes to this
    // call and the first logged request is its own.
    const auto got = awaitTask(auth_->fetchAuthMethods(QStringLiteral("cn")));
    QVERIFY(got);
    QCOMPARE(got->success, success);
    QCOMPARE(got->code, code);
    QCOMPARE(got->httpStatus, status);
    QCOMPARE(got->message, message);
    // A failed reply may have no data; the default AuthMethods then stands in, with both phone
    // flags off.
    const AuthMethods methods = got->data.value_or(AuthMethods());
    QCOMPARE(methods.phoneLoginEnabled, phoneLogin);
    QCOMPARE(methods.phoneRegisterEnabled, phoneRegister);
    QCOMPARE(QString::fromStdString(svc_->requests("/auth/methods")[0].value("query", "")),
             QStringLiteral("region=cn"));
  }

  void appleAndGoogle_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("answer"); // none | error:<code>:<message> | token:<text>
    QTest::addColumn<QString>("shown");
    QTest::newRow("apple without a handler") << "apple"
                                             << "none"
                                             << "login_apple_error_failed";
    // The text after the second colon is the message, empty here. The code alone decides the text
    // for a cancelled or unsupported sign-in, while an unknown code shows the platform's message,
    // trimmed, as in the boom row.
    QTest::newRow("apple cancelled") << "apple"
                                     << "error:sign_in_cancelled:"
                                     << "login_apple_cancelled";
    QTest::newRow("apple unsupported") << "apple"
                                       << "error:unsupported_platform:x"
                                       << "login_apple_unsupported";
    QTest::newRow("apple other error") << "apple"
                                       << "error:boom: It broke "
                                       << "It broke";
    // A token of blanks counts as missing, so it gives the same text as having no handler.
    QTest::newRow("apple empty token") << "apple"
                                       << "token:   "
                                       << "login_apple_error_failed";
    QTest::newRow("google") << "google"
                            << "none"
                            << "login_google_unsupported";
  }
  // What the platform answers decides the text; none of these offers the other region.
  void appleAndGoogle() {
    QFETCH(QString, provider);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    // For none the handler stays cleared, as init() left it. Otherwise the answer is captured by
    // value, because the channel keeps the handler after this block ends.
    if (answer != QLatin1String("none")) {
      apple_.setMethodCallHandler([answer](const MethodCall& call) {
        if (call.method != QLatin1String("signInWithApple")) return MethodResult::notImplemented();
        const QStringList parts = answer.split(u':');
        if (parts[0] == QLatin1String("error")) return MethodResult::error(parts[1], parts[2]);
        return MethodResult::success(QVariantMap{{QStringLiteral("idToken"), parts[1]}});
      });
    }
    openController();
    core::Task<void> flow =
        provider == QLatin1String("apple") ? login_->loginWithApple() : login_->loginWithGoogle();
    QVERIFY(awaitDone(flow));
    QCOMPARE(login_->errorText(), shown);
    QVERIFY(!login_->isLoading());
    QVERIFY(!login_->showCrossRegionHint());
    // An epoch of 0 shows that no attempt was begun: these flows end on the platform's answer,
    // before anything would be sent to the service.
    QCOMPARE(login_->attemptEpoch(), 0);
  }

  // A token with blanks around it is sent trimmed; the service's refusal is shown without the
  // cross-region offer, even on 401.
  void appleTokenIsSentTrimmed() {
    apple_.setMethodCallHandler([](const MethodCall&) {
      return MethodResult::success(
          QVariantMap{{QStringLiteral("idToken"), QStringLiteral(" t1 ")}});
    });
    // Scripted as a 401 on purpose: with a password sign-in that status would offer the other
    // region.
    QVERIFY(svc_->failNext("/auth/oauth2/apple", Json{{"status", 401}, {"msg", "bad token"}}));
    openController();
    QVERIFY(awaitDone(login_->loginWithApple()));
    QCOMPARE(QString::fromStdString(loggedBody("/auth/oauth2/apple").value("id_token", "")), "t1");
    QCOMPARE(login_->errorText(), QStringLiteral("bad token"));
    QVERIFY(!login_->showCrossRegionHint());
    // Unlike the cases above, a usable token does begin an attempt, so the epoch is 1.
    QCOMPARE(login_->attemptEpoch(), 1);
  }
};

YORB_TEST(LoginControllerTest)
#include "LoginControllerTest.moc"
