// The socket's own commands: authentication, re-authentication and the heartbeat.
#include "DevContext.h"
#include "DevFrames.h"

namespace yorb::devservice {

// The handlers stay in the hub and hold the context by reference, so the context must outlive
// them. They set the session fields of the SocketClient, and re_auth relies on what auth stored
// there.
void registerConnectionCommands(DevContext& context) {
  DevSocketHub& hub = context.hub;

  hub.addCommand(
      QStringLiteral("auth"),
      [&context](SocketClient& client, const Json& frame) {
        const Json& payload = framePayload(frame);
        const QString token = jsonText(payload, "token").trimmed();
        const DevAccount* account = context.state.accountForAccessToken(token);
        // A failed auth also ends a session the socket already had: the flag and the user id are
        // cleared before the refusal is sent.
        if (!account) {
          client.authenticated = false;
          client.userId.clear();
          context.hub.send(client,
                           replyFrame("auth_ack", frame,
                                      {{"code", codes::kUnauthorized}, {"msg", "invalid token"}}));
          return;
        }
        // The user id kept here is what re_auth later compares against. The token and the device
        // fields are overwritten on each successful auth, so a socket may authenticate again, even
        // as another account.
        client.authenticated = true;
        client.userId = account->id;
        client.accessToken = token;
        client.deviceId = jsonText(payload, "device_id");
        client.platform = jsonText(payload, "platform");
        context.hub.send(client, replyFrame("auth_ack", frame,
                                            {{"code", 0},
                                             {"msg", "ok"},
                                             {"user_id", account->user.at("id")},
                                             {"latest_inbox_seq", account->latestInboxSeq}}));
      },
      /*requiresAuth=*/false);

  hub.addCommand(
      QStringLiteral("re_auth"),
      [&context](SocketClient& client, const Json& frame) {
        const QString token = jsonText(framePayload(frame), "token").trimmed();
        const DevAccount* account = context.state.accountForAccessToken(token);
        // A socket can only renew the session it authenticated.
        if (!client.authenticated || !account || account->id != client.userId) {
          context.hub.send(client,
                           replyFrame("re_auth_ack", frame,
                                      {{"code", codes::kUnauthorized}, {"msg", "invalid token"}}));
          return;
        }
        // Only the token is replaced; user, device and platform stay as auth set them. The
        // lifetime reported is that of the new token.
        client.accessToken = token;
        context.hub.send(client, replyFrame("re_auth_ack", frame,
                                            {{"code", 0},
                                             {"msg", "ok"},
                                             {"expires_in", context.state.secondsLeft(token)}}));
      },
      /*requiresAuth=*/false);

  hub.addCommand(
      QStringLiteral("ping"),
      [&context](SocketClient& client, const Json& frame) {
        // The pong carries an empty object and reads no session field, so a socket gets it before
        // auth as well.
        context.hub.send(client, replyFrame("pong", frame, Json::object()));
      },
      /*requiresAuth=*/false);

  // Recorded like every frame; nothing answers it.
  hub.addCommand(QStringLiteral("app_state_set"), [](SocketClient&, const Json&) {});
}

} // namespace yorb::devservice
