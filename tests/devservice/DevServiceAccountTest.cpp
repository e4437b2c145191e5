/*
 * Exercises the signed-in user's own account routes against a fresh service in each test. The
 * usual path is to sign in as the seeded user alice, pass the token to the route under test, and
 * then confirm the effect from outside by reading the profile or signing in again. A missing or
 * dead token shows up as HTTP status 401, while refused input shows up as a nonzero "code" in the
 * JSON body, so the tests check one or the other.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::httpCall;
using yorb::test::httpPostJson;

namespace {

// Gives the access token, or an empty string when the sign-in is refused or the answer holds no
// token. The tests use that emptiness as the sign that a name and password pair no longer works.
QString signIn(QNetworkAccessManager& nam, const DevService& svc, const QString& account,
               const QString& password) {
  // Account and password travel as std::string because the JSON library does not take a QString.
  const auto r =
      httpPostJson(nam, svc.apiUrl("/auth/login"),
                   json{{"account", account.toStdString()}, {"password", password.toStdString()}});
  // A missing "code" falls back to -1, so an answer without one counts as a failure and not as
  // success.
  if (r.status != 200 || !r.body.is_object() || r.body.value("code", -1) != 0) return {};
  return QString::fromStdString(r.body["data"].value("access_token", ""));
}

yorb::test::HttpResult put(QNetworkAccessManager& nam, const DevService& svc, const char* path,
                           const json& body, const QString& token) {
  return httpCall(nam, "PUT", svc.apiUrl(QString::fromLatin1(path)),
                  QByteArray::fromStdString(body.dump()), token);
}

// The object check must come first, because value() throws on any other JSON type. A body that is
// not an object gives -1, which differs from success (0) and from the refusal codes the tests
// expect.
int code(const yorb::test::HttpResult& r) {
  return r.body.is_object() ? r.body.value("code", -1) : -1;
}

// A multipart upload with one part named `name` holding `bytes`.
yorb::test::HttpResult upload(QNetworkAccessManager& nam, const QUrl& url, const QByteArray& name,
                              const QByteArray& bytes, const QString& token) {
  // The form has no parent yet. It has to outlive this function's call to post(), since the
  // network manager reads the body from it while sending.
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  QHttpPart part;
  part.setHeader(QNetworkRequest::ContentDispositionHeader,
                 "form-data; name=\"" + name + "\"; filename=\"me.png\"");
  part.setBody(bytes);
  form->append(part);
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  QNetworkReply* reply = nam.post(request, form);
  // From here the reply owns the form, so the deleteLater() below frees both.
  form->setParent(reply);
  QSignalSpy finished(reply, &QNetworkReply::finished);
  yorb::test::HttpResult result;
  // Runs the event loop for up to ten seconds. The spy is attached before the loop gets to run, so
  // the finished signal cannot slip past it.
  result.finished = finished.wait(10000);
  // Without an HTTP answer the attribute is an invalid variant, and toInt() turns that into 0.
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.raw = reply->readAll();
  // With exceptions off, text that is not JSON becomes a discarded value. That is not an object,
  // so code() reports -1 for it.
  result.body = json::parse(result.raw.toStdString(), nullptr, false);
  reply->deleteLater();
  return result;
}

} // namespace

// The stand-in's own-account routes: password with its mailed code, profile, username, avatar
// and deletion.
class DevServiceAccountTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void passwordChangeNeedsTheMailedCode() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkAccessManager nam;
    const DevSeedAccount alice = DevService::alice();
    const QString token = signIn(nam, svc, alice.username, alice.password);
    QVERIFY(!token.isEmpty());
    // The first request carries no token and is stopped at the door; the second differs only in
    // having one.
    QCOMPARE(httpPostJson(nam, svc.apiUrl("/users/password/email-code"), json::object()).status,
             401);
    QCOMPARE(
        code(httpPostJson(nam, svc.apiUrl("/users/password/email-code"), json::object(), token)),
        0);
    // No mail is read here: the control route hands out the code by address and scene. The address
    // is percent-encoded so that characters such as "&" cannot split the query. A missing code
    // gives an empty string, which the length check below catches.
    const std::string mailed =
        svc.request("GET", "/_control/codes?target=" +
                               QString::fromLatin1(QUrl::toPercentEncoding(alice.email)) +
                               "&scene=password")
            .data()
            .value("code", "");
    QCOMPARE(mailed.size(), size_t(6));
    const QUrl change = svc.apiUrl("/users/password");
    // Seven characters can never equal the six-character mailed code, so this refusal does not
    // depend on chance. It also leaves the mailed code usable, as the next call shows.
    QCOMPARE(
        code(httpPostJson(nam, change,
                          json{{"new_password", "n3w-secret"}, {"email_code", "000000x"}}, token)),
        10012);
    QCOMPARE(code(httpPostJson(
                 nam, change, json{{"new_password", "n3w-secret"}, {"email_code", mailed}}, token)),
             0);
    // Both halves matter: the old password must stop working and the new one must start.
    QVERIFY(signIn(nam, svc, alice.username, alice.password).isEmpty());
    QVERIFY(!signIn(nam, svc, alice.username, "n3w-secret").isEmpty());
    // The code was used up.
    QCOMPARE(code(httpPostJson(nam, change, json{{"new_password", "again"}, {"email_code", mailed}},
                               token)),
             10012);
  }

  void profileAndUsername() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkAccessManager nam;
    const DevSeedAccount alice = DevService::alice();
    const QString token = signIn(nam, svc, alice.username, alice.password);
    QVERIFY(!token.isEmpty());
    // A nickname of spaces only counts as no nickname.
    QCOMPARE(code(put(nam, svc, "/users/profile", json{{"nickname", "  "}}, token)), 10003);
    QCOMPARE(code(put(nam, svc, "/users/profile",
                      json{{"nickname", "Al"}, {"introduction", "line 1\nline 2"}}, token)),
             0);
    // Three letters are refused, and so is the hyphenated name after it, while "alice_2" with its
    // digit and underscore passes further down.
    QCOMPARE(code(put(nam, svc, "/users/username", json{{"username", "abc"}}, token)), 10003);
    QCOMPARE(code(put(nam, svc, "/users/username", json{{"username", "a-bcd"}}, token)), 10003);
    // A name that is already taken has its own code, 10013, apart from the 10003 for an
    // unacceptable one.
    QCOMPARE(code(put(nam, svc, "/users/username",
                      json{{"username", DevService::carol().username.toStdString()}}, token)),
             10013);
    // The three refused attempts above did not use up the one allowed change.
    QCOMPARE(code(put(nam, svc, "/users/username", json{{"username", "alice_2"}}, token)), 0);
    // Once only.
    QCOMPARE(code(put(nam, svc, "/users/username", json{{"username", "alice_3"}}, token)), 10003);
    const auto profile = httpCall(nam, "GET", svc.apiUrl("/users/profile"), std::nullopt, token);
    QCOMPARE(code(profile), 0);
    const json user = profile.body["data"];
    QCOMPARE(user.value("nickname", ""), "Al");
    QCOMPARE(user.value("introduction", ""), "line 1\nline 2");
    QCOMPARE(user.value("username", ""), "alice_2");
    QCOMPARE(user.value("username_modified", false), true);
    // The new name works for sign-in with the password unchanged.
    QVERIFY(!signIn(nam, svc, "alice_2", alice.password).isEmpty());
  }

  void avatarUploadIsServedBack() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkAccessManager nam;
    const DevSeedAccount alice = DevService::alice();
    const QString token = signIn(nam, svc, alice.username, alice.password);
    QVERIFY(!token.isEmpty());
    const QUrl url = svc.apiUrl("/users/avatar");
    // Two ways to send no usable file: a part under the wrong name, and the right part with
    // nothing in it.
    QCOMPARE(code(upload(nam, url, "picture", "bytes", token)), 10003);
    QCOMPARE(code(upload(nam, url, "file", QByteArray(), token)), 10003);
    // The empty token still sends an Authorization header, just with nothing after "Bearer". The
    // refusal is read from the HTTP status here and not from the body.
    QCOMPARE(upload(nam, url, "file", "bytes", QString()).status, 401);
    // Bytes that look like a part boundary stay inside the part.
    const QByteArray picture = QByteArrayLiteral("\x89PNG\r\n\x1a\n--not-a-boundary\r\nrest");
    const auto sent = upload(nam, url, "file", picture, token);
    QCOMPARE(code(sent), 0);
    const QString avatar = QString::fromStdString(sent.body["data"].value("avatar_url", ""));
    QVERIFY(avatar.startsWith("http://127.0.0.1:"));
    // The picture is fetched without passing a token.
    const auto fetched = httpCall(nam, "GET", QUrl(avatar));
    QCOMPARE(fetched.status, 200);
    // Compares raw bytes, so a changed line ending or a cut at the inner "--" would show.
    QCOMPARE(fetched.raw, picture);
    const auto profile = httpCall(nam, "GET", svc.apiUrl("/users/profile"), std::nullopt, token);
    QCOMPARE(QString::fromStdString(profile.body["data"].value("avatar_url", "")), avatar);
  }

  void deletionEndsTheAccount() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkAccessManager nam;
    const DevSeedAccount alice = DevService::alice();
    const QString token = signIn(nam, svc, alice.username, alice.password);
    QVERIFY(!token.isEmpty());
    // This refused call must leave the account in place, or the next one could not succeed with
    // the token.
    QCOMPARE(httpCall(nam, "DELETE", svc.apiUrl("/users/me")).status, 401);
    QCOMPARE(code(httpCall(nam, "DELETE", svc.apiUrl("/users/me"), std::nullopt, token)), 0);
    // The token was valid a moment ago, so deletion also ends sessions that are already open.
    QCOMPARE(httpCall(nam, "GET", svc.apiUrl("/users/profile"), std::nullopt, token).status, 401);
    QVERIFY(signIn(nam, svc, alice.username, alice.password).isEmpty());
    // Bob can still sign in, so alice's failure comes from her deletion and not from a broken
    // login route.
    QVERIFY(!signIn(nam, svc, DevService::bob().username, DevService::bob().password).isEmpty());
  }
};

YORB_TEST(DevServiceAccountTest)
#include "DevServiceAccountTest.moc"
