// The agent notification preferences of each signed-in user: GET gives the list, PUT changes the
// preferences it names (by event key) and keeps the rest.
#include "DevContext.h"

#include <QHash>

#include <algorithm>

#include <memory>

namespace yorb::devservice {

namespace {

// What a user has before changing anything: the seven agent events, online and offline off.
Json defaultPrefs() {
  Json prefs = Json::array();
  for (const char* key : {"approval_requested", "agent_question", "task_completed", "task_failed",
                          "task_stopped_unexpected", "agent_online", "agent_offline"}) {
    const bool on = std::string(key) != "agent_online" && std::string(key) != "agent_offline";
    prefs.push_back(Json{{"event_key", key}, {"enabled", on}, {"channels", Json::array({"push"})}});
  }
  return prefs;
}

// A preference of a request body: event_key a non-empty text, enabled a boolean, channels (when
// present) a list of texts.
bool validPref(const Json& pref) {
  if (!pref.is_object()) return false;
  const auto key = pref.find("event_key");
  if (key == pref.end() || !key->is_string() || key->get<std::string>().empty()) return false;
  const auto enabled = pref.find("enabled");
  if (enabled == pref.end() || !enabled->is_boolean()) return false;
  const auto channels = pref.find("channels");
  if (channels == pref.end()) return true;
  if (!channels->is_array()) return false;
  for (const Json& channel : *channels)
    if (!channel.is_string()) return false;
  return true;
}

} // namespace

void registerNotificationPrefRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  const QString path = QStringLiteral("/v1/notification-prefs");
  auto byUser = std::make_shared<QHash<QString, Json>>();
  auto prefsOf = [byUser](const DevAccount& account) -> Json& {
    auto it = byUser->find(account.id);
    if (it == byUser->end()) it = byUser->insert(account.id, defaultPrefs());
    return *it;
  };

  routes.add("GET", path, [&context, prefsOf](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    return account ? HttpReply::ok(prefsOf(*account)) : rejection;
  });

  routes.add("PUT", path, [&context, prefsOf](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const auto invalid = [] {
      return HttpReply::fail(400, codes::kInvalidInput, QStringLiteral("invalid prefs"));
    };
    if (!call.hasJsonObject()) return invalid();
    const auto given = call.json.find("prefs");
    if (given == call.json.end() || !given->is_array() || given->empty()) return invalid();
    for (const Json& pref : *given)
      if (!validPref(pref)) return invalid();
    Json& stored = prefsOf(*account);
    for (const Json& pref : *given) {
      Json entry{{"event_key", pref["event_key"]},
                 {"enabled", pref["enabled"]},
                 {"channels", pref.value("channels", Json::array({"push"}))}};
      auto it = std::find_if(stored.begin(), stored.end(), [&](const Json& old) {
        return old["event_key"] == entry["event_key"];
      });
      if (it != stored.end())
        *it = std::move(entry);
      else
        stored.push_back(std::move(entry));
    }
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
