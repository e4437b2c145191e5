// Voice calls on the chat socket, as far as a stand-in can take them: a call the client starts
// towards an agent is granted a room at once, a rung call can be answered (by the user or an
// agent) and listened to, and tests ring, end and time out calls through the control routes.
// Every room grant points at a loopback port nothing listens on: no room server runs here, so a
// client's room connection is refused, as on a machine that cannot reach the room server.
#include "DevContext.h"
#include "DevFrames.h"

#include <QHostAddress>
#include <QTcpServer>

namespace yorb::devservice {

namespace {

const QString kCallControl = QStringLiteral("/_control/call");

struct DevCallBook {
  quint16 closedPort = 0;
  int nextId = 1;

  QString newCallId() { return QStringLiteral("dev-call-%1").arg(nextId++); }
  QString roomUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(closedPort); }
  static QString roomToken(const QString& callId) { return QStringLiteral("room-token-") + callId; }
  Json iceServers() const {
    const std::string host = "127.0.0.1:" + std::to_string(closedPort);
    return Json::array({Json{{"urls", Json::array({"stun:" + host, "turn:" + host})},
                             {"username", "dev-turn-user"},
                             {"credential", "dev-turn-credential"}}});
  }
  // The grant of a room for `callId` as the answers carry it.
  Json grant(const QString& callId) const {
    return Json{{"call_id", toStd(callId)},
                {"room_token", toStd(roomToken(callId))},
                {"room_url", toStd(roomUrl())}};
  }
};

// A port that was free a moment ago and that nothing listens on now.
quint16 closedLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 9;
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

Json callEvent(const char* cmd, Json payload) {
  return Json{{"cmd", cmd}, {"payload", std::move(payload)}};
}

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// A text field of a control body: absent gives `fallback`, a value that is not text an error.
bool optionalText(const Json& spec, const char* key, QString* out, QString* error) {
  const auto it = spec.find(key);
  if (it == spec.end() || it->is_null()) return true;
  if (!it->is_string()) {
    *error = QStringLiteral("%1 must be text").arg(QLatin1String(key));
    return false;
  }
  *out = toQString(it->get<std::string>());
  return true;
}

bool optionalInt(const Json& spec, const char* key, std::optional<qint64>* out, QString* error) {
  const auto it = spec.find(key);
  if (it == spec.end() || it->is_null()) return true;
  if (!it->is_number_integer()) {
    *error = QStringLiteral("%1 must be an integer").arg(QLatin1String(key));
    return false;
  }
  *out = it->get<qint64>();
  return true;
}

} // namespace

void registerCallRoutes(DevContext& context) {
  DevSocketHub& hub = context.hub;
  auto book = std::make_shared<DevCallBook>();
  book->closedPort = closedLoopbackPort();

  // A start towards an agent: granted at once, with the ICE servers of the stand-in's network.
  const auto grantStart = [&hub, book](SocketClient& client, const Json&) {
    Json ack = book->grant(book->newCallId());
    ack["ice_servers"] = book->iceServers();
    hub.send(client, callEvent("call:invite_ack", std::move(ack)));
  };
  hub.addCommand(QStringLiteral("call:direct_ai"), grantStart);
  hub.addCommand(QStringLiteral("call:voice_brain"), grantStart);

  hub.addCommand(QStringLiteral("call:answer"),
                 [&hub, book](SocketClient& client, const Json& frame) {
                   const QString callId = jsonText(framePayload(frame), "call_id");
                   if (callId.isEmpty()) return;
                   Json answered = book->grant(callId);
                   answered["mode"] = "human";
                   hub.send(client, callEvent("call:peer_answered", std::move(answered)));
                 });
  hub.addCommand(QStringLiteral("call:answer_with_ai"),
                 [&hub, book](SocketClient& client, const Json& frame) {
                   const QString callId = jsonText(framePayload(frame), "call_id");
                   if (callId.isEmpty()) return;
                   Json answered = book->grant(callId);
                   answered["mode"] = "ai_delegated";
                   hub.send(client, callEvent("call:peer_answered", std::move(answered)));
                 });
  hub.addCommand(QStringLiteral("call:listen"),
                 [&hub, book](SocketClient& client, const Json& frame) {
                   const QString callId = jsonText(framePayload(frame), "call_id");
                   if (callId.isEmpty()) return;
                   hub.send(client, callEvent("call:listen_ack", book->grant(callId)));
                 });
  // Recorded like every frame; the service answers none of them.
  for (const char* quiet : {"call:reject", "call:hangup", "call:leave", "call:takeover",
                            "call:hand_back", "call:client_diag"})
    hub.addCommand(QString::fromLatin1(quiet), [](SocketClient&, const Json&) {});

  DevRouteTable& routes = context.http.routes();

  // {user_id? | connection?, call_id? (a new one when absent), caller_id?, caller_name?,
  //  call_mode?} -> {call_id, delivered}
  routes.add("POST", kCallControl + "/ring", [&hub, book](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    QString callId, callerId = QStringLiteral("2002"), callerName = QStringLiteral("Bob"), error;
    std::optional<qint64> callMode;
    if (!optionalText(spec, "call_id", &callId, &error) ||
        !optionalText(spec, "caller_id", &callerId, &error) ||
        !optionalText(spec, "caller_name", &callerName, &error) ||
        !optionalInt(spec, "call_mode", &callMode, &error))
      return badRequest(error);
    if (callId.isEmpty()) callId = book->newCallId();
    const Json ring = callEvent("call:ring", Json{{"call_id", toStd(callId)},
                                                  {"caller_id", toStd(callerId)},
                                                  {"caller_name", toStd(callerName)},
                                                  {"call_mode", callMode.value_or(1)}});
    const int delivered = hub.inject(SocketSelector::fromJson(spec), ring, std::nullopt);
    return HttpReply::ok(Json{{"call_id", toStd(callId)}, {"delivered", delivered}});
  });

  // {user_id? | connection?, call_id, cmd? ("call:state" (default), "call:timeout", "call:busy"),
  //  state? (2 for call:state, none otherwise), reason? ("timeout" for call:timeout)}
  //  -> {delivered}
  routes.add("POST", kCallControl + "/end", [&hub](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    QString callId, cmd = QStringLiteral("call:state"), reason, error;
    std::optional<qint64> state;
    if (!optionalText(spec, "call_id", &callId, &error) ||
        !optionalText(spec, "cmd", &cmd, &error) ||
        !optionalText(spec, "reason", &reason, &error) ||
        !optionalInt(spec, "state", &state, &error))
      return badRequest(error);
    if (callId.isEmpty()) return badRequest(QStringLiteral("call_id is required"));
    if (cmd != QLatin1String("call:state") && cmd != QLatin1String("call:timeout") &&
        cmd != QLatin1String("call:busy"))
      return badRequest(QStringLiteral("cmd must be call:state, call:timeout or call:busy"));
    if (!state && !spec.contains("state") && cmd == QLatin1String("call:state")) state = 2;
    if (reason.isEmpty() && cmd == QLatin1String("call:timeout"))
      reason = QStringLiteral("timeout");
    Json payload{{"call_id", toStd(callId)}};
    if (state) payload["state"] = *state;
    if (!reason.isEmpty()) payload["reason"] = toStd(reason);
    const Json frame{{"cmd", toStd(cmd)}, {"payload", std::move(payload)}};
    return HttpReply::ok(
        Json{{"delivered", hub.inject(SocketSelector::fromJson(spec), frame, std::nullopt)}});
  });
}

} // namespace yorb::devservice
