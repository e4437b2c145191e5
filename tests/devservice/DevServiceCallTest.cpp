// The stand-in's voice calls: room grants for calls started towards an agent, answers and
// listens, and the control routes that ring and end calls. Room grants point at a closed port.
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QTcpSocket>
#include <QtTest/QtTest>

using Json = nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

// Each test signs users in over HTTP, authenticates their sockets and then works with `call:`
// frames. Calls are begun either by a frame from the client or by a POST to a control route, and
// the outcome is read from the sockets.
class DevServiceCallTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;

  // Stops at the first step that fails and returns false. The socket belongs to the caller and
  // must outlive this call, because the call frames arrive on it afterwards.
  bool connectAs(DevService& svc, const DevSeedAccount& account, FrameSocket& ws) {
    const auto login = httpPostJson(nam_, svc.apiUrl("/auth/login"),
                                    Json{{"account", account.username.toStdString()},
                                         {"password", account.password.toStdString()}});
    if (!login.finished || login.body.value("code", -1) != 0) return false;
    const std::string token = login.body["data"].value("access_token", "");
    if (!ws.open(svc.wsUrl())) return false;
    ws.send(Json{{"cmd", "auth"},
                 {"seq", 1},
                 {"payload", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}}});
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

  // The payload of the next frame of `cmd`, which must have exactly {cmd, payload}.
  static Json eventPayload(FrameSocket& ws, const char* cmd) {
    // Call frames carry no `seq`: a frame with cmd, seq and payload has size 3 and is turned down.
    // A timeout or a wrong shape gives a null json, which cannot equal an expected object.
    const auto frame = ws.waitFor(cmd);
    if (!frame || frame->size() != 2 || !frame->contains("payload")) return nullptr;
    return (*frame)["payload"];
  }

private Q_SLOTS:
  void startsAreGrantedARoomNobodyServes_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("direct agent call")
        << QByteArray(R"({"cmd":"call:direct_ai","payload":{"agent_id":"a1"}})");
    QTest::newRow("voice brain") << QByteArray(
        R"({"cmd":"call:voice_brain","payload":{"agent_id":"a1","session_id":"s1"}})");
  }
  void startsAreGrantedARoomNobodyServes() {
    QFETCH(QByteArray, start);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket alice;
    QVERIFY(connectAs(svc, DevService::alice(), alice));
    alice.send(Json::parse(start.toStdString()));
    // Both ways of starting a call are answered with the same frame, so the rows share every check
    // below.
    const Json ack = eventPayload(alice, "call:invite_ack");
    QVERIFY(ack.is_object());
    QVERIFY(!ack.value("call_id", "").empty());
    // The token is derived from the call id: a call "c1" would get "room-token-c1".
    QCOMPARE(ack.value("room_token", ""), "room-token-" + ack.value("call_id", ""));
    const QUrl room(QString::fromStdString(ack.value("room_url", "")));
    QCOMPARE(room.host(), QStringLiteral("127.0.0.1"));
    const Json& ice = ack["ice_servers"];
    QVERIFY(ice.is_array() && ice.size() == 1 && ice[0]["urls"].is_array());
    QVERIFY(ice[0]["credential"].is_string() && ice[0]["username"].is_string());

    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(room.port()));
    QVERIFY(!probe.waitForConnected(5000));
    // Asks for a refusal and not just any failure: it shows that the port is closed, where a
    // timeout would leave that open. A client given this grant therefore fails at once instead of
    // hanging.
    QCOMPARE(probe.error(), QAbstractSocket::ConnectionRefusedError);
  }

  void ringAnswerAndEnd() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    FrameSocket alice, bob;
    QVERIFY(connectAs(svc, DevService::alice(), alice));
    QVERIFY(connectAs(svc, DevService::bob(), bob));

    // The request names no caller, yet the ring below comes from Bob, the service's default.
    // `delivered` counts the sockets reached, here alice's one.
    const auto rung =
        svc.request("POST", QStringLiteral("/_control/call/ring"),
                    Json{{"user_id", DevService::alice().id.toStdString()}, {"call_mode", 2}});
    QVERIFY(rung.ok());
    QCOMPARE(rung.data()["delivered"], Json(1));
    const std::string callId = rung.data()["call_id"];
    const Json ring = eventPayload(alice, "call:ring");
    // Compares the whole payload, so an extra field fails too. The additional parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(
        ring,
        (Json{
            {"call_id", callId}, {"caller_id", "2002"}, {"caller_name", "Bob"}, {"call_mode", 2}}));

    alice.send(Json{{"cmd", "call:answer"}, {"payload", {{"call_id", callId}}}});
    const Json answered = eventPayload(alice, "call:peer_answered");
    QCOMPARE(answered.value("call_id", ""), callId);
    QCOMPARE(answered.value("mode", ""), "human");
    QVERIFY(!answered.value("room_token", "").empty());
    // No call "v1" was rung before: a listen is acknowledged with whatever id the client sent.
    alice.send(Json{{"cmd", "call:listen"}, {"payload", {{"call_id", "v1"}}}});
    QCOMPARE(eventPayload(alice, "call:listen_ack").value("call_id", ""), "v1");

    // Takes the spec by value and adds the user and the call id, so each use below states only
    // what differs.
    const auto end = [&](Json spec) {
      spec["user_id"] = DevService::alice().id.toStdString();
      spec["call_id"] = callId;
      return svc.request("POST", QStringLiteral("/_control/call/end"), spec);
    };
    // An empty spec ends the call with `call:state` and state 2. Naming `call:timeout` switches to
    // that event with the reason "timeout", and a null state removes the field, leaving only the
    // given reason.
    QVERIFY(end(Json::object()).ok());
    QCOMPARE(eventPayload(alice, "call:state"), (Json{{"call_id", callId}, {"state", 2}}));
    QVERIFY(end(Json{{"cmd", "call:timeout"}}).ok());
    QCOMPARE(eventPayload(alice, "call:timeout"),
             (Json{{"call_id", callId}, {"reason", "timeout"}}));
    QVERIFY(end(Json{{"state", nullptr}, {"reason", "hung_up"}}).ok());
    QCOMPARE(eventPayload(alice, "call:state"), (Json{{"call_id", callId}, {"reason", "hung_up"}}));

    // Three specs are refused: a `cmd` that does not end a call, a state given as text, and one
    // with neither user nor call id. The last bypasses the lambda, which would fill the ids in.
    QCOMPARE(end(Json{{"cmd", "call:ring"}}).status, 400);
    QCOMPARE(end(Json{{"state", "2"}}).status, 400);
    QCOMPARE(svc.request("POST", QStringLiteral("/_control/call/end"), Json::object()).status, 400);
    // `rfind` with position 0 matches only at the start, so this is a prefix test. Bob is named as
    // the caller, but the frames concern alice's socket alone.
    for (const Json& f : bob.frames)
      QVERIFY(f.value("cmd", "").rfind("call:", 0) != 0);
    // Every call frame a client sends is recorded.
    QCOMPARE(svc.receivedFrames(QStringLiteral("call:answer")).size(), size_t(1));
  }
};

YORB_TEST(DevServiceCallTest)
#include "DevServiceCallTest.moc"
