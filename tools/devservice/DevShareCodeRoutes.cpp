// Friend and group codes as share links and QR codes carry them. A user's friend code is the
// "friend_code" of the seeded account, else the username; a group's code is the "qr_code" of the
// seeded group session, else its session id. Unknown codes are refused with 10004.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

HttpReply invalidCode() {
  return HttpReply::fail(404, codes::kInvalidQrCode, QStringLiteral("invalid or expired qr code"));
}

QString friendCodeOf(const DevAccount& account) {
  return account.friendCode.isEmpty() ? account.username : account.friendCode;
}

QString groupCodeOf(const Json& session) {
  const QString code = jsonText(session, "qr_code");
  return code.isEmpty() ? jsonText(session, "session_id") : code;
}

bool holdsSession(const DevAccount& account, const QString& sessionId) {
  for (const Json& session : account.sessions)
    if (jsonText(session, "session_id") == sessionId) return true;
  return false;
}

} // namespace

void registerShareCodeRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();

  routes.add(
      "GET", QStringLiteral("/v1/friends/qr/resolve/{code}"), [&context](const HttpCall& call) {
        HttpReply rejection;
        const DevAccount* caller = context.authorize(call, &rejection);
        if (!caller) return rejection;
        const QString code = call.params.value(QStringLiteral("code"));
        for (const DevAccount& account : context.state.accounts()) {
          if (code.isEmpty() || friendCodeOf(account) != code) continue;
          return HttpReply::ok(Json{{"user_id", toStd(account.id)},
                                    {"username", toStd(account.username)},
                                    {"nickname", toStd(jsonText(account.user, "nickname"))},
                                    {"avatar_url", toStd(jsonText(account.user, "avatar_url"))},
                                    {"is_self", account.id == caller->id},
                                    {"is_friend", false},
                                    {"outgoing_pending", false},
                                    {"incoming_pending", false},
                                    {"friend_request_hint", ""}});
        }
        return invalidCode();
      });

  routes.add("GET", QStringLiteral("/v1/sessions/group/qr/resolve/{code}"),
             [&context](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* caller = context.authorize(call, &rejection);
               if (!caller) return rejection;
               const QString code = call.params.value(QStringLiteral("code"));
               for (const DevAccount& owner : context.state.accounts()) {
                 for (const Json& session : owner.sessions) {
                   if (jsonText(session, "type") != QLatin1String("group")) continue;
                   if (code.isEmpty() || groupCodeOf(session) != code) continue;
                   const QString sessionId = jsonText(session, "session_id");
                   qint64 members = 0;
                   for (const DevAccount& account : context.state.accounts())
                     if (holdsSession(account, sessionId)) ++members;
                   const auto listed = session.find("members");
                   if (listed != session.end() && listed->is_array())
                     members = qMax<qint64>(members, qint64(listed->size()));
                   return HttpReply::ok(
                       Json{{"code", toStd(code)},
                            {"session_id", toStd(sessionId)},
                            {"group_name", toStd(jsonText(session, "title"))},
                            {"owner_id", toStd(owner.id)},
                            {"owner_nickname", toStd(jsonText(owner.user, "nickname"))},
                            {"member_count", members},
                            {"is_member", holdsSession(*caller, sessionId)}});
                 }
               }
               return invalidCode();
             });
}

} // namespace yorb::devservice
