/*
 * Runs account deletion and the phone-binding prompt against a local service and compares the
 * requests, toasts, callbacks and stored data that follow. init() builds a new bench and signs
 * Alice in before each test or data row, and cleanup() drops it. A test scripts the service's next
 * answer with failNext() before the call it is meant for. The dismissal flag is kept in the
 * application preferences, outside the bench, so init() removes it as well.
 */
#include "AuthTestBench.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/AccountDeletionController.h"
#include "auth/AuthMethods.h"
#include "auth/PhoneBindPrompt.h"
#include "auth/SavedAccountStore.h"
#include "auth/SavedLoginCredentials.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using test::awaitDone;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;

// Deleting the own account and the phone-binding prompt, against the local service.
class AccountDeletionTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<test::AuthTestBench> bench_;

  AuthService& auth() { return bench_->authService(); }
  // Changes a copy of the signed-in user and hands it back through updateUser(). user() is read
  // without a check, so somebody must be signed in.
  void setUser(const std::function<void(AuthUser&)>& change) {
    AuthUser user = *auth().user();
    change(user);
    auth().updateUser(user);
  }
  // Opens the application store anew on each call, so a value set through one call is read back
  // through another. init() checks that the result is not null before a test uses it.
  static std::shared_ptr<core::Preferences> shared() {
    return core::Preferences::open(core::Preferences::Scope::application).store;
  }

  // How often the prompt called its two hooks; asked is -1 if the prompt did not finish.
  struct PromptRun {
    int asked = 0;
    int opened = 0;
  };
  // Shows the prompt once with fake hooks: confirm answers bindNow, and openBinding reports
  // success without opening anything. The hooks count into run by reference, so the prompt is
  // awaited before run is returned.
  PromptRun prompt(bool bindNow) {
    PromptRun run;
    PhoneBindPromptHooks hooks;
    hooks.hasScreen = [] { return true; };
    hooks.confirm = [&run, bindNow]() -> core::Task<bool> {
      ++run.asked;
      co_return bindNow;
    };
    hooks.openBinding = [&run]() -> core::Task<bool> {
      ++run.opened;
      co_return true;
    };
    // No test expects -1, so a prompt that hangs fails the comparison instead of passing for one
    // that was skipped with asked at 0.
    if (!awaitDone(showPhoneBindPrompt(bench_->registry, std::move(hooks)))) run.asked = -1;
    return run;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    i18n::setTranslationTable({});
    // Written before every test because the "region" row of promptSkipped() leaves it at "global".
    persistAppRegion(QStringLiteral("cn"));
    bench_ = std::make_unique<test::AuthTestBench>();
    QVERIFY(bench_->start());
    QVERIFY(bench_->signIn(DevService::alice()));
    QVERIFY(shared());
    // promptChoices() and the "dismissed" row leave this flag set; it would keep the prompt from
    // asking in a later test.
    shared()->remove(phoneBindPromptDismissedKey(DevService::alice().id));
  }

  void cleanup() { bench_.reset(); }

  void confirmationWord_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("user name with blanks around") << "  alice "
                                                  << "alice" << true;
    QTest::newRow("typed with blanks around") << "alice"
                                              << "  alice\t" << true;
    QTest::newRow("case matters") << "alice"
                                  << "Alice" << false;
    QTest::newRow("no user name: DELETE") << "  "
                                          << " DELETE " << true;
    QTest::newRow("no user name: lower case") << ""
                                              << "delete" << false;
  }
  // A mismatch is a toast and nothing is sent; the word is the trimmed user name, else DELETE.
  void confirmationWord() {
    QFETCH(QString, username);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    setUser([&](AuthUser& u) { u.username = username; });
    // Accepted words go on to the request; a refused reply keeps the session to compare.
    QVERIFY(bench_->service->failNext("/users/me",
                                      Json{{"status", 400}, {"code", 10003}, {"msg", "kept"}}));
    test::ToastCapture toasts;
    AccountDeletionController deletion(&auth());
    int resets = 0;
    deletion.setResetToLogin([&resets] { ++resets; });
    const auto done = awaitTask(deletion.confirm(typed));
    QVERIFY(done);
    // confirm() gives false for a mismatch as well as for a refused request, so the request count
    // and the toast tell the two apart.
    QVERIFY(!*done);
    QCOMPARE(bench_->requestCount("/users/me"), accepted ? 1 : 0);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), accepted
                                          ? QStringLiteral("kept")
                                          : QStringLiteral("account_delete_confirmation_mismatch"));
    QVERIFY(!deletion.isBusy());
    QVERIFY(auth().isLoggedIn());
    QCOMPARE(resets, 0);
  }

  // The account goes on the service, the local chat data is wiped, the session ends without the
  // logout notice and only "/login" is left; neither the saved accounts nor the login page offer
  // the account any more, while another account's remembered sign-in stays.
  void deletion() {
    const QString id = DevService::alice().id;
    using http::AppRegion;
    const SavedLoginCredentials other{QStringLiteral("bob"), QStringLiteral("bob-password")};
    // " Alice" differs from the user name "alice" by a blank and a capital, and this entry is
    // still expected to be gone after the deletion.
    QVERIFY(awaitDone(SavedLoginCredentials::save({QStringLiteral(" Alice"), QStringLiteral("pw")},
                                                  AppRegion::cn, auth().storage())));
    QVERIFY(awaitDone(SavedLoginCredentials::save(other, AppRegion::global, auth().storage())));
    // The outer optional says that the task finished, the inner one that a record was found;
    // value_or() folds both into one check.
    QVERIFY(awaitTask(auth().savedAccounts()->find(id)).value_or(std::nullopt));
    QCOMPARE(store::LocalDb::activeUserId(), std::optional<QString>(id));
    // A row to lose: without it the zero counts at the end would prove nothing.
    QVERIFY(
        awaitTask(store::LocalDb::upsertSessionRow(Json{{"session_id", "s-del"}, {"title", "t"}})));
    const auto before = awaitTask(store::LocalDb::tableCounts());
    QVERIFY(before && before->ok() && before->value().sessions >= 1);

    test::ToastCapture toasts;
    AccountDeletionController deletion(&auth());
    QStringList order;
    deletion.setCloseDialog([&order] { order << "close"; });
    deletion.setResetToLogin([&order] { order << "login"; });
    const auto done = awaitTask(deletion.confirm("alice"));
    QVERIFY(done && *done);
    QCOMPARE(order, (QStringList{"close", "login"}));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("account_delete_success"));
    QCOMPARE(toasts[0][1].toBool(), false);
    QVERIFY(!auth().isLoggedIn());
    QCOMPARE(bench_->requestCount("/auth/logout"), 0);

    // The store is switched to Alice's id again so that the counts are taken on her data.
    QVERIFY(awaitTask(store::LocalDb::switchUser(id)));
    const auto after = awaitTask(store::LocalDb::tableCounts());
    QVERIFY(after && after->ok());
    QCOMPARE(after->value(), store::LocalDbCounts());
    QVERIFY(!bench_->signIn(DevService::alice()));

    QVERIFY(!awaitTask(auth().savedAccounts()->find(id)).value_or(std::nullopt));
    // An engaged optional holding empty credentials means that the load finished and found nothing
    // for the region.
    QCOMPARE(awaitTask(SavedLoginCredentials::load(AppRegion::cn, auth().storage())),
             std::optional(SavedLoginCredentials{}));
    QCOMPARE(awaitTask(SavedLoginCredentials::load(AppRegion::global, auth().storage())),
             std::optional(other));
  }

  // An HTTP 401 starts the unauthorized flow and reads as the mapped message.
  void unauthorizedDeletion() {
    // The body is not an object with a msg, so the toast falls back to the text for the status.
    QVERIFY(bench_->service->failNext("/users/me", Json{{"status", 401}, {"body", "denied"}}));
    test::ToastCapture toasts;
    AccountDeletionController deletion(&auth());
    deletion.setResetToLogin([] {});
    const auto done = awaitTask(deletion.confirm("alice"));
    QVERIFY(done && !*done);
    QCOMPARE(toasts.toasts.last()[0].toString(), QStringLiteral("auth_error_unauthorized"));
    QTRY_VERIFY_WITH_TIMEOUT(!auth().isLoggedIn(), 5000);
    // Signed out: nothing more is sent.
    const auto again = awaitTask(auth().deleteAccount());
    QVERIFY(again && !again->success);
    QCOMPARE(again->code, qint64(401));
    QCOMPARE(bench_->requestCount("/users/me"), 1);
  }

  // "Later" is remembered for the user; "now" opens the binding and sets nothing.
  void promptChoices() {
    const QString key = phoneBindPromptDismissedKey(DevService::alice().id);
    QCOMPARE(key, QStringLiteral("auth.bind_phone_prompt_dismissed.1001"));
    // "Now" has to be tried first: after "later" the flag would suppress the question.
    PromptRun now = prompt(true);
    QCOMPARE(now.asked, 1);
    QCOMPARE(now.opened, 1);
    QVERIFY(!shared()->contains(key));
    PromptRun later = prompt(false);
    QCOMPARE(later.asked, 1);
    QCOMPARE(later.opened, 0);
    QCOMPARE(shared()->getBool(key), std::optional<bool>(true));
    QCOMPARE(prompt(false).asked, 0);
  }

  void promptSkipped_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("bound phone") << "phone";
    QTest::newRow("dismissed before") << "dismissed";
    QTest::newRow("methods request fails") << "fetch";
    QTest::newRow("phone sign-in off in the region") << "region";
    QTest::newRow("signed out") << "signed out";
  }
  void promptSkipped() {
    QFETCH(QString, why);
    if (why == "phone")
      setUser([](AuthUser& u) { u.phoneE164 = QStringLiteral("+8613800001111"); });
    if (why == "dismissed")
      shared()->setBool(phoneBindPromptDismissedKey(DevService::alice().id), true);
    if (why == "fetch") QVERIFY(bench_->service->failNext("/auth/methods", Json{{"status", 500}}));
    if (why == "region") persistAppRegion(QStringLiteral("global"));
    if (why == "signed out") QVERIFY(awaitDone(auth().logout(false)));
    // Taken after the set-up, so that only the prompt's own request for the methods is counted.
    const int fetches = bench_->requestCount("/auth/methods");
    QCOMPARE(prompt(false).asked, 0);
    // These two rows need the service's answer to decide, so one more request is expected; for the
    // others the count is not compared.
    if (why == "fetch" || why == "region")
      QCOMPARE(bench_->requestCount("/auth/methods"), fetches + 1);
    // Skipping is not dismissing: apart from the row that sets the flag itself, none may write it.
    if (why != "dismissed")
      QVERIFY(!shared()->contains(phoneBindPromptDismissedKey(DevService::alice().id)));
  }
};

YORB_TEST(AccountDeletionTest)
#include "AccountDeletionTest.moc"
