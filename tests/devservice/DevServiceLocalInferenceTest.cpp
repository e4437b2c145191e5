// The stand-in's local inference relay: the hint in the send_ack of a message to the local agent,
// the start acknowledgement (and scripted refusals and silence), and the relayed chunks and
// finish it keeps.
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

namespace {

// The default seed with alice talking to the local agent.
QByteArray localAgentSeed() {
  return DevService::seedWithSession(json{
      {"session_id", "s_local"}, {"type", "private"}, {"peer_id", "a_local"}, {"peer_type", 2}});
}

json frame(const char* cmd, json payload, qint64 seq = 7) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

} // namespace

class DevServiceLocalInferenceTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;

  bool connectAlice(FrameSocket& ws) {
    const auto login = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                    json{{"account", DevService::alice().username.toStdString()},
                                         {"password", DevService::alice().password.toStdString()}});
    const std::string token = login.body.value("data", json::object()).value("access_token", "");
    if (token.empty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(frame("auth", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(localAgentSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void aMessageToTheLocalAgentCarriesTheHint() {
    QVERIFY(svc_->request("POST", "/_control/local_inference",
                          {{"endpoint", "http://127.0.0.1:4321"}, {"system_prompt", "be brief"}})
                .ok());
    FrameSocket ws;
    QVERIFY(connectAlice(ws));
    ws.send(frame("send_msg", {{"session_id", "s_local"},
                               {"client_msg_id", "c-1"},
                               {"msg_type", 1},
                               {"content", "hello"}}));
    const auto ack = ws.waitFor("send_ack");
    QVERIFY(ack);
    const json& payload = (*ack)["payload"];
    QCOMPARE(payload["local_inference"], (json{{"session_id", "s_local"},
                                               {"endpoint", "http://127.0.0.1:4321"},
                                               {"model_name", "local-model"},
                                               {"agent_id", "a_local"},
                                               {"trigger_msg_id", payload["msg_id"]},
                                               {"system_prompt", "be brief"}}));
    // The local agent does not answer on its own.
    ws.send(frame("ping", json::object()));
    QVERIFY(ws.waitFor("pong"));
    QVERIFY(!ws.waitFor("stream_chunk", 300));
  }

  void theStartIsAcknowledgedAndTheRelayKept() {
    FrameSocket ws;
    QVERIFY(connectAlice(ws));
    const json ids{{"session_id", "s_local"}, {"agent_id", "a_local"}, {"trigger_msg_id", "u1"}};
    QVERIFY(svc_->scriptSocketReply("relay_local_stream_start",
                                    frame("relay_local_stream_start_ack", {{"code", 500}})));
    ws.send(frame("relay_local_stream_start", ids));
    const auto refused = ws.waitFor("relay_local_stream_start_ack");
    QVERIFY(refused);
    QCOMPARE((*refused)["payload"]["code"], json(500));
    QVERIFY(svc_->scriptSocketReply("relay_local_stream_start", nullptr));
    ws.send(frame("relay_local_stream_start", ids));
    QVERIFY(!ws.waitFor("relay_local_stream_start_ack", 300));

    ws.send(frame("relay_local_stream_start", ids));
    const auto ack = ws.waitFor("relay_local_stream_start_ack");
    QVERIFY(ack);
    json payload = (*ack)["payload"];
    const json msgId = payload["msg_id"];
    QVERIFY(msgId.is_string() && !msgId.get<std::string>().empty());
    QCOMPARE(payload, (json{{"code", 200},
                            {"msg", "ok"},
                            {"msg_id", msgId},
                            {"session_id", "s_local"},
                            {"agent_id", "a_local"},
                            {"trigger_msg_id", "u1"}}));

    for (int n = 1; n <= 2; ++n)
      ws.send(frame("relay_local_stream_chunk", {{"session_id", "s_local"},
                                                 {"msg_id", msgId},
                                                 {"delta", n == 1 ? "Hel" : "lo"},
                                                 {"chunk_seq", n}}));
    ws.send(frame("relay_local_stream_finish",
                  {{"session_id", "s_local"}, {"msg_id", msgId}, {"final_content", "Hello"}}));
    ws.send(frame("ping", json::object()));
    QVERIFY(ws.waitFor("pong"));
    const auto relays = svc_->request("GET", "/_control/local_inference/relays");
    QVERIFY(relays.ok());
    QCOMPARE(relays.data()["relays"], json::array({{{"msg_id", msgId},
                                                    {"session_id", "s_local"},
                                                    {"chunk_seqs", {1, 2}},
                                                    {"text", "Hello"},
                                                    {"final_content", "Hello"}}}));
  }
};

YORB_TEST(DevServiceLocalInferenceTest)
#include "DevServiceLocalInferenceTest.moc"
