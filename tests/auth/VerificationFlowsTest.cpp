/*
 * Runs the captcha, SMS, e-mail, phone, registration and password reset flows with a real
 * AuthService and real HTTP requests, faking only navigation, countdown time and credential
 * storage. Each test gets a new service, profile and registry from init(). The flow tests then
 * open() a controller, call it as a page would, and compare four things: its state, the snackbars,
 * the navigation log and the requests the service logged. Codes and captcha answers are fetched
 * from the service's control routes, standing in for the user's phone, mailbox and eyes.
 */
#include "DevService.h"
#include "FakeTimerSource.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "WiredChatService.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthFlowNavigation.h"
#include "auth/AuthService.h"
#include "auth/AuthStorage.h"
#include "auth/EmailAddress.h"
#include "auth/PhoneLoginController.h"
#include "auth/RegisterController.h"
#include "auth/ResendCountdown.h"
#include "auth/ResetPasswordController.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "settings/UserSettingsService.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QUrl>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using http::AppRegion;
using test::awaitDone;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;

namespace {

// Writes each navigation down as text and goes nowhere: the route and arguments stay as the test
// set them, whatever a controller pushes. Comparing the whole log therefore also proves that no
// other navigation took place.
struct FakeFlowNavigation : AuthFlowNavigation {
  QString route = QStringLiteral("/phone-login");
  QVariant arguments;
  QStringList log;
  QString currentRoute() const override { return route; }
  QVariant currentArguments() const override { return arguments; }
  void push(const QString& r) override { log << "push " + r; }
  void replaceWith(const QString& r) override { log << "replace " + r; }
  void resetTo(const QString& r) override { log << "reset " + r; }
  void goHome() override { log << QStringLiteral("home"); }
  void pop() override { log << QStringLiteral("pop"); }
  void popWithResult(const QVariant& result) override {
    log << QStringLiteral("pop with ") + result.toString();
  }
};

// Needed for numbers such as "+86138...": a bare plus in a query can be read as a space, so it is
// sent as "%2B86138...".
QString pct(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Captcha, SMS and e-mail codes and the phone, registration and reset flows against the local
// service over loopback, with fake clocks for the countdowns.
class VerificationFlowsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<core::MemorySecretStore> secrets_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // Set by init() from the registry and not to be used once cleanup() has reset the registry.
  AuthService* auth_ = nullptr;
  FakeFlowNavigation nav_;
  // One clock serves all the tests and init() does not replace it. A timer left running by one
  // test would upset the check for no pending timers in countdownRestartsAndStops().
  test::FakeTimerSource clock_;

  // Looks up the code the service issued for a target and scene, as its recipient would read it. A
  // failed request gives an empty text, which fails later as a wrong code.
  QString code(const QString& target, const char* scene) const {
    const DevService::Reply r = svc_->request("GET", "/_control/codes?target=" + pct(target) +
                                                         "&scene=" + QLatin1String(scene));
    return r.ok() ? QString::fromStdString(r.data().value("code", "")) : QString();
  }
  QString captchaAnswer() const {
    const DevService::Reply r = svc_->request("GET", "/_control/captcha/answer");
    return r.ok() ? QString::fromStdString(r.data().value("answer", "")) : QString();
  }
  int requestCount(const QString& path) const { return int(svc_->requests(path).size()); }
  // Gives the body of the newest request to the path. If there was none the result is a null Json,
  // on which value() throws and does not return its default.
  Json lastBody(const QString& path) const {
    const Json all = svc_->requests(path);
    return all.empty() ? Json() : all.back()["body"];
  }
  // The fakes have to be in place before onInit(), so that whatever it starts already uses them.
  // They are members of the fixture and so outlive the controller, which a test holds as a local.
  template <class C> std::unique_ptr<C> open() {
    auto controller = std::make_unique<C>(*registry_);
    controller->setNavigation(&nav_);
    controller->setTimerSource(&clock_);
    controller->onInit();
    return controller;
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
    // Both regions lead to the same local service, so a flow still reaches it, and the codes it
    // has issued, after a region change.
    for (AppRegion region : {AppRegion::cn, AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    // The saved region is a known one at the start: registrationEndToEnd() counts on cn being the
    // current region.
    persistAppRegion(QStringLiteral("cn"));
    profile_ = std::make_unique<QTemporaryDir>();
    secrets_ = std::make_unique<core::MemorySecretStore>();
    registry_ = std::make_unique<core::ServiceRegistry>();
    registry_->put(test::makeWiredChatService().release());
    registry_->put(new contacts::FriendService);
    registry_->put(new agents::AgentService);
    registry_->put(new agents::AgentCategoryService);
    registry_->put(new settings::UserSettingsService);
    auth_ = registry_->put(new AuthService);
    // Comes after the other services are registered, since it gets the registry to work with, and
    // before init() starts the session.
    yorb::startup::attachSessionServices(*auth_, *registry_);
    auto storage = std::make_unique<AuthStorage>(
        AuthStorageBackend(ProfileLocalStore::load(profile_->filePath("auth_session.json"))),
        *secrets_, QStringLiteral("default"));
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    QVERIFY(ready && ready->ok());
    auth_->applyApiBaseUrl(svc_->baseUrl().toString());
    // Assigned in place, so the address that open() hands out stays the same while the log, route
    // and arguments start afresh.
    nav_ = FakeFlowNavigation();
  }

  void cleanup() {
    // The services go first, while the endpoints and the open database they work with are still
    // there.
    registry_.reset();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Several rows mark a limit from both sides: "mail.cn" passes and "mail.c" does not, and a
  // bracketed address needs four numbers, not three.
  void emailPattern_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two-letter last label") << "ann@mail.cn" << true;
    QTest::newRow("dots between local runs") << "ann.b.c@mail.example.com" << true;
    QTest::newRow("quoted local part") << "\"ann b\"@mail.com" << true;
    QTest::newRow("bracketed address") << "ann@[10.0.0.1]" << true;
    QTest::newRow("one-letter last label") << "ann@mail.c" << false;
    QTest::newRow("space in the local part") << "an n@mail.com" << false;
    QTest::newRow("no dot in the domain") << "ann@localhost" << false;
    QTest::newRow("three numbers in brackets") << "ann@[10.0.1]" << false;
    QTest::newRow("doubled dot") << "ann..b@mail.com" << false;
  }
  void emailPattern() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(address), valid);
  }

  // A restart begins again at N; at 1 the next tick gives 0 and nothing ticks after that.
  void countdownRestartsAndStops() {
    ResendCountdown countdown;
    countdown.setTimerSource(&clock_);
    countdown.start(kSmsCountdownS);
    QCOMPARE(countdownLabel(countdown.secondsLeft(), "Send"), QStringLiteral("60s"));
    clock_.advance(5000);
    QCOMPARE(countdown.secondsLeft(), 55);
    countdown.start(kSmsCountdownS);
    QCOMPARE(countdown.secondsLeft(), 60);
    clock_.advance(59000);
    // 60 less 59 leaves 1. If the timer of the first run were still ticking, more than 59 would
    // have been taken off by now.
    QCOMPARE(countdown.secondsLeft(), 1);
    clock_.advance(1000);
    QCOMPARE(countdown.secondsLeft(), 0);
    QVERIFY(!countdown.isRunning());
    QCOMPARE(countdownLabel(countdown.secondsLeft(), "Send"), QStringLiteral("Send"));
    // The countdown has given up its timer, rather than letting it run on at 0.
    QCOMPARE(clock_.pending(), std::size_t(0));
  }

  void captchaReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("picture");
    const Json kept{{"code", 0}, {"data", {{"captcha_id", " c1 "}, {"b64s", " iVBO "}}}};
    const Json blankId{{"code", 0}, {"data", {{"captcha_id", "  "}, {"b64s", "x"}}}};
    // Used for two rows: the same body is accepted with HTTP 200 and refused with 201, so there
    // the status alone decides.
    const Json textCode{{"code", "0"}, {"data", {{"captcha_id", "c2"}, {"b64s", "x"}}}};
    QTest::newRow("picture with blanks kept")
        << QString::fromStdString(kept.dump()) << 200 << true << "c1"
        << " iVBO ";
    QTest::newRow("blank id") << QString::fromStdString(blankId.dump()) << 200 << false << ""
                              << "";
    QTest::newRow("code as text 0")
        << QString::fromStdString(textCode.dump()) << 200 << true << "c2"
        << "x";
    QTest::newRow("HTTP 201") << QString::fromStdString(textCode.dump()) << 201 << false << ""
                              << "";
  }
  // The id is trimmed and must not be blank; the picture is passed on exactly as sent.
  void captchaReplies() {
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QString, id);
    QFETCH(QString, picture);
    // Accepted replies are fed in this way too: with status 200 and a body, the service sends
    // exactly the row's text.
    QVERIFY(
        svc_->failNext("/auth/captcha", Json{{"status", status}, {"body", body.toStdString()}}));
    const auto result = awaitTask(auth_->fetchCaptcha());
    QVERIFY(result);
    QCOMPARE(result->success, ok);
    if (ok) {
      QCOMPARE(result->data->captchaId, id);
      QCOMPARE(result->data->b64s, picture);
    } else {
      // No usable reply means no code from the service, so the caller gets the placeholder code
      // and a fixed message key, for a blank id and a wrong status alike.
      QCOMPARE(result->code, http::kNoBusinessCode);
      QCOMPARE(result->message, QStringLiteral("captcha_fetch_failed"));
    }
  }

  // The id and the answer are judged separately after trimming: " c1 " with a blank answer still
  // sends captcha_id, but a blank id sends neither key.
  void smsBodyCarriesCaptchaOnlyWhenSet_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("none") << ""
                          << "" << QStringList{"phone_e164", "scene"};
    QTest::newRow("blank answer") << " c1 "
                                  << "   " << QStringList{"phone_e164", "scene", "captcha_id"};
    QTest::newRow("blank id, blank answer") << "  "
                                            << "  " << QStringList{"phone_e164", "scene"};
    QTest::newRow("both") << "c1"
                          << " 42 "
                          << QStringList{"phone_e164", "scene", "captcha_id", "captcha_value"};
  }
  void smsBodyCarriesCaptchaOnlyWhenSet() {
    QFETCH(QString, id);
    QFETCH(QString, answer);
    QFETCH(QStringList, keys);
    // The outcome does not matter here; the test looks only at the body that reached the service.
    awaitTask(auth_->sendSmsCode(id, answer, QStringLiteral(" +8613800000000 "), "login"));
    const Json body = lastBody("/auth/sms/send");
    QStringList sent;
    for (const auto& [key, value] : body.items())
      sent << QString::fromStdString(key);
    // Both lists are sorted because the set of keys counts, not their order.
    sent.sort();
    QStringList expected = keys;
    expected.sort();
    QCOMPARE(sent, expected);
    QCOMPARE(QString::fromStdString(body.value("phone_e164", "")), "+8613800000000");
    if (body.contains("captcha_value"))
      QCOMPARE(QString::fromStdString(body["captcha_value"].get<std::string>()), "42");
  }

  // The plus sign and the country code count towards the 8 characters: "+155512" has 7 and is
  // refused, "+1555123" has 8 and passes. With nothing typed the number is empty, not a bare
  // country code.
  void phoneThresholds_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("e164");
    QTest::addColumn<bool>("canSend");
    QTest::newRow("empty") << "+1"
                           << ""
                           << "" << false;
    QTest::newRow("+1 and 4 digits") << "+1"
                                     << "5551"
                                     << "+15551" << false;
    QTest::newRow("+1 and 5 digits") << "+1"
                                     << "55512"
                                     << "+155512" << false;
    QTest::newRow("+1 and 6 digits") << "+1"
                                     << "555123"
                                     << "+1555123" << true;
    QTest::newRow("non-digits dropped") << "+86"
                                        << "138-0000 0000"
                                        << "+8613800000000" << true;
  }
  // In bind mode the region's options do not matter; the number needs 8 characters.
  void phoneThresholds() {
    QFETCH(QString, country);
    QFETCH(QString, typed);
    QFETCH(QString, e164);
    QFETCH(bool, canSend);
    nav_.arguments = QVariantMap{{"mode", "bind"}};
    auto phone = open<PhoneLoginController>();
    phone->setCountryCode(country);
    phone->setPhoneText(typed);
    QCOMPARE(phone->e164(), e164);
    QCOMPARE(phone->canSendCode(), canSend);
    // Five digits are too few in every row. Six are enough only if the number passes as well, so
    // canSubmit() then equals canSend.
    phone->setSmsCode(QStringLiteral("12345"));
    QVERIFY(!phone->canSubmit());
    phone->setSmsCode(QStringLiteral("123456"));
    QCOMPARE(phone->canSubmit(), canSend);
  }

  // Only a map whose mode is exactly "bind" selects binding; other capitals, a bare text or no
  // arguments fall back to login.
  void phoneMode_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<PhoneFlowMode>("mode");
    QTest::newRow("bind") << QVariant(QVariantMap{{"mode", "bind"}}) << PhoneFlowMode::bind;
    QTest::newRow("BIND") << QVariant(QVariantMap{{"mode", "BIND"}}) << PhoneFlowMode::login;
    QTest::newRow("not a map") << QVariant(QStringLiteral("bind")) << PhoneFlowMode::login;
    QTest::newRow("none") << QVariant() << PhoneFlowMode::login;
  }
  void phoneMode() {
    QFETCH(QVariant, arguments);
    QFETCH(PhoneFlowMode, mode);
    QCOMPARE(phoneFlowModeFor(arguments), mode);
  }

  // 10010 shows the captcha row with a fresh captcha; an empty answer then sends nothing; the
  // solved captcha gets the code out, the countdown runs 60 s and the code signs a new number in.
  void phoneSignInThroughTheCaptcha() {
    test::SnackbarCapture snacks;
    QVERIFY(svc_->request("POST", "/_control/captcha/require", Json{{"sms", true}}).ok());
    auto phone = open<PhoneLoginController>();
    // The sign-in options arrive from the service some time after open() returns, so they are
    // awaited before they are read.
    QTRY_VERIFY_WITH_TIMEOUT(phone->authMethodsLoaded(), 5000);
    QVERIFY(phone->authMethods().phoneLoginEnabled);
    // No country code is set, so the default applies; the code is later looked up under "+86".
    phone->setPhoneText(QStringLiteral("13800001111"));
    QVERIFY(awaitDone(phone->sendCode()));
    QVERIFY(phone->isCaptchaRequired());
    QVERIFY(!phone->captchaId().isEmpty());
    QVERIFY(phone->captchaPicture().startsWith("data:image/png;base64,"));
    QCOMPARE(snacks.last().title, QStringLiteral("phone_login_code_send_failed"));
    QCOMPARE(snacks.last().message, QStringLiteral("auth_error_captcha_required"));
    QVERIFY(snacks.last().atBottom);

    // The first attempt did reach the service, so the test compares with the count so far and not
    // with 0.
    const int sends = requestCount("/auth/sms/send");
    QVERIFY(awaitDone(phone->sendCode()));
    QCOMPARE(requestCount("/auth/sms/send"), sends);
    QCOMPARE(snacks.size(), 2);
    QCOMPARE(snacks.last().message, QStringLiteral("auth_error_captcha_required"));

    // Created only now, so the clearing that may go with the first captcha is not counted.
    QSignalSpy cleared(phone.get(), &PhoneLoginController::captchaAnswerCleared);
    // The blanks around the answer have to be trimmed for the service to accept it.
    phone->setCaptchaAnswer(" " + captchaAnswer() + " ");
    QVERIFY(awaitDone(phone->sendCode()));
    QCOMPARE(snacks.last().title, QStringLiteral("phone_login_code_sent_title"));
    QCOMPARE(phone->countdown(), 60);
    QVERIFY(!phone->canSendCode());
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(phone->captchaAnswer(), QString());
    clock_.advance(60000);
    QCOMPARE(phone->countdown(), 0);

    const QString sms = code("+8613800001111", "login");
    QCOMPARE(sms.size(), 6);
    phone->setSmsCode(sms);
    QVERIFY(awaitDone(phone->submit()));
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(auth_->user()->phoneE164, QStringLiteral("+8613800001111"));
    QCOMPARE(nav_.log, QStringList{"home"});
  }

  // A wrong code keeps the user out with the service's message; binding attaches the number to
  // the signed-in account and closes the page.
  void phoneBindAndRefusedSignIn() {
    test::SnackbarCapture snacks;
    auto phone = open<PhoneLoginController>();
    phone->setPhoneText(QStringLiteral("13800002222"));
    QVERIFY(awaitDone(phone->sendCode()));
    // Picks a code that is sure to be wrong: "000000", unless the service happened to issue just
    // that, and then "111111".
    phone->setSmsCode(QStringLiteral("000000") == code("+8613800002222", "login")
                          ? QStringLiteral("111111")
                          : QStringLiteral("000000"));
    QVERIFY(awaitDone(phone->submit()));
    QVERIFY(!auth_->isLoggedIn());
    QCOMPARE(snacks.last().title, QStringLiteral("login_error_failed"));
    QCOMPARE(snacks.last().message, QStringLiteral("invalid verification code"));

    QVERIFY(awaitTask(auth_->login("alice", DevService::alice().password))->success);
    // Changed while the controller is already open: the same object then sends the scene "bind",
    // so the mode is not fixed in onInit().
    nav_.arguments = QVariantMap{{"mode", "bind"}};
    // The first send started a 60 s countdown, which has to run out before another code can be
    // sent.
    clock_.advance(60000);
    phone->setPhoneText(QStringLiteral("13800003333"));
    QVERIFY(awaitDone(phone->sendCode()));
    QCOMPARE(QString::fromStdString(lastBody("/auth/sms/send").value("scene", "")), "bind");
    phone->setSmsCode(code("+8613800003333", "bind"));
    QVERIFY(awaitDone(phone->submit()));
    // The log holds this one entry, so binding does not also go home as a sign-in does.
    QCOMPARE(nav_.log, QStringList{"pop with true"});
    QCOMPARE(snacks.last().title, QStringLiteral("phone_bind_success_title"));
    QCOMPARE(auth_->user()->phoneE164, QStringLiteral("+8613800003333"));
  }

  // Signed out, binding sends nothing and reports the missing sign-in.
  void bindWithoutSessionSendsNothing() {
    const auto result = awaitTask(auth_->bindPhone("123456", "+8613800004444"));
    QVERIFY(result && !result->success);
    // The 401 is made up locally, as the request count below shows that nothing was sent.
    QCOMPARE(result->code, 401);
    QCOMPARE(result->message, QStringLiteral("auth_error_unauthorized"));
    QCOMPARE(requestCount("/users/bind-phone"), 0);
  }

  // Code, countdown of 300 s, a region change that stops it, then the registration signs in.
  void registrationEndToEnd() {
    test::SnackbarCapture snacks;
    auto reg = open<RegisterController>();
    QTRY_VERIFY_WITH_TIMEOUT(reg->authMethods().phoneRegisterEnabled, 5000);
    // A malformed address is turned down before any request, as the unchanged count confirms.
    QVERIFY(awaitDone(reg->sendCode(QStringLiteral("not-an-address"))));
    QCOMPARE(reg->errorText(), QStringLiteral("auth_error_email_invalid"));
    QCOMPARE(requestCount("/auth/send-code"), 0);

    QVERIFY(awaitDone(reg->sendCode(QStringLiteral(" new@yorb.local "))));
    QCOMPARE(reg->errorText(), QString());
    QCOMPARE(reg->countdown(), 300);
    QCOMPARE(snacks.last().message, QStringLiteral("auth_send_code_success"));
    const Json body = lastBody("/auth/send-code");
    QCOMPARE(QString::fromStdString(body.value("email", "")), "new@yorb.local");
    QVERIFY(!body.contains("captcha_id"));

    // Choosing the region already in use changes nothing, so the countdown goes on. The next call
    // is a real change: it stops the countdown, asks for a new code and saves the region.
    reg->changeRegion(AppRegion::cn);
    QCOMPARE(reg->countdown(), 300);
    QCOMPARE(reg->errorText(), QString());
    reg->changeRegion(AppRegion::global);
    QCOMPARE(reg->countdown(), 0);
    QVERIFY(reg->canSendCode());
    QCOMPARE(reg->errorText(), QStringLiteral("region_switched_resend_code"));
    QCOMPARE(loadAppRegion(), AppRegion::global);

    // Each of these two submits has one blank field, so the error names exactly that one.
    QVERIFY(awaitDone(reg->submit("new@yorb.local", "1", "   ")));
    QCOMPARE(reg->errorText(), QStringLiteral("auth_error_password_required"));
    QVERIFY(awaitDone(reg->submit("new@yorb.local", " ", "pw")));
    QCOMPARE(reg->errorText(), QStringLiteral("auth_error_email_code_required"));
    // The code sent before the region change still works, because both regions lead to the same
    // service here.
    QVERIFY(awaitDone(
        reg->submit(" new@yorb.local", code("new@yorb.local", "register"), "  s3cret  ")));
    QVERIFY(auth_->isLoggedIn());
    QCOMPARE(nav_.log, QStringList{"home"});
    const Json sent = lastBody("/auth/register");
    QCOMPARE(QString::fromStdString(sent.value("region", "")), "global");
    // The stand-in masks passwords in its request log: the trimmed one signs in.
    QVERIFY(awaitDone(auth_->logout()));
    QVERIFY(awaitTask(auth_->login("new@yorb.local", "s3cret"))->success);
  }

  // The address is checked before the captcha; a refused send renews the captcha; the reset
  // leaves only "/login" and the new password signs in.
  void passwordResetEndToEnd() {
    test::SnackbarCapture snacks;
    auto reset = open<ResetPasswordController>();
    // The page loads its first captcha by itself, with no call from the test after open().
    QTRY_VERIFY_WITH_TIMEOUT(!reset->captchaId().isEmpty(), 5000);
    // Both the captcha answer and the address are bad here, and the error about the address is the
    // one shown.
    QVERIFY(awaitDone(reset->sendCode(QString(), QStringLiteral("bad"))));
    QCOMPARE(reset->errorText(), QStringLiteral("auth_error_email_invalid"));
    const QString alice = DevService::alice().email;
    QVERIFY(awaitDone(reset->sendCode(QStringLiteral("  "), alice)));
    QCOMPARE(reset->errorText(), QStringLiteral("auth_error_captcha_required"));
    QCOMPARE(requestCount("/auth/send-code"), 0);

    const QString first = reset->captchaId();
    QVERIFY(awaitDone(reset->sendCode(QStringLiteral("wrong"), alice)));
    QCOMPARE(reset->errorText(), QStringLiteral("captcha incorrect"));
    // A refused answer uses up its captcha, so the user needs a new picture. The captchaAnswer()
    // call below runs after this and fetches the answer to the renewed one.
    QVERIFY(reset->captchaId() != first);
    QCOMPARE(reset->countdown(), 0);

    QVERIFY(awaitDone(reset->sendCode(captchaAnswer(), " " + alice + " ")));
    QCOMPARE(reset->errorText(), QString());
    QCOMPARE(reset->countdown(), 300);
    QCOMPARE(snacks.last().message, QStringLiteral("auth_send_code_success"));
    clock_.advance(10000);
    // 290 s are left at this point, so the 0 comes from the region change and not from time
    // running out.
    reset->changeRegion(AppRegion::global);
    QCOMPARE(reset->countdown(), 0);
    QCOMPARE(reset->errorText(), QStringLiteral("region_switched_resend_code"));

    QVERIFY(awaitDone(reset->submit(alice, code(alice, "reset"), "  n3w  ")));
    QCOMPARE(snacks.last().message, QStringLiteral("reset_success"));
    QCOMPARE(nav_.log, QStringList{"reset /login"});
    // A reset does not sign in by itself. The login below then shows that the new password was
    // trimmed from "  n3w  " to "n3w".
    QVERIFY(!auth_->isLoggedIn());
    QVERIFY(awaitTask(auth_->login("alice", "n3w"))->success);
  }
};

YORB_TEST(VerificationFlowsTest)
#include "VerificationFlowsTest.moc"
