/*
 * Checks the controls that tests use to steer the dev service: scripted HTTP failures, the request
 * log, injected and recorded socket frames, dropped sockets, scripted socket replies and bad
 * seeds. Most tests set something up through DevService, act as a client through HTTP or a
 * FrameSocket, and then compare what the client saw or what the service recorded. Scripts have to
 * be in place before the request or frame they are meant for, and are used up as they apply. Where
 * the absence of a frame matters, a later frame on the same socket serves as the marker that
 * everything before it has arrived.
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

class DevServiceControlTest : public QObject {
  Q_OBJECT

private:
  QNetworkAccessManager nam_;

  // Returns the result unchecked, because the scripted-failure test needs to see failed sign-ins
  // as well as good ones.
  yorb::test::HttpResult login(DevService& svc, const yorb::test::DevSeedAccount& account) {
    return httpPostJson(nam_, svc.apiUrl("/auth/login"),
                        json{{"account", account.username.toStdString()},
                             {"password", account.password.toStdString()}});
  }

  // A socket signed in as the account; false when any step fails.
  bool connectAs(DevService& svc, const yorb::test::DevSeedAccount& account, FrameSocket& ws) {
    const auto r = login(svc, account);
    // The order matters: `value()` is only reached for a finished reply, and the socket is only
    // opened once a token is there to send.
    if (!r.finished || r.body.value("code", -1) != 0 || !ws.open(svc.wsUrl())) return false;
    ws.send(json{
        {"cmd", "auth"},
        {"seq", 1},
        {"payload",
         {{"token", r.body["data"]["access_token"]}, {"device_id", "d"}, {"platform", "macOS"}}}});
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

private Q_SLOTS:
  // A spec with only an error status gets code 50001 by default, and one with only a body or a
  // code keeps status 200. Rows with 0 failures expect the real answer.
  void scriptedFailureHitsTheNextRequestsOnly_data() {
    QTest::addColumn<QByteArray>("spec");
    QTest::addColumn<int>("failures"); // how many sign-ins it spoils
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");       // -1: the body is not JSON
    QTest::addColumn<QByteArray>("raw"); // expected raw body when not JSON
    QTest::addColumn<int>("minElapsedMs");

    QTest::newRow("status 500") << QByteArray(R"({"status":500})") << 1 << 500 << 50001
                                << QByteArray() << 0;
    QTest::newRow("not JSON") << QByteArray(R"({"body":"<html>oops</html>"})") << 1 << 200 << -1
                              << QByteArray("<html>oops</html>") << 0;
    QTest::newRow("business code")
        << QByteArray(R"({"code":10002,"msg":"nope"})") << 1 << 200 << 10002 << QByteArray() << 0;
    // A delay alone replaces nothing: the sign-in succeeds, but no sooner than after 400 ms.
    QTest::newRow("stall, then the real answer")
        << QByteArray(R"({"delay_ms":400})") << 0 << 200 << 0 << QByteArray() << 400;
    QTest::newRow("stalled 503") << QByteArray(R"({"delay_ms":300,"status":503})") << 1 << 503
                                 << 50001 << QByteArray() << 300;
    QTest::newRow("two in a row") << QByteArray(R"({"status":502,"count":2})") << 2 << 502 << 50001
                                  << QByteArray() << 0;
    // Sign-in is a POST, so a failure scripted for GET must let it through.
    QTest::newRow("other method untouched")
        << QByteArray(R"({"status":500,"method":"GET"})") << 0 << 200 << 0 << QByteArray() << 0;
  }

  void scriptedFailureHitsTheNextRequestsOnly() {
    QFETCH(QByteArray, spec);
    QFETCH(int, failures);
    QFETCH(int, status);
    QFETCH(int, code);
    QFETCH(QByteArray, raw);
    QFETCH(int, minElapsedMs);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.failNext(QStringLiteral("/auth/login"), json::parse(spec.toStdString())));

    // Another route is not affected.
    const auto other =
        httpPostJson(nam_, svc.apiUrl("/auth/refresh"), json{{"refresh_token", "x"}});
    QVERIFY(other.finished);
    // 401 is the route's own answer to the made-up token "x", so the scripted failure was neither
    // applied here nor used up.
    QCOMPARE(other.status, 401);

    // Rows with 0 failures still need one request to check the normal answer. The count of 2 gives
    // two spoiled sign-ins in a row.
    const int attempts = qMax(failures, 1);
    for (int i = 0; i < attempts; ++i) {
      const auto r = login(svc, DevService::alice());
      QVERIFY(r.finished);
      QCOMPARE(r.status, status);
      if (code < 0) {
        // A body that does not parse is reported as a discarded json, on which `value()` would
        // throw, so this case compares the raw bytes instead.
        QVERIFY(r.body.is_discarded());
        QCOMPARE(r.raw, raw);
      } else {
        QVERIFY2(r.body.is_object(), r.raw.constData());
        QCOMPARE(r.body.value("code", -1), code);
      }
      // Only a lower bound is checked, since a busy machine may take longer than the scripted
      // delay.
      QVERIFY2(r.elapsedMs >= minElapsedMs, qPrintable(QString::number(r.elapsedMs)));
    }
    // One more sign-in proves that the script is spent after its count. Rows without failures skip
    // this, as their loop has already seen a good answer.
    if (failures > 0) {
      const auto after = login(svc, DevService::alice());
      QVERIFY(after.finished);
      QCOMPARE(after.status, 200);
      QCOMPARE(after.body.value("code", -1), 0);
    }
  }

  void badFailureSpecsAreRefused_data() {
    QTest::addColumn<QByteArray>("spec");
    QTest::newRow("no path") << QByteArray(R"({"status":500})");
    QTest::newRow("relative path") << QByteArray(R"({"path":"v1/auth/login","status":500})");
    QTest::newRow("status out of range") << QByteArray(R"({"path":"/v1/x","status":42})");
    QTest::newRow("count of zero") << QByteArray(R"({"path":"/v1/x","count":0})");
    QTest::newRow("delay as text") << QByteArray(R"({"path":"/v1/x","delay_ms":"100"})");
  }

  void badFailureSpecsAreRefused() {
    QFETCH(QByteArray, spec);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    // Posts to the control route directly instead of using `failNext()`, which takes the path as
    // an argument of its own and returns only success or failure. Here the path may be missing,
    // and the status and code are checked.
    const auto r =
        svc.request("POST", QStringLiteral("/_control/fail"), json::parse(spec.toStdString()));
    QCOMPARE(r.status, 400);
    QCOMPARE(r.body.value("code", -1), 10003);
  }

  // Builds the request by hand because the test needs its own headers, one of them with a byte
  // that is not valid UTF-8.
  void requestLogShowsWhatClientsSentWithoutPasswords() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QNetworkRequest request(svc.apiUrl("/auth/login"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-App-Locale", "en-US");
    request.setRawHeader("X-Note", "caf\xe9"); // not UTF-8
    QNetworkReply* reply = nam_.post(request, R"({"account":"alice","password":"alice-pass-1"})");
    // Creating the spy after the post is fine: the reply finishes from the event loop, which does
    // not run again until `wait()`.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    reply->deleteLater();

    const json log = svc.requests(QStringLiteral("/auth/login"));
    QCOMPARE(log.size(), size_t(1));
    QCOMPARE(log[0]["method"], json("POST"));
    // Header names are logged in lower case, so X-App-Locale is looked up as x-app-locale.
    QCOMPARE(log[0]["headers"]["x-app-locale"], json("en-US"));
    // JSON text has to be UTF-8, so the lone 0xE9 byte cannot be logged as it is. The test only
    // asks that the entry is still a string, not how the byte is shown.
    QVERIFY(log[0]["headers"]["x-note"].is_string());
    QCOMPARE(log[0]["body"]["account"], json("alice"));
    // Only the password is masked; the account beside it stays readable.
    QCOMPARE(log[0]["body"]["password"], json("***"));
    QVERIFY(svc.requests(QStringLiteral("/auth/refresh")).empty());
  }

  void injectedFramesReachTheirUser() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket alice, bob;
    QVERIFY(connectAs(svc, DevService::alice(), alice));
    QVERIFY(connectAs(svc, DevService::bob(), bob));

    const json push{{"cmd", "push_msg"}, {"seq", 7}, {"payload", {{"msg_id", "m1"}}}};
    // The result is the number of sockets the frame went to: 1 when a user is named, and 2 for the
    // marker below, which names none and so reaches both.
    QCOMPARE(svc.injectFrame(push, DevService::alice().id), 1);
    const auto got = alice.waitFor("push_msg");
    QVERIFY(got.has_value());
    QCOMPARE(*got, push);

    // Frames arrive in order, so once bob has the marker he would already have any push.
    QCOMPARE(svc.injectFrame(json{{"cmd", "marker"}}), 2);
    QVERIFY(bob.waitFor("marker").has_value());
    for (const json& f : bob.frames)
      QVERIFY(f.value("cmd", "") != "push_msg");

    // Sends text without any JSON check, so clients can be shown broken input. It ends up in
    // `texts`, and the macro keeps the event loop running until it arrives.
    QCOMPARE(svc.injectText(QStringLiteral("not json {"), DevService::bob().id), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!bob.texts.empty() && bob.texts.back() == "not json {", 10000);
  }

  void receivedFramesKeepOrderAndRawText() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket ws;
    QVERIFY(connectAs(svc, DevService::alice(), ws));
    ws.send(json{{"cmd", "app_state_set"}, {"seq", 5}, {"payload", {{"app_state", "foreground"}}}});
    // Goes around `send()`, which takes json, to put malformed text on the wire.
    ws.socket.sendTextMessage(QStringLiteral("{broken"));
    ws.send(json{{"cmd", "ping"}, {"seq", 6}});
    QVERIFY(ws.waitFor("pong").has_value()); // the service has read everything before it

    const json all = svc.receivedFrames();
    // The four are the `auth` frame sent by connectAs(), the app state, the broken text and the
    // ping, in the order they were sent.
    QCOMPARE(all.size(), size_t(4));
    QCOMPARE(all[0]["frame"]["cmd"], json("auth"));
    QCOMPARE(all[1]["frame"]["payload"]["app_state"], json("foreground"));
    QCOMPARE(all[1]["user_id"], json("1001"));
    // Text that does not parse is kept under `text`, while parsed messages are found under
    // `frame`.
    QCOMPARE(all[2]["text"], json("{broken"));
    QCOMPARE(all[3]["frame"]["cmd"], json("ping"));
    QCOMPARE(svc.receivedFrames(QStringLiteral("app_state_set")).size(), size_t(1));
  }

  void dropClosesTheChosenSockets_data() {
    QTest::addColumn<bool>("abort");
    QTest::newRow("close handshake") << false;
    QTest::newRow("abort") << true;
  }

  void dropClosesTheChosenSockets() {
    QFETCH(bool, abort);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket alice, bob;
    QVERIFY(connectAs(svc, DevService::alice(), alice));
    QVERIFY(connectAs(svc, DevService::bob(), bob));

    // The result counts the sockets closed, here alice's only one. The ping below shows that bob's
    // connection was left alone.
    QCOMPARE(svc.dropSockets(DevService::alice().id, abort), 1);
    QVERIFY(alice.waitDisconnected());
    bob.send(json{{"cmd", "ping"}, {"seq", 9}});
    QVERIFY(bob.waitFor("pong").has_value());
    // Polls because the service may take its socket off the list a little later than the client
    // notices the disconnect.
    QTRY_COMPARE_WITH_TIMEOUT(
        svc.request("GET", QStringLiteral("/_control/socket/connections")).data().size(), size_t(1),
        10000);
  }

  void scriptedSocketRepliesReplaceTheAnswer() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const auto r = login(svc, DevService::alice());
    QVERIFY(r.finished && r.body.value("code", -1) == 0);
    const json auth{
        {"cmd", "auth"},
        {"seq", 1},
        {"payload",
         {{"token", r.body["data"]["access_token"]}, {"device_id", "d"}, {"platform", "macOS"}}}};
    // A scripted reply stands in for the normal answer to one frame of that `cmd`, and a null
    // reply means that the frame is not answered at all.
    QVERIFY(svc.scriptSocketReply(
        QStringLiteral("auth"),
        json{{"cmd", "auth_ack"}, {"payload", {{"code", 10003}, {"msg", "busy"}}}}));
    QVERIFY(svc.scriptSocketReply(QStringLiteral("ping"), nullptr));

    FrameSocket ws;
    QVERIFY(ws.open(svc.wsUrl()));
    ws.send(auth);
    const auto busy = ws.waitFor("auth_ack");
    QVERIFY(busy.has_value());
    // The script contains no `seq`, so the service must have copied it from the request.
    QCOMPARE((*busy)["seq"], json(1));
    QCOMPARE((*busy)["payload"]["code"], json(10003));
    // The same frame on the same socket now succeeds: the script is spent, and the scripted
    // refusal neither closed the connection nor harmed the token.
    ws.send(auth);
    const auto accepted = ws.waitFor("auth_ack");
    QVERIFY(accepted.has_value());
    QCOMPARE((*accepted)["payload"]["code"], json(0));

    // The first ping goes unanswered, the second gets its pong.
    ws.send(json{{"cmd", "ping"}, {"seq", 100}});
    ws.send(json{{"cmd", "ping"}, {"seq", 101}});
    const auto pong = ws.waitFor("pong");
    QVERIFY(pong.has_value());
    // Were the first ping answered, its pong would come first and carry 100.
    QCOMPARE((*pong)["seq"], json(101));
  }

  void unknownRoutesAndSocketPaths() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const auto r = httpCall(nam_, "GET", svc.apiUrl("/no/such/route"));
    QVERIFY(r.finished);
    QCOMPARE(r.status, 404);
    // The default is 0 here, not -1, because an error is expected: a missing code would read as 0
    // and fail the check.
    QVERIFY(r.body.is_object() && r.body.value("code", 0) != 0);

    FrameSocket ws;
    QUrl other = svc.wsUrl();
    other.setPath(QStringLiteral("/chat"));
    // The result of `open()` is ignored on purpose. What counts is that the socket ends up
    // disconnected and that no connection is listed for it.
    ws.open(other);
    QVERIFY(ws.waitDisconnected());
    QVERIFY(svc.request("GET", QStringLiteral("/_control/socket/connections")).data().empty());
  }

  void badSeedFailsTheStartClearly_data() {
    QTest::addColumn<QByteArray>("seed");
    QTest::newRow("not JSON") << QByteArray("{accounts:");
    QTest::newRow("no accounts") << QByteArray(R"({"region":"cn"})");
    QTest::newRow("account without password")
        << QByteArray(R"({"accounts":[{"id":"1","username":"u"}]})");
    // Usernames are compared without regard to case, so "u" and "U" collide although the ids
    // differ.
    QTest::newRow("duplicate username")
        << QByteArray(R"({"accounts":[{"id":"1","username":"u","password":"p"},)"
                      R"({"id":"2","username":"U","password":"q"}]})");
    QTest::newRow("username_modified not a boolean")
        << QByteArray("{\"accounts\":[{\"id\":\"1\",\"username\":\"u\",\"password\":"
                      "\"p\",\"username_modified\":\"yes\"}]}");
    QTest::newRow("non-positive token lifetime")
        << QByteArray(R"({"token_ttl_s":0,"accounts":[]})");
  }

  // The constructor reports a failed start through `isRunning()` and `errorString()`. All rows
  // expect exit code 2, so a crash or another exit code would not pass as a refused seed.
  void badSeedFailsTheStartClearly() {
    QFETCH(QByteArray, seed);
    DevService svc(seed);
    QVERIFY(!svc.isRunning());
    QVERIFY2(svc.errorString().contains(QLatin1String("exited with code 2")),
             qPrintable(svc.errorString()));
  }
};

YORB_TEST(DevServiceControlTest)
#include "DevServiceControlTest.moc"
