#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

// QFETCH and addColumn carry values through Qt's meta-type system, which has to know the type. The
// macro must stand at global scope, before the first use.
Q_DECLARE_METATYPE(std::optional<QString>)

class DevServiceSocketControlTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;

  // The account's access token, empty when signing in failed.
  std::string tokenOf(DevService& svc, const DevSeedAccount& account) {
    const auto r = httpPostJson(nam_, svc.apiUrl("/auth/login"),
                                json{{"account", account.username.toStdString()},
                                     {"password", account.password.toStdString()}});
    // finished is tested first because after a timeout the body is normally no JSON object, and
    // value() throws on anything else. The default of -1 makes a reply without a code count as a
    // failure.
    if (!r.finished || r.body.value("code", -1) != 0) return {};
    return r.body["data"].value("access_token", "");
  }

  static json authFrame(const std::string& token) {
    return json{{"cmd", "auth"},
                {"seq", 1},
                {"payload", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}}};
  }

  // Returns true only after an auth_ack with code 0, so the tests go on with a signed-in socket.
  // The caller owns the socket, and its frames already include that ack.
  bool connectAs(DevService& svc, const DevSeedAccount& account, FrameSocket& ws) {
    const std::string token = tokenOf(svc, account);
    if (token.empty() || !ws.open(svc.wsUrl())) return false;
    ws.send(authFrame(token));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

private Q_SLOTS:
  void kickSendsTheReasonThenCloses_data() {
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<bool>("keepOpen");
    QTest::newRow("login elsewhere") << std::optional<QString>("same_platform_login") << false;
    // An empty optional is not the same as empty text: the kicked payload must then have no reason
    // member at all.
    QTest::newRow("no reason") << std::optional<QString>() << false;
    QTest::newRow("kept open") << std::optional<QString>("other") << true;
  }

  void kickSendsTheReasonThenCloses() {
    QFETCH(std::optional<QString>, reason);
    QFETCH(bool, keepOpen);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket alice, bob;
    QVERIFY(connectAs(svc, DevService::alice(), alice));
    QVERIFY(connectAs(svc, DevService::bob(), bob));

    // The result is the number of sockets kicked. It is 1 although two are connected, because the
    // call names Alice's id.
    QCOMPARE(svc.kickSockets(reason, DevService::alice().id, keepOpen), 1);
    const auto kicked = alice.waitFor("kicked");
    QVERIFY(kicked.has_value());
    const json& payload = (*kicked)["payload"];
    if (reason) {
      QCOMPARE(payload.value("reason", ""), reason->toStdString());
    } else {
      QVERIFY(payload.is_object() && !payload.contains("reason"));
    }
    if (keepOpen) {
      // An answered ping proves that the socket still works after the kicked frame.
      alice.send(json{{"cmd", "ping"}, {"seq", 3}});
      QVERIFY(alice.waitFor("pong").has_value());
    } else {
      QVERIFY(alice.waitDisconnected());
    }
    // Frames on one socket arrive in order, so once this pong is here, a kicked frame sent to Bob
    // earlier would be among his frames. Checking them without the ping could pass too soon.
    bob.send(json{{"cmd", "ping"}, {"seq", 4}});
    QVERIFY(bob.waitFor("pong").has_value());
    for (const json& f : bob.frames)
      QVERIFY(f.value("cmd", "") != "kicked");
  }

  void stalledCommandsAreRecordedButUnanswered() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket ws;
    QVERIFY(connectAs(svc, DevService::alice(), ws));

    QVERIFY(svc.stallSocketCommand(QStringLiteral("ping")));
    ws.send(json{{"cmd", "ping"}, {"seq", 10}});
    // Read by the service before the stall ends.
    QTRY_COMPARE_WITH_TIMEOUT(svc.receivedFrames(QStringLiteral("ping")).size(), size_t(1), 10000);
    // Lifted only after ping 10 has been recorded; otherwise the service might read that ping late
    // and answer it.
    QVERIFY(svc.stallSocketCommand(QStringLiteral("ping"), false));
    ws.send(json{{"cmd", "ping"}, {"seq", 11}});
    const auto pong = ws.waitFor("pong");
    QVERIFY(pong.has_value());
    // The answer is for 11 and not 10: a stalled command is dropped, not kept for later.
    QCOMPARE((*pong)["seq"], json(11));

    // Every command: a fresh socket's auth goes unanswered until the stall ends.
    QVERIFY(svc.stallSocketCommand({}));
    FrameSocket late;
    QVERIFY(late.open(svc.wsUrl()));
    late.send(authFrame(tokenOf(svc, DevService::bob())));
    // Two auth frames are expected because connectAs() already sent one for the first socket.
    QTRY_COMPARE_WITH_TIMEOUT(svc.receivedFrames(QStringLiteral("auth")).size(), size_t(2), 10000);
    QVERIFY(svc.stallSocketCommand({}, false));
    // Sent again because the first auth frame gets no answer even after the stall has ended.
    late.send(authFrame(tokenOf(svc, DevService::bob())));
    const auto ack = late.waitFor("auth_ack");
    QVERIFY(ack.has_value());
    // One frame for two auth attempts confirms that the stalled one was never acknowledged.
    QCOMPARE(late.frames.size(), size_t(1));

    // A reset lifts every stall.
    QVERIFY(svc.stallSocketCommand(QStringLiteral("ping")));
    QVERIFY(svc.request("POST", QStringLiteral("/_control/reset")).ok());
    // The socket from the start of the test is used again, so this also shows that a reset leaves
    // it connected. The earlier pong is already behind waitFor()'s position and cannot be taken
    // for this one.
    ws.send(json{{"cmd", "ping"}, {"seq", 12}});
    QVERIFY(ws.waitFor("pong").has_value());
  }

  void badSocketControlInputIsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // Each row has a single member of the wrong JSON type. There is no conversion: the text "yes"
    // and the number 1 are both refused where a boolean belongs.
    QTest::newRow("kick reason not text")
        << "/_control/socket/kick" << QByteArray(R"({"reason":5})");
    QTest::newRow("kick keep_open not a boolean")
        << "/_control/socket/kick" << QByteArray(R"({"keep_open":"yes"})");
    QTest::newRow("stall cmd not text") << "/_control/socket/stall" << QByteArray(R"({"cmd":[]})");
    QTest::newRow("stalled not a boolean")
        << "/_control/socket/stall" << QByteArray(R"({"stalled":1})");
  }

  void badSocketControlInputIsRefused() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const auto r = svc.request("POST", path, json::parse(body.toStdString()));
    QCOMPARE(r.status, 400);
    QCOMPARE(r.body.value("code", -1), 10003);
  }
};

YORB_TEST(DevServiceSocketControlTest)
#include "DevServiceSocketControlTest.moc"
