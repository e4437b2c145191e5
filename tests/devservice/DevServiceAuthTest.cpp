/*
 * Exercises sign-in, token refresh, expiry and logout of the dev service from a client's side,
 * over HTTP and over its WebSocket. A login or refresh yields a grant, and the grant's access
 * token then travels either as the last argument of an HTTP call or inside an `auth` or `re_auth`
 * frame. Each test function starts a DevService of its own, so tokens and recorded frames do not
 * pass from one test to the next. The JSON builders and the sign-in helper assert nothing
 * themselves, so the tests must check what they get back.
 */
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpCall;
using yorb::test::httpPostJson;

namespace {

// The device id and platform match those in authFrame(), and later assertions compare them with
// what the service recorded, so change them together.
json loginBody(const QString& account, const QString& password) {
  return json{{"account", account.toStdString()},
              {"password", password.toStdString()},
              {"device_id", "macOS_test-device"},
              {"platform", "macOS"}};
}

// The fixed seq of 1 is the number the tests expect back in `auth_ack`. The result is a plain json
// value, so a test can spoil one field before sending it.
json authFrame(const std::string& token) {
  return json{
      {"cmd", "auth"},
      {"seq", 1},
      {"payload", {{"token", token}, {"device_id", "macOS_test-device"}, {"platform", "macOS"}}}};
}

} // namespace

class DevServiceAuthTest : public QObject {
  Q_OBJECT

private:
  // Signs in and returns the grant's data, failing the test when that does not work.
  json signIn(DevService& svc, const yorb::test::DevSeedAccount& account) {
    // Any failure comes back as a null json and nothing is asserted here, so callers check
    // `is_object()` before they read a token.
    const auto r = httpPostJson(nam_, svc.apiUrl("/auth/login"),
                                loginBody(account.username, account.password));
    // `is_object()` must come before `value()`, which throws on a json that is not an object. The
    // default of -1 keeps a missing code from passing as 0, the success code.
    if (!r.finished || r.status != 200 || !r.body.is_object() || r.body.value("code", -1) != 0) {
      return json();
    }
    return r.body["data"];
  }

  QNetworkAccessManager nam_;

private Q_SLOTS:
  // Follows the whole path of a client: sign in, open the socket endpoint named in the grant,
  // authenticate with the grant's token, then ping. At the end the control routes show the same
  // session as the service saw it.
  void signInThenAuthenticateSocket() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));

    const auto login =
        httpPostJson(nam_, svc.apiUrl("/auth/login"),
                     loginBody(QStringLiteral("alice"), DevService::alice().password));
    QVERIFY(login.finished);
    QCOMPARE(login.status, 200);
    QCOMPARE(login.body.value("code", -1), 0);
    const json data = login.body["data"];
    QVERIFY(!data.value("access_token", "").empty());
    QVERIFY(!data.value("refresh_token", "").empty());
    QCOMPARE(data.value("expires_in", 0), 7200);
    QCOMPARE(data.value("region", ""), std::string("cn"));
    QCOMPARE(QString::fromStdString(data.value("ws_endpoint", "")), svc.wsUrl().toString());
    const json user = data["user"];
    QCOMPARE(user.value("id", ""), std::string("1001"));
    QCOMPARE(user.value("username", ""), std::string("alice"));
    QCOMPARE(user.value("nickname", ""), std::string("Alice"));
    QCOMPARE(user.value("email", ""), std::string("alice@example.test"));
    // The user object is sent to clients, so the account's password must not appear in it.
    QVERIFY(!user.contains("password"));

    FrameSocket ws;
    // Opens the address taken from the grant instead of `svc.wsUrl()`, so the endpoint handed to
    // clients is proved to be usable and not merely equal as text.
    QVERIFY(ws.open(QUrl(QString::fromStdString(data["ws_endpoint"]))));
    ws.send(authFrame(data["access_token"]));
    const auto ack = ws.waitFor("auth_ack");
    QVERIFY(ack.has_value());
    QCOMPARE((*ack)["seq"], json(1));
    const json payload = (*ack)["payload"];
    QCOMPARE(payload.value("code", -1), 0);
    QCOMPARE(payload.value("user_id", ""), std::string("1001"));
    QCOMPARE(payload.value("latest_inbox_seq", -1), 42);

    // The heartbeat answers with the ping's sequence number.
    ws.send(json{{"cmd", "ping"}, {"seq", 1766300000123}, {"payload", json::object()}});
    const auto pong = ws.waitFor("pong");
    QVERIFY(pong.has_value());
    // This number does not fit in 32 bits, so the comparison also fails if the sequence number is
    // narrowed anywhere on its way through the service.
    QCOMPARE((*pong)["seq"], json(1766300000123));

    // The argument filters by `cmd`: the ping sent above is recorded too, but must not be counted
    // here.
    const json sent = svc.receivedFrames(QStringLiteral("auth"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["frame"]["payload"]["device_id"], json("macOS_test-device"));
    const json connections =
        svc.request("GET", QStringLiteral("/_control/socket/connections")).data();
    QCOMPARE(connections.size(), size_t(1));
    QCOMPARE(connections[0]["authenticated"], json(true));
    QCOMPARE(connections[0]["user_id"], json("1001"));
    QCOMPARE(connections[0]["platform"], json("macOS"));
  }

  // Two kinds of refusal are told apart: well-formed but wrong credentials give 401 with 10001,
  // while input that cannot be a sign-in gives 400 with 10003. A wrong password and an unknown
  // account share status and code, so that pair does not reveal whether an account exists.
  void signIn_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("nickname"); // of the signed-in user; empty for refusals

    const auto body = [](const QString& account, const QString& password) {
      // The column holds raw bytes, not json, so that the rows with malformed bodies can use the
      // same test function.
      return QByteArray::fromStdString(loginBody(account, password).dump());
    };
    const QString alicePw = DevService::alice().password;
    QTest::newRow("wrong password") << body("alice", "alice-pass-2") << 401 << 10001 << QString();
    QTest::newRow("unknown account") << body("nobody", alicePw) << 401 << 10001 << QString();
    // This row and the next only make sense together: carol's seeded password must differ from its
    // trimmed form, so that the exact text is accepted and the trimmed text is refused.
    QTest::newRow("password is not trimmed")
        << body("carol", DevService::carol().password.trimmed()) << 401 << 10001 << QString();
    QTest::newRow("password with spaces as sent")
        << body("carol", DevService::carol().password) << 200 << 0 << QStringLiteral("Carol");
    QTest::newRow("e-mail in other letter case")
        << body(" ALICE@Example.test ", alicePw) << 200 << 0 << QStringLiteral("Alice");
    QTest::newRow("no nickname: the username")
        << body("bob", DevService::bob().password) << 200 << 0 << QStringLiteral("bob");
    QTest::newRow("empty password") << body("alice", "") << 400 << 10003 << QString();
    // Two spaces trim to nothing, so this counts as a missing account (400) and not as an unknown
    // one (401).
    QTest::newRow("blank account") << body("  ", alicePw) << 400 << 10003 << QString();
    QTest::newRow("not JSON") << QByteArray("account=alice") << 400 << 10003 << QString();
    QTest::newRow("JSON but not an object") << QByteArray("[1]") << 400 << 10003 << QString();
  }

  // Shares its name with the helper above but takes no arguments. Qt Test runs this one, once for
  // each row of signIn_data().
  void signIn() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QString, nickname);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));

    const auto r = httpCall(nam_, "POST", svc.apiUrl("/auth/login"), body);
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    // Prints the raw response on failure, and stops the test before `value()` could throw on a
    // body that is not an object.
    QVERIFY2(r.body.is_object(), r.raw.constData());
    QCOMPARE(r.body.value("code", -1), code);
    QVERIFY(r.body.contains("msg") && r.body.contains("data"));
    if (code == 0) {
      QCOMPARE(QString::fromStdString(r.body["data"]["user"].value("nickname", "")), nickname);
    } else {
      // A refusal keeps the same three keys as a success, with `data` present but null and a
      // message that is not empty.
      QVERIFY(r.body["data"].is_null());
      QVERIFY(!r.body.value("msg", "").empty());
    }
  }

  void socketRefusesBadTokens_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("unknown token") << QStringLiteral("unknown");
    QTest::newRow("empty token") << QStringLiteral("empty");
    QTest::newRow("no payload") << QStringLiteral("no payload");
    QTest::newRow("token replaced by a refresh") << QStringLiteral("rotated");
    QTest::newRow("token expired") << QStringLiteral("expired");
  }

  // Every row starts from a valid grant and spoils one thing, so the refusal can be put down to
  // that one change.
  void socketRefusesBadTokens() {
    QFETCH(QString, kind);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json grant = signIn(svc, DevService::alice());
    QVERIFY(grant.is_object());

    // The frame is built before the token is rotated or expired. Those two rows leave it untouched
    // and make its token stale on the service's side instead.
    json frame = authFrame(grant["access_token"]);
    if (kind == "unknown") frame["payload"]["token"] = "at_0123456789";
    if (kind == "empty") frame["payload"]["token"] = "";
    if (kind == "no payload") frame.erase("payload");
    if (kind == "rotated") {
      const auto r = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                  json{{"refresh_token", grant["refresh_token"]}});
      QVERIFY(r.finished);
      QCOMPARE(r.body.value("code", -1), 0);
    }
    // The result is the number of grants expired: alice signed in once, so it is 1.
    if (kind == "expired") QCOMPARE(svc.expireTokens(DevService::alice().id), 1);

    FrameSocket ws;
    QVERIFY(ws.open(svc.wsUrl()));
    ws.send(frame);
    const auto ack = ws.waitFor("auth_ack");
    QVERIFY(ack.has_value());
    // Even the frame without a payload gets an `auth_ack` with code 10001, not silence or a bare
    // disconnect.
    QCOMPARE((*ack)["payload"].value("code", -1), 10001);
    QVERIFY(!(*ack)["payload"].value("msg", "").empty());
    // A refused socket is not the user's: frames for the user do not reach it.
    QCOMPARE(svc.injectFrame(json{{"cmd", "push_msg"}}, DevService::alice().id), 0);
  }

  // One refresh replaces both tokens. The test then tries the old refresh token, the old access
  // token and the new access token in turn, so both sides of the rotation are covered.
  void refreshRotatesTokens() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json first = signIn(svc, DevService::alice());
    QVERIFY(first.is_object());

    const auto refreshed = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                        json{{"refresh_token", first["refresh_token"]}});
    QVERIFY(refreshed.finished);
    QCOMPARE(refreshed.status, 200);
    QCOMPARE(refreshed.body.value("code", -1), 0);
    const json second = refreshed.body["data"];
    QVERIFY(!second.value("access_token", "").empty());
    QVERIFY(second["access_token"] != first["access_token"]);
    QVERIFY(second["refresh_token"] != first["refresh_token"]);
    QCOMPARE(second.value("expires_in", 0), 7200);
    QCOMPARE(second["user"]["id"], json("1001"));

    // The old refresh token is spent; the old access token no longer opens anything.
    const auto replay = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                     json{{"refresh_token", first["refresh_token"]}});
    QVERIFY(replay.finished);
    QCOMPARE(replay.status, 401);
    // A bad refresh token has its own code, 10002, while a bad access token gives 10001. Both come
    // with status 401, so only the code tells them apart.
    QCOMPARE(replay.body.value("code", -1), 10002);
    const auto oldProfile = httpCall(nam_, "GET", svc.apiUrl("/users/profile"), std::nullopt,
                                     QString::fromStdString(first["access_token"]));
    QVERIFY(oldProfile.finished);
    QCOMPARE(oldProfile.status, 401);
    QCOMPARE(oldProfile.body.value("code", -1), 10001);

    const auto profile = httpCall(nam_, "GET", svc.apiUrl("/users/profile"), std::nullopt,
                                  QString::fromStdString(second["access_token"]));
    QVERIFY(profile.finished);
    QCOMPARE(profile.status, 200);
    QCOMPARE(profile.body["data"]["username"], json("alice"));

    const auto missing = httpPostJson(nam_, svc.apiUrl("/auth/refresh"), json::object());
    QVERIFY(missing.finished);
    // A body without a refresh token is malformed input and gives 400, as opposed to the 401 for a
    // token that is present but spent.
    QCOMPARE(missing.status, 400);
  }

  // The state a client's 401 -> refresh -> retry path meets: the access token is refused, the
  // refresh token still works, and only that user is affected.
  void expiredAccessTokenStillRefreshes() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json alice = signIn(svc, DevService::alice());
    // Bob's grant is the control: it has to keep working after alice's tokens expire.
    const json bob = signIn(svc, DevService::bob());
    QVERIFY(alice.is_object() && bob.is_object());
    QCOMPARE(svc.expireTokens(DevService::alice().id), 1);

    // Takes any json with an `access_token`, so it serves both a sign-in grant and the data of a
    // refresh response.
    const auto profileOf = [&](const json& grant) {
      return httpCall(nam_, "GET", svc.apiUrl("/users/profile"), std::nullopt,
                      QString::fromStdString(grant["access_token"]));
    };
    const auto refused = profileOf(alice);
    QVERIFY(refused.finished);
    QCOMPARE(refused.status, 401);
    QCOMPARE(refused.body.value("code", -1), 10001);
    QCOMPARE(profileOf(bob).status, 200);

    const auto refreshed = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                        json{{"refresh_token", alice["refresh_token"]}});
    QVERIFY(refreshed.finished);
    QCOMPARE(refreshed.body.value("code", -1), 0);
    QCOMPARE(profileOf(refreshed.body["data"]).status, 200);

    const auto anonymous = httpCall(nam_, "GET", svc.apiUrl("/users/profile"));
    QVERIFY(anonymous.finished);
    QCOMPARE(anonymous.status, 401);
  }

  // A refresh retires the token this socket signed in with, and `re_auth` hands the socket the new
  // one without reconnecting. The socket has to be authenticated first, since the last step checks
  // that it stays bound to its user.
  void reAuthRenewsTheSocketsToken() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json alice = signIn(svc, DevService::alice());
    const json bob = signIn(svc, DevService::bob());
    QVERIFY(alice.is_object() && bob.is_object());
    FrameSocket ws;
    QVERIFY(ws.open(svc.wsUrl()));
    ws.send(authFrame(alice["access_token"]));
    const auto ack = ws.waitFor("auth_ack");
    QVERIFY(ack && (*ack)["payload"].value("code", -1) == 0);

    const auto refreshed = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                        json{{"refresh_token", alice["refresh_token"]}});
    QCOMPARE(refreshed.body.value("code", -1), 0);
    ws.send(json{{"cmd", "re_auth"},
                 {"seq", 1766300000999},
                 {"payload", {{"token", refreshed.body["data"]["access_token"]}}}});
    const auto renewed = ws.waitFor("re_auth_ack");
    QVERIFY(renewed.has_value());
    QCOMPARE((*renewed)["seq"], json(1766300000999));
    QCOMPARE((*renewed)["payload"].value("code", -1), 0);
    // The full lifetime is 7200 seconds. Asking for more than 7000 leaves room for time that
    // passes between the refresh and this reply.
    QVERIFY((*renewed)["payload"].value("expires_in", 0) > 7000);

    // Another user's token cannot take over this socket.
    ws.send(json{{"cmd", "re_auth"}, {"seq", 2}, {"payload", {{"token", bob["access_token"]}}}});
    // Bob's token is itself valid, so the refusal comes from the change of user. The first
    // `re_auth_ack` was already taken above, so this wait is for the second.
    const auto refused = ws.waitFor("re_auth_ack");
    QVERIFY(refused.has_value());
    QCOMPARE((*refused)["payload"].value("code", -1), 10001);
  }

  // Logging out with the access token must retire the refresh token as well, or a client could go
  // on obtaining new grants after signing out.
  void logoutEndsTheGrant() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const json grant = signIn(svc, DevService::alice());
    QVERIFY(grant.is_object());
    const QString token = QString::fromStdString(grant["access_token"]);
    const auto out = httpPostJson(nam_, svc.apiUrl("/auth/logout"),
                                  json{{"device_id", "macOS_test-device"}}, token);
    QVERIFY(out.finished);
    QCOMPARE(out.body.value("code", -1), 0);
    QCOMPARE(httpCall(nam_, "GET", svc.apiUrl("/users/profile"), std::nullopt, token).status, 401);
    const auto refresh = httpPostJson(nam_, svc.apiUrl("/auth/refresh"),
                                      json{{"refresh_token", grant["refresh_token"]}});
    QCOMPARE(refresh.body.value("code", -1), 10002);
  }

  void authMethodsByRegion_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("phoneLogin");
    QTest::addColumn<bool>("phoneRegister");
    QTest::newRow("cn") << "?region=cn" << 200 << "cn" << true << true;
    // The seed built in the test sets only `phone_login_enabled` for global, so registration stays
    // false.
    QTest::newRow("global, as seeded") << "?region=global" << 200 << "global" << true << false;
    // Without a query the service answers for its own region, which the default seed makes cn.
    QTest::newRow("no region: the service's") << "" << 200 << "cn" << true << true;
    QTest::newRow("unknown region") << "?region=mars" << 400 << "" << false << false;
  }
  // The sign-in options of a region: defaults, or what the seed says for a region.
  void authMethodsByRegion() {
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QString, region);
    QFETCH(bool, phoneLogin);
    QFETCH(bool, phoneRegister);
    // Starts from the default seed and replaces only `auth_methods`, so the rest stays a seed the
    // service accepts. It is passed to the constructor because the service reads it at start.
    json seed = json::parse(DevService::defaultSeed().toStdString());
    // nlohmann turns a list of pairs that start with a string into an object, so this is
    // {"global": {"phone_login_enabled": true}}.
    seed["auth_methods"] = {{"global", {{"phone_login_enabled", true}}}};
    DevService svc(QByteArray::fromStdString(seed.dump()));
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    // The query is appended as text, so the row with an empty query requests the plain route.
    const auto r = httpCall(nam_, "GET", QUrl(svc.apiUrl("/auth/methods").toString() + query));
    QVERIFY(r.finished);
    QCOMPARE(r.status, status);
    if (status != 200) {
      QCOMPARE(r.body.value("code", -1), 10003);
      return;
    }
    QCOMPARE(r.body.value("code", -1), 0);
    const json data = r.body["data"];
    QCOMPARE(QString::fromStdString(data.value("region", "")), region);
    QCOMPARE(data.value("phone_login_enabled", false), phoneLogin);
    // A missing flag also reads as false, so the global row passes whether the service sends false
    // or leaves the field out.
    QCOMPARE(data.value("phone_register_enabled", false), phoneRegister);
  }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
// Without it the class's meta-object code would not be part of this unit and linking would fail.
YORB_TEST(DevServiceAuthTest)
#include "DevServiceAuthTest.moc"
