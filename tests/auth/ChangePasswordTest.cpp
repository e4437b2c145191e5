/*
 * Drives ChangePasswordController against a local service with a signed-in user, a fake clock and
 * a navigation that records its calls. Each test gets a new bench, opens a controller through
 * open(), then sends the code or submits the form and looks at the error text, the requests the
 * service logged, the session and the recorded navigation. The code is fetched from the service's
 * control endpoint in place of a mailbox. Translations are emptied first, so texts come back as
 * their keys and can be compared as such.
 */
#include "AuthTestBench.h"
#include "FakeTimerSource.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthFlowNavigation.h"
#include "auth/AuthMethods.h"
#include "auth/ChangePasswordController.h"
#include "auth/SavedLoginCredentials.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"

#include <QUrl>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using http::AppRegion;
using test::awaitDone;
using test::awaitTask;
using test::DevSeedAccount;
using test::DevService;
using Json = nlohmann::json;

namespace {

// Records calls in order and never changes its own route, so a test that needs the controller to
// see another page sets route itself before opening it.
struct RecordingNavigation : AuthFlowNavigation {
  QString route = QStringLiteral("/change-password");
  QStringList log;
  QString currentRoute() const override { return route; }
  QVariant currentArguments() const override { return {}; }
  void push(const QString& r) override { log << "push " + r; }
  void replaceWith(const QString& r) override { log << "replace " + r; }
  void resetTo(const QString& r) override { log << "reset " + r; }
  void goHome() override { log << QStringLiteral("home"); }
  void pop() override { log << QStringLiteral("pop"); }
};

} // namespace

// The change-password screen's controller against the local service: the form's checks, the
// mailed code with its countdown, and what a successful change leaves behind.
class ChangePasswordTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<test::AuthTestBench> bench_;
  RecordingNavigation nav_;
  test::FakeTimerSource clock_;

  AuthService& auth() { return bench_->authService(); }
  // Navigation and clock are handed over as plain pointers before onInit(), so the controller has
  // both from its first step. They are members of the fixture and outlive the controller, which is
  // local to a test.
  std::unique_ptr<ChangePasswordController> open() {
    auto controller = std::make_unique<ChangePasswordController>(bench_->registry);
    controller->setNavigation(&nav_);
    controller->setTimerSource(&clock_);
    controller->onInit();
    return controller;
  }
  // Reads the code issued for the password scene. The address is percent-encoded because
  // characters such as @ or + would otherwise be open to a different reading in a query. An empty
  // string means the request failed or the reply had no code.
  QString mailedCode() const {
    const QString target = QString::fromLatin1(QUrl::toPercentEncoding(DevService::alice().email));
    const DevService::Reply r =
        bench_->service->request("GET", "/_control/codes?target=" + target + "&scene=password");
    return r.ok() ? QString::fromStdString(r.data().value("code", "")) : QString();
  }

private Q_SLOTS:
  void initTestCase() {
    // The data directory is redirected before the database factory starts, so that paths derived
    // from it fall under the temporary directory.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    i18n::setTranslationTable({});
    // The region is stored before the bench signs in, so each test starts in cn whatever an
    // earlier one left; successfulChange ends in global.
    persistAppRegion(QStringLiteral("cn"));
    bench_ = std::make_unique<test::AuthTestBench>();
    QVERIFY(bench_->start());
    QVERIFY(bench_->signIn(DevService::alice()));
    nav_ = RecordingNavigation();
  }

  void cleanup() { bench_.reset(); }

  void formChecks_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty confirmation") << "123456"
                                        << "secret"
                                        << ""
                                        << "auth_error_password_required";
    QTest::newRow("blank new password") << "123456"
                                        << "   "
                                        << "secret"
                                        << "auth_error_password_required";
    // Fixes the order of the checks: with both a mismatch and no code, the mismatch is the one
    // reported.
    QTest::newRow("mismatch before a missing code") << ""
                                                    << "secret"
                                                    << "other"
                                                    << "auth_error_password_mismatch";
    // The two passwords differ by a trailing blank and still count as equal, so the check goes on
    // to the code, which is blank after trimming.
    QTest::newRow("missing code") << "  "
                                  << "secret"
                                  << "secret "
                                  << "auth_error_email_code_required";
  }
  // Every check runs on the trimmed texts and sends nothing.
  void formChecks() {
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    auto controller = open();
    QVERIFY(awaitDone(controller->submit(code, password, confirmation)));
    QCOMPARE(controller->errorText(), error);
    QVERIFY(!controller->isSubmitting());
    QCOMPARE(bench_->requestCount("/users/password"), 0);
  }

  // The code request starts a 60 s countdown during which presses send nothing; a successful
  // change with blanks around the texts forgets the password remembered for the region in force
  // (the account stays), signs out without telling the service and leaves only "/login".
  void successfulChange() {
    const DevSeedAccount alice = DevService::alice();
    // The region changes after the sign-in in cn, so the test can tell whether the password is
    // forgotten for the region in force now or for the one the session began in. Both regions get
    // saved credentials, and only the global password may disappear.
    persistAppRegion(QStringLiteral("global"));
    AuthStorage* storage = auth().storage();
    QVERIFY(awaitDone(
        SavedLoginCredentials::save({alice.username, alice.password}, AppRegion::global, storage)));
    QVERIFY(awaitDone(SavedLoginCredentials::save(
        {QStringLiteral("cn_user"), QStringLiteral("cn_pw")}, AppRegion::cn, storage)));
    test::SnackbarCapture snackbars;
    auto controller = open();
    QVERIFY(awaitDone(controller->sendCode()));
    QCOMPARE(controller->errorText(), QString());
    QCOMPARE(controller->resendCountdown(), 60);
    QCOMPARE(snackbars.last().message, QStringLiteral("auth_send_code_success"));
    // One fake second brings the countdown from 60 to 59. The next press falls inside it and
    // completes without a request, so the service still counts one.
    clock_.advance(1000);
    QCOMPARE(controller->resendCountdown(), 59);
    QVERIFY(awaitDone(controller->sendCode()));
    QCOMPARE(bench_->requestCount("/users/password/email-code"), 1);

    const QString code = mailedCode();
    QCOMPARE(code.size(), 6);
    // The new password has its blank behind and the confirmation in front; both trim to n3w-pass,
    // so they match.
    QVERIFY(awaitDone(controller->submit(" " + code + " ", "n3w-pass ", " n3w-pass")));
    QCOMPARE(controller->errorText(), QString());
    QCOMPARE(snackbars.last().title, QStringLiteral("common_done"));
    QCOMPARE(snackbars.last().message, QStringLiteral("me_change_password_success"));
    QVERIFY(snackbars.last().atBottom);
    QVERIFY(!auth().isLoggedIn());
    QCOMPARE(bench_->requestCount("/auth/logout"), 0);
    QCOMPARE(nav_.log, QStringList{"reset /login"});
    const Json body = bench_->service->requests("/users/password").back()["body"];
    QCOMPARE(body.value("email_code", ""), code.toStdString());

    const auto global = awaitTask(SavedLoginCredentials::load(AppRegion::global, storage));
    QVERIFY(global);
    // Forgetting clears the password but leaves the entry, so the sign-in form can still offer the
    // account.
    QCOMPARE(global->account, alice.username);
    QCOMPARE(global->password, QString());
    const auto cn = awaitTask(SavedLoginCredentials::load(AppRegion::cn, storage));
    QVERIFY(cn);
    QCOMPARE(cn->password, QStringLiteral("cn_pw"));
    // Signing in with the bare password shows that the service received it without blanks.
    // signIn() reads only the id, username and password, so the other account fields can stay at
    // their defaults.
    QVERIFY(bench_->signIn({alice.id, alice.username, QStringLiteral("n3w-pass")}));
  }

  // When the unauthorized flow has already opened "/login", the stack is not reset again.
  void alreadyOnLogin() {
    nav_.route = QStringLiteral("/login");
    auto controller = open();
    QVERIFY(awaitDone(controller->sendCode()));
    QVERIFY(awaitDone(controller->submit(mailedCode(), "n3w-pass", "n3w-pass")));
    QVERIFY(!auth().isLoggedIn());
    QCOMPARE(nav_.log, QStringList());
  }

  void refusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("error");
    // The three replies cover a refusal with a text, a well-formed refusal without one, and a 200
    // whose body is no JSON at all. They travel through the table as text and are parsed again in
    // the test.
    const Json withMessage{{"status", 400}, {"code", 10014}, {"msg", "no address"}};
    const Json withoutMessage{{"status", 200}, {"body", Json{{"code", 7}}.dump()}};
    const Json serverError{{"status", 200}, {"body", "oops"}};
    QTest::newRow("code refused with a message")
        << "/users/password/email-code" << QString::fromStdString(withMessage.dump())
        << "no address";
    QTest::newRow("code refused without a message")
        << "/users/password/email-code" << QString::fromStdString(withoutMessage.dump())
        << "me_change_password_send_code_failed";
    QTest::newRow("change refused without a message")
        << "/users/password" << QString::fromStdString(serverError.dump())
        << "me_change_password_failed";
  }
  // The service's message, else the operation's own text; the session stays.
  void refusals() {
    QFETCH(QString, path);
    QFETCH(QString, spec);
    QFETCH(QString, error);
    // The scripted reply is set before the controller acts, and it applies to the next request on
    // that path.
    QVERIFY(bench_->service->failNext(path, Json::parse(spec.toStdString())));
    auto controller = open();
    if (path.endsWith("email-code"))
      QVERIFY(awaitDone(controller->sendCode()));
    else
      QVERIFY(awaitDone(controller->submit("123456", "n3w-pass", "n3w-pass")));
    QCOMPARE(controller->errorText(), error);
    // A refused code request starts no countdown, so the user can press again at once; in the
    // password row no code was asked for.
    QCOMPARE(controller->resendCountdown(), 0);
    QVERIFY(auth().isLoggedIn());
  }

  // A 401 runs the unauthorized flow; the page still shows the failure.
  void unauthorizedReply() {
    QVERIFY(bench_->service->failNext("/users/password", Json{{"status", 401}, {"body", "no"}}));
    auto controller = open();
    QVERIFY(awaitDone(controller->submit("123456", "n3w-pass", "n3w-pass")));
    QCOMPARE(controller->errorText(), QStringLiteral("auth_error_unauthorized"));
    // The sign-out is polled for, because it may finish after submit() has already returned with
    // the error.
    QTRY_VERIFY_WITH_TIMEOUT(!auth().isLoggedIn(), 5000);
  }
};

YORB_TEST(ChangePasswordTest)
#include "ChangePasswordTest.moc"
