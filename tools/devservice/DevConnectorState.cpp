/*
 * Keeps the simulated connector's state in plain members and builds its health, probe and control
 * replies from them when asked. healthJson and probeJson read the same agents array, so a change
 * made through findAgent shows up in both, unless a configured probe object replaces the generated
 * rows. toJson shows the state to the control side, and apply changes it key by key, filling a
 * copy that takes over once the whole patch has passed.
 */
#include "DevConnectorState.h"

#include <QCoreApplication>
#include <QDateTime>

namespace yorb::devservice {

// Uptime counts from here; apply copies startedAtMs with the rest, so patching the state doesn't
// restart it.
DevConnectorState::DevConnectorState() : startedAtMs(QDateTime::currentMSecsSinceEpoch()) {
  installedClients.push_back(
      Json{{"client_type", "claude"}, {"command", "claude"}, {"installed", true}});
}

// The first entry wins when two share a name. The pointer leads into the agents array, so it must
// not be kept across a change to that array or an apply.
Json* DevConnectorState::findAgent(const QString& name) {
  for (Json& agent : agents)
    if (jsonText(agent, "name") == name) return &agent;
  return nullptr;
}

Json DevConnectorState::healthJson() const {
  Json health{{"status", toStd(healthStatus)},
              {"uptime", (QDateTime::currentMSecsSinceEpoch() - startedAtMs) / 1000},
              {"pid", QCoreApplication::applicationPid()},
              {"agents", agents}};
  if (!version.is_null()) health["version"] = version;
  return health;
}

Json DevConnectorState::probeJson(bool fresh) const {
  if (probe.is_object()) return probe;
  Json rows = Json::array();
  for (const Json& agent : agents) {
    // Missing keys fall back to defaults: an agent with just a name is reported as a claude client
    // at /usr/local/bin/claude, alive and not busy.
    const std::string client = agent.value("clientType", "claude");
    // A cached probe made no conversation attempt, hence attempted and ok are both false and
    // latency_ms is left out.
    Json conversation{{"attempted", fresh}, {"ok", fresh}};
    if (fresh) conversation["latency_ms"] = 120;
    rows.push_back(Json{{"agent_name", agent.value("name", "")},
                        {"client_type", client},
                        {"adapter_type", agent.value("adapterType", "cli")},
                        {"status", "healthy"},
                        {"ok", true},
                        {"cached", !fresh},
                        {"cli",
                         {{"command", client},
                          {"path", "/usr/local/bin/" + client},
                          {"version", "1.0.0"},
                          {"installed", true}}},
                        {"conversation", conversation},
                        {"process",
                         {{"started", true},
                          {"alive", agent.value("alive", true)},
                          {"busy", agent.value("busy", false)}}},
                        {"probed_at", QDateTime::currentMSecsSinceEpoch()},
                        {"duration_ms", 5}});
  }
  const auto count = qint64(rows.size());
  return Json{{"total", count},
              {"healthy", count},
              {"degraded", 0},
              {"unavailable", 0},
              {"probed_at", QDateTime::currentMSecsSinceEpoch()},
              {"duration_ms", 5},
              {"agents", rows},
              {"installed_clients", installedClients}};
}

Json DevConnectorState::toJson() const {
  Json relay = Json::array();
  // QSet has no defined order, so relay_agents may come out in another order than it was set.
  for (const QString& name : relayOn)
    relay.push_back(toStd(name));
  return Json{{"health_status", toStd(healthStatus)},
              {"version", version},
              {"agents", agents},
              {"probe", probe},
              {"installed_clients", installedClients},
              {"upgrade", upgrade},
              {"relay_agents", relay},
              {"credentials", credentials},
              {"installs", installs},
              {"upgrades_queued", upgradesQueued},
              {"npm_latest", npmLatest}};
}

QString DevConnectorState::apply(const Json& patch) {
  if (!patch.is_object()) return QStringLiteral("the state must be an object");
  // With a good version and a bad probe in one patch, the early return drops this copy and the old
  // version stays.
  DevConnectorState next = *this;
  for (const auto& [key, value] : patch.items()) {
    if (key == "health_status") {
      if (!value.is_string()) return QStringLiteral("health_status must be text");
      next.healthStatus = toQString(value.get<std::string>());
    } else if (key == "version") {
      next.version = value;
    } else if (key == "agents") {
      if (!value.is_array()) return QStringLiteral("agents must be an array");
      // contains must come before the lookup, since operator[] on a const object requires the key
      // to exist. An empty array passes and removes the agents.
      for (const Json& agent : value)
        if (!agent.is_object() || !agent.contains("name") || !agent["name"].is_string())
          return QStringLiteral("each agent must be an object with a text name");
      next.agents = value;
    } else if (key == "probe") {
      if (!value.is_null() && !value.is_object())
        return QStringLiteral("probe must be an object or null");
      next.probe = value;
    } else if (key == "installed_clients") {
      if (!value.is_array()) return QStringLiteral("installed_clients must be an array");
      next.installedClients = value;
    } else if (key == "npm_latest") {
      next.npmLatest = value;
    } else if (key == "upgrade") {
      next.upgrade = value;
    } else if (key == "relay_agents") {
      if (!value.is_array()) return QStringLiteral("relay_agents must be an array");
      // The list replaces the earlier set rather than adding to it, and repeated names collapse
      // into one.
      next.relayOn.clear();
      for (const Json& name : value) {
        if (!name.is_string()) return QStringLiteral("relay_agents must hold texts");
        next.relayOn.insert(toQString(name.get<std::string>()));
      }
    } else {
      // credentials, installs and upgrades_queued end up here too: toJson shows them, but a patch
      // can't set them.
      return QStringLiteral("unknown state key %1").arg(toQString(key));
    }
  }
  *this = std::move(next);
  return {};
}

} // namespace yorb::devservice
