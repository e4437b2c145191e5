#include "DevService.h"
#include "TestRegistry.h"

#include <QImage>
#include <QUrl>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;

// The stand-in's captcha, codes and the flows that use them.
class DevServiceVerificationTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The captcha is a real PNG; its answer is single-use and unlocks a code once SMS codes need
  // one (10010 before, 10011 for a used or wrong answer).
  void captchaGuardsSmsCodes() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const DevService::Reply captcha = svc.request("GET", "/v1/auth/captcha");
    QVERIFY(captcha.ok());
    const QString id = QString::fromStdString(captcha.data().value("captcha_id", ""));
    const QString b64s = QString::fromStdString(captcha.data().value("b64s", ""));
    QVERIFY(b64s.startsWith("data:image/png;base64,"));
    // Skips the prefix checked above, "data:image/png;base64,", which is 22 characters long, and
    // decodes the rest.
    const QImage image = QImage::fromData(QByteArray::fromBase64(b64s.mid(22).toLatin1()), "PNG");
    QCOMPARE(image.size(), QSize(120, 44));

    // Switched on for SMS alone; from here a send without a solved captcha is refused.
    QVERIFY(svc.request("POST", "/_control/captcha/require", json{{"sms", true}}).ok());
    const json phone{{"phone_e164", "+8613800009999"}, {"scene", "login"}};
    QCOMPARE(svc.request("POST", "/v1/auth/sms/send", phone).body.value("code", 0), 10010);
    const QString answer = QString::fromStdString(
        svc.request("GET", "/_control/captcha/answer").data().value("answer", ""));
    // A copy, so the captcha fields are added to the same phone and scene that were refused a
    // moment ago.
    json solved = phone;
    solved["captcha_id"] = id.toStdString();
    solved["captcha_value"] = answer.toStdString();
    QVERIFY(svc.request("POST", "/v1/auth/sms/send", solved).ok());
    // The very same request fails the second time, because the send before it used up the captcha.
    QCOMPARE(svc.request("POST", "/v1/auth/sms/send", solved).body.value("code", 0), 10011);

    // The plus sign is written as %2B, since a bare + in a query can be read as a space and the
    // number would not match.
    const QString code = QString::fromStdString(
        svc.request("GET", "/_control/codes?target=%2B8613800009999&scene=login")
            .data()
            .value("code", ""));
    QCOMPARE(code.size(), 6);
    json login{{"phone_e164", "+8613800009999"}, {"code", code.toStdString()}};
    const DevService::Reply grant = svc.request("POST", "/v1/auth/phone/login-code", login);
    QVERIFY(grant.ok());
    QCOMPARE(grant.data()["user"].value("phone_e164", ""), "+8613800009999");
    // Used once.
    QVERIFY(!svc.request("POST", "/v1/auth/phone/login-code", login).ok());
  }

  // Registration refuses a known address; the reset code needs a captcha and sets the password.
  void emailCodes() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const std::string alice = DevService::alice().email.toStdString();
    QCOMPARE(
        svc.request("POST", "/v1/auth/send-code", json{{"email", alice}, {"scene", "register"}})
            .body.value("code", 0),
        10013);
    // Unlike SMS codes, the reset code asks for a captcha without being switched to do so through
    // the control API.
    QCOMPARE(svc.request("POST", "/v1/auth/send-code", json{{"email", alice}, {"scene", "reset"}})
                 .body.value("code", 0),
             10010);
    const DevService::Reply captcha = svc.request("GET", "/v1/auth/captcha");
    const std::string answer =
        svc.request("GET", "/_control/captcha/answer").data().value("answer", "");
    QVERIFY(svc.request("POST", "/v1/auth/send-code",
                        json{{"email", alice},
                             {"scene", "reset"},
                             {"captcha_id", captcha.data()["captcha_id"]},
                             {"captcha_value", answer}})
                .ok());
    // The address is percent-encoded because it becomes part of a query string.
    const std::string code =
        svc.request("GET",
                    "/_control/codes?target=" +
                        QString::fromLatin1(QUrl::toPercentEncoding(DevService::alice().email)) +
                        "&scene=reset")
            .data()
            .value("code", "");
    QVERIFY(svc.request("POST", "/v1/auth/reset-password",
                        json{{"email", alice}, {"new_password", "fresh"}, {"email_code", code}})
                .ok());
    // Signs in by user name although the reset was made by email, which shows that the new
    // password reached Alice's account.
    QVERIFY(svc.request("POST", "/v1/auth/login", json{{"account", "alice"}, {"password", "fresh"}})
                .ok());
  }
};

YORB_TEST(DevServiceVerificationTest)
#include "DevServiceVerificationTest.moc"
