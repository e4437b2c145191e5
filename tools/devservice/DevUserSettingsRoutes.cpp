// The user's server-kept settings: GET "/v1/users/settings" gives the whole object, PUT changes
// exactly one member (preferred_language, or one key of chat) and answers the whole object.
// A user who never chose a language has no preferred_language. Refusals, a code sent as text and
// stalls come from the failure script.
#include "DevContext.h"

#include <QHash>

#include <memory>
#include <set>
#include <string>

namespace yorb::devservice {

namespace {

Json defaultSettings() {
  return Json{{"chat",
               {{"auto_delegate_agent_id", nullptr},
                {"voice_auto_delegate_agent_id", nullptr},
                {"voice_brain_agent_id", nullptr},
                {"voice_brain_realtime", true},
                {"friend_add_setting", 1},
                {"allow_group_invite", true}}}};
}

bool knownLanguage(const Json& value) {
  static const std::set<std::string> codes{"zh", "en", "ja", "ko", "de", "fr",
                                           "es", "pt", "ru", "ar", "hi"};
  return value.is_string() && codes.count(value.get<std::string>()) != 0;
}

// The one chat key a PUT may change, with the type its value must have.
bool validChatMember(const std::string& key, const Json& value) {
  if (key == "voice_brain_realtime" || key == "allow_group_invite") return value.is_boolean();
  if (key == "friend_add_setting")
    return value.is_number_integer() && value.get<int>() >= 1 && value.get<int>() <= 3;
  if (key == "auto_delegate_agent_id" || key == "voice_auto_delegate_agent_id" ||
      key == "voice_brain_agent_id")
    return value.is_null() || (value.is_string() && !value.get<std::string>().empty());
  return false;
}

} // namespace

void registerUserSettingsRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  const QString path = QStringLiteral("/v1/users/settings");
  auto byUser = std::make_shared<QHash<QString, Json>>();
  auto settingsOf = [byUser](const DevAccount& account) -> Json& {
    auto it = byUser->find(account.id);
    if (it == byUser->end()) it = byUser->insert(account.id, defaultSettings());
    return *it;
  };

  routes.add("GET", path, [&context, settingsOf](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    return account ? HttpReply::ok(settingsOf(*account)) : rejection;
  });

  routes.add("PUT", path, [&context, settingsOf](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const auto invalid = [] {
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("invalid settings"));
    };
    if (!call.hasJsonObject() || call.json.size() != 1) return invalid();
    Json& stored = settingsOf(*account);
    if (const auto language = call.json.find("preferred_language"); language != call.json.end()) {
      if (!knownLanguage(*language)) return invalid();
      stored["preferred_language"] = *language;
      return HttpReply::ok(stored);
    }
    const auto chat = call.json.find("chat");
    if (chat == call.json.end() || !chat->is_object() || chat->size() != 1) return invalid();
    const auto member = chat->begin();
    if (!validChatMember(member.key(), member.value())) return invalid();
    stored["chat"][member.key()] = member.value();
    return HttpReply::ok(stored);
  });
}

} // namespace yorb::devservice
