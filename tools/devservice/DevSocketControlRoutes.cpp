// Control of the chat sockets beyond frames in and out: kicking a login, stalling commands and
// holding their answers back.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

const QString kSocketControl = QStringLiteral("/_control/socket");

// Gives the three routes one form of 400 reply, so they differ in the message alone.
HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

} // namespace

// The handlers keep a reference to the hub, which must outlive the route table.
void registerSocketControlRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  DevSocketHub& hub = context.hub;

  // {user_id? | connection?, reason? (text; left out of the frame when absent), keep_open?}
  routes.add("POST", kSocketControl + "/kick", [&hub](const HttpCall& call) {
    // A missing or non-object body counts as an empty one. With neither user nor connection named,
    // the kick goes to every authenticated socket.
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    // The optional keeps an absent reason apart from an empty one: "" is still sent to the client
    // as the reason.
    std::optional<QString> reason;
    if (const auto it = spec.find("reason"); it != spec.end()) {
      // A null reason is refused as well, since the key is present but holds no text.
      if (!it->is_string()) return badRequest(QStringLiteral("reason must be text"));
      reason = toQString(it->get<std::string>());
    }
    const auto keep = spec.find("keep_open");
    if (keep != spec.end() && !keep->is_boolean())
      return badRequest(QStringLiteral("keep_open must be a boolean"));
    const bool keepOpen = keep != spec.end() && keep->get<bool>();
    return HttpReply::ok(
        Json{{"kicked", hub.kick(SocketSelector::fromJson(spec), reason, keepOpen)}});
  });

  // {cmd? (every command when absent), stalled? (default true)}
  routes.add("POST", kSocketControl + "/stall", [&hub](const HttpCall& call) {
    // An empty body is a valid request here: it stalls all commands. Likewise {"stalled": false}
    // without a cmd lifts all stalls.
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    const auto cmd = spec.find("cmd");
    if (cmd != spec.end() && !cmd->is_string())
      return badRequest(QStringLiteral("cmd must be text"));
    const auto stalled = spec.find("stalled");
    if (stalled != spec.end() && !stalled->is_boolean())
      return badRequest(QStringLiteral("stalled must be a boolean"));
    hub.setStalled(cmd != spec.end() ? toQString(cmd->get<std::string>()) : QString(),
                   stalled == spec.end() || stalled->get<bool>());
    return HttpReply::ok();
  });

  // {cmd, held? (default true)}
  routes.add("POST", kSocketControl + "/hold", [&hub](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    const auto cmd = spec.find("cmd");
    // Unlike a stall, a hold needs one named command, so an empty body is refused. The type is
    // tested before the text is read, because reading another type as a string would throw.
    if (cmd == spec.end() || !cmd->is_string() || cmd->get<std::string>().empty())
      return badRequest(QStringLiteral("cmd must be a command name"));
    const auto held = spec.find("held");
    if (held != spec.end() && !held->is_boolean())
      return badRequest(QStringLiteral("held must be a boolean"));
    // Lifting a hold dispatches the kept frames inside this call, so their handlers have run by
    // the time the HTTP reply is returned.
    hub.setHeld(toQString(cmd->get<std::string>()), held == spec.end() || held->get<bool>());
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
