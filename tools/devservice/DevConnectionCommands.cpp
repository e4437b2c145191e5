// The socket's own commands: authentication, re-authentication and the heartbeat.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

Json reply(const char* cmd, const Json& request, Json payload) {
  Json frame{{"cmd", cmd}, {"payload", std::move(payload)}};
  if (request.contains("seq")) frame["seq"] = request["seq"];
  return frame;
}

const Json& payloadOf(const Json& frame) {
  static const Json empty = Json::object();
  const auto it = frame.find("payload");
  return it != frame.end() && it->is_object() ? *it : empty;
}

} // namespace

void registerConnectionCommands(DevContext& context) {
  DevSocketHub& hub = context.hub;

  hub.addCommand(
      QStringLiteral("auth"),
      [&context](SocketClient& client, const Json& frame) {
        const Json& payload = payloadOf(frame);
        const QString token = jsonText(payload, "token").trimmed();
        const DevAccount* account = context.state.accountForAccessToken(token);
        if (!account) {
          client.authenticated = false;
          client.userId.clear();
          context.hub.send(
              client,
              reply("auth_ack", frame, {{"code", codes::kUnauthorized}, {"msg", "invalid token"}}));
          return;
        }
        client.authenticated = true;
        client.userId = account->id;
        client.accessToken = token;
        client.deviceId = jsonText(payload, "device_id");
        client.platform = jsonText(payload, "platform");
        context.hub.send(client, reply("auth_ack", frame,
                                       {{"code", 0},
                                        {"msg", "ok"},
                                        {"user_id", account->user.at("id")},
                                        {"latest_inbox_seq", account->latestInboxSeq}}));
      },
      /*requiresAuth=*/false);

  hub.addCommand(
      QStringLiteral("re_auth"),
      [&context](SocketClient& client, const Json& frame) {
        const QString token = jsonText(payloadOf(frame), "token").trimmed();
        const DevAccount* account = context.state.accountForAccessToken(token);
        // A socket can only renew the session it authenticated.
        if (!client.authenticated || !account || account->id != client.userId) {
          context.hub.send(client,
                           reply("re_auth_ack", frame,
                                 {{"code", codes::kUnauthorized}, {"msg", "invalid token"}}));
          return;
        }
        client.accessToken = token;
        context.hub.send(
            client,
            reply("re_auth_ack", frame,
                  {{"code", 0}, {"msg", "ok"}, {"expires_in", context.state.secondsLeft(token)}}));
      },
      /*requiresAuth=*/false);

  hub.addCommand(
      QStringLiteral("ping"),
      [&context](SocketClient& client, const Json& frame) {
        context.hub.send(client, reply("pong", frame, Json::object()));
      },
      /*requiresAuth=*/false);

  // Recorded like every frame; nothing answers it.
  hub.addCommand(QStringLiteral("app_state_set"), [](SocketClient&, const Json&) {});
}

} // namespace yorb::devservice
