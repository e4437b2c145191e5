// The local inference relay. A message to the local agent (a private session whose peer is that
// agent) is acknowledged with a `local_inference` hint in its `send_ack` and gets no reply of the
// service's own: the client's model answers. `relay_local_stream_start` is answered with
// `relay_local_stream_start_ack` (code 200 and the id of the relayed reply); other codes and
// silence come from the socket scripts. Chunks and finish frames are kept with every received
// frame; the relays route lists them per reply. The hint's model server is set by a control route.
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>

#include <memory>

namespace yorb::devservice {

namespace {

const QString kControl = QStringLiteral("/_control/local_inference");

struct DevLocalInference {
  QString agentId = QStringLiteral("a_local");
  QString endpoint = QStringLiteral("http://127.0.0.1:11434");
  QString modelName = QStringLiteral("local-model");
  QString systemPrompt;
  Json contextMessages; // null: left out of the hint
};

DevLocalInference& settings() {
  static DevLocalInference value;
  return value;
}

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

} // namespace

std::optional<Json> localInferenceHint(const QString& sessionId, const QString& peerId,
                                       const QString& msgId) {
  const DevLocalInference& s = settings();
  if (peerId.isEmpty() || peerId != s.agentId) return std::nullopt;
  Json hint{{"session_id", toStd(sessionId)},
            {"endpoint", toStd(s.endpoint)},
            {"model_name", toStd(s.modelName)},
            {"agent_id", toStd(s.agentId)},
            {"trigger_msg_id", toStd(msgId)}};
  if (!s.systemPrompt.isEmpty()) hint["system_prompt"] = toStd(s.systemPrompt);
  if (!s.contextMessages.is_null()) hint["context_messages"] = s.contextMessages;
  return hint;
}

void registerLocalInferenceCommands(DevContext& context) {
  DevSocketHub& hub = context.hub;
  hub.addCommand(QStringLiteral("relay_local_stream_start"), [&context](SocketClient& client,
                                                                        const Json& frame) {
    const Json& payload = framePayload(frame);
    Json ack{{"code", 200}, {"msg", "ok"}, {"msg_id", toStd(context.newMessageId())}};
    for (const char* key : {"session_id", "agent_id", "trigger_msg_id"})
      ack[key] = toStd(jsonText(payload, key));
    context.hub.send(
        client, Json{{"cmd", "relay_local_stream_start_ack"}, {"seq", nowMs()}, {"payload", ack}});
  });
  // Kept as received; the service answers neither.
  hub.addCommand(QStringLiteral("relay_local_stream_chunk"), [](SocketClient&, const Json&) {});
  hub.addCommand(QStringLiteral("relay_local_stream_finish"), [](SocketClient&, const Json&) {});

  DevRouteTable& routes = context.http.routes();
  // {agent_id?, endpoint?, model_name?, system_prompt?, context_messages? (list or null)}: the
  // hint of the local agent from now on; fields left out keep their value.
  routes.add("POST", kControl, [](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    DevLocalInference& s = settings();
    for (const char* key : {"agent_id", "endpoint", "model_name", "system_prompt"}) {
      const auto it = call.json.find(key);
      if (it != call.json.end() && !it->is_string())
        return badRequest(QString::fromLatin1(key) + QStringLiteral(" must be text"));
    }
    const auto context = call.json.find("context_messages");
    if (context != call.json.end() && !context->is_array() && !context->is_null())
      return badRequest(QStringLiteral("context_messages must be a list"));
    if (call.json.contains("agent_id")) s.agentId = jsonText(call.json, "agent_id");
    if (call.json.contains("endpoint")) s.endpoint = jsonText(call.json, "endpoint");
    if (call.json.contains("model_name")) s.modelName = jsonText(call.json, "model_name");
    if (call.json.contains("system_prompt")) s.systemPrompt = jsonText(call.json, "system_prompt");
    if (context != call.json.end()) s.contextMessages = *context;
    return HttpReply::ok();
  });

  // -> {relays: [{msg_id, session_id, chunk_seqs, text, final_content (null until finished)}]},
  // in the order the replies began.
  routes.add("GET", kControl + "/relays", [&hub](const HttpCall&) {
    Json relays = Json::array();
    const auto relayOf = [&relays](const Json& payload) -> Json& {
      const std::string id = jsonText(payload, "msg_id").toStdString();
      for (Json& r : relays)
        if (r["msg_id"] == id) return r;
      relays.push_back(Json{{"msg_id", id},
                            {"session_id", toStd(jsonText(payload, "session_id"))},
                            {"chunk_seqs", Json::array()},
                            {"text", ""},
                            {"final_content", nullptr}});
      return relays.back();
    };
    const Json frames = hub.receivedFrames(SocketSelector{}, QString());
    for (const Json& entry : frames) {
      const Json& frame = entry.contains("frame") ? entry["frame"] : Json();
      const QString cmd = jsonText(frame, "cmd");
      const Json& payload = framePayload(frame);
      if (cmd == u"relay_local_stream_chunk") {
        Json& relay = relayOf(payload);
        relay["chunk_seqs"].push_back(payload.value("chunk_seq", Json()));
        relay["text"] = relay["text"].get<std::string>() + toStd(jsonText(payload, "delta"));
      } else if (cmd == u"relay_local_stream_finish") {
        relayOf(payload)["final_content"] = toStd(jsonText(payload, "final_content"));
      }
    }
    return HttpReply::ok(Json{{"relays", relays}});
  });
}

} // namespace yorb::devservice
