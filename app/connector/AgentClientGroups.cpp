/*
 * Turns the connector's probes, installed clients and raw agent maps into what the client type
 * views show: groups, status colours, lines of text and suggested names. Entries of the sentry are
 * filtered out before anything is matched to a type. Matching rests on type ids and trimmed agent
 * names, and a deployed agent is paired with its probe by name. The functions keep no state
 * between calls and work from the lists they are given.
 */
#include "connector/AgentClientGroups.h"

#include "core/i18n/Translations.h"

#include <QHash>
#include <QSet>

#include <initializer_list>

namespace yorb::connector {

namespace {

const QColor kGreen(0x2E, 0x9E, 0x5B);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kGrey(0x9E, 0x9E, 0x9E);

// The form in which type names are compared: " ABC " and "abc" are the same.
QString key(const QString& text) {
  return text.trimmed().toLower();
}

bool isSentry(const QString& text) {
  return text.trimmed().compare(QLatin1String("sentry"), Qt::CaseInsensitive) == 0;
}

// The first of `keys` that the map holds (not null), as trimmed text.
QString firstText(const json::Json& map, std::initializer_list<const char*> keys) {
  if (!map.is_object()) return {};
  for (const char* k : keys) {
    const json::Json& value = json::field(map, k);
    // The first key with a value that is not null decides, even when its text is blank: with an
    // empty "name" the later "agent_name" is not looked at.
    if (!value.is_null()) return json::trimmedOrEmpty(value);
  }
  return {};
}

// Only a JSON boolean counts; the text "true" or the number 1 is taken as false.
bool isTrue(const json::Json& map, const char* k) {
  const json::Json& value = json::field(map, k);
  return value.is_boolean() && value.get<bool>();
}

} // namespace

// Any one of the three fields is enough. The command can be tested only when the probe carries a
// CLI part.
bool isSentryEntry(const ConnectorAgentProbe& probe) {
  return isSentry(probe.clientType) || isSentry(probe.agentName) ||
         (probe.cli && isSentry(probe.cli->command));
}

bool isSentryEntry(const ConnectorInstalledClient& client) {
  return isSentry(client.clientType) || isSentry(client.command);
}

// Ranks a status so that the worst of several can be picked; an unknown one ranks 0, below
// healthy.
int agentStatusSeverity(const QString& status) {
  if (status == u"error") return 4;
  if (status == u"degraded") return 3;
  if (status == u"installed" || status == u"unavailable" || status == u"not_installed") return 2;
  if (status == u"healthy") return 1;
  return 0;
}

// A scale separate from the severity: installed ranks above healthy there, yet both are green
// here. Unavailable, not installed and unknown statuses are grey.
QColor agentStatusColor(const QString& status) {
  if (status == u"healthy" || status == u"installed") return kGreen;
  if (status == u"degraded") return kOrange;
  if (status == u"error") return kRed;
  return kGrey;
}

QString agentStatusText(const QString& status) {
  if (status == u"healthy") return i18n::tr(u"system_probe_healthy");
  if (status == u"degraded") return i18n::tr(u"system_probe_degraded");
  if (status == u"installed") return i18n::tr(u"system_probe_installed");
  if (status == u"not_installed") return i18n::tr(u"system_status_not_installed");
  if (status == u"unavailable") return i18n::tr(u"system_probe_unavailable");
  if (status == u"error") return i18n::tr(u"system_probe_error");
  // An unknown status is shown as it came, so it stays visible without a translation.
  return status;
}

// Sorts probes and clients into maps by type id, then walks the known types and builds a group for
// each type that has at least one of them. Entries whose type is not known appear in no group.
QList<AgentClientGroup> groupAgentClients(const QList<ConnectorAgentProbe>& probes,
                                          const QList<ConnectorInstalledClient>& installed) {
  QHash<QString, QList<ConnectorAgentProbe>> probesByType;
  for (const ConnectorAgentProbe& probe : probes) {
    if (isSentryEntry(probe)) continue;
    const AgentClientType* type = agentClientTypeById(probe.clientType);
    // The known type's own id is the key, not the probe's text, so the lookup further down finds
    // it under the same string.
    if (type) probesByType[type->id].append(probe);
  }
  QHash<QString, ConnectorInstalledClient> clientByType;
  for (const ConnectorInstalledClient& client : installed) {
    if (isSentryEntry(client)) continue;
    if (const AgentClientType* type = agentClientTypeById(client.clientType))
      clientByType.insert(type->id, client);
  }
  QList<AgentClientGroup> groups;
  // Going through the type list, not the hash, gives the groups a fixed order.
  for (const AgentClientType& type : agentClientTypes()) {
    const QList<ConnectorAgentProbe> typeProbes = probesByType.value(type.id);
    const auto client = clientByType.constFind(type.id);
    if (typeProbes.isEmpty() && client == clientByType.constEnd()) continue;
    AgentClientGroup group{type, typeProbes, {}, std::nullopt};
    if (client != clientByType.constEnd()) group.installedClient = client.value();
    if (!typeProbes.isEmpty()) {
      // The first of the highest severity wins.
      group.status = typeProbes.first().status;
      // Only a strictly higher severity replaces the status: healthy, degraded, error gives error,
      // while installed followed by unavailable, both 2, stays installed.
      for (const ConnectorAgentProbe& probe : typeProbes)
        if (agentStatusSeverity(probe.status) > agentStatusSeverity(group.status))
          group.status = probe.status;
    } else {
      // The installed client is sure to hold a value here: a type with neither probes nor a client
      // was skipped above.
      group.status = group.installedClient->installed ? QStringLiteral("installed")
                                                      : QStringLiteral("not_installed");
    }
    groups << group;
  }
  return groups;
}

QString agentMapName(const json::Json& agent) {
  return firstText(agent, {"name", "agent_name"});
}

// Lower-cased so that it can be compared directly with a type id.
QString agentMapClientType(const json::Json& agent) {
  return firstText(agent, {"clientType", "client_type", "client-type"}).toLower();
}

// Only the probe's side is trimmed and lower-cased, so typeId must already be in that form to
// match.
QList<ConnectorAgentProbe> probesOfType(const QList<ConnectorAgentProbe>& probes,
                                        const QString& typeId) {
  QList<ConnectorAgentProbe> out;
  for (const ConnectorAgentProbe& probe : probes)
    if (!isSentryEntry(probe) && key(probe.clientType) == typeId) out << probe;
  return out;
}

// An agent belongs to the type when its own client type says so or when a probe of that type bears
// its name. An agent without a client type but named "a1" is thus still found if such a probe is
// named "a1". Names are compared with their case.
QList<json::Json> deployedAgentsOfType(const QList<json::Json>& agents,
                                       const QList<ConnectorAgentProbe>& probes,
                                       const QString& typeId) {
  QSet<QString> probeNames;
  for (const ConnectorAgentProbe& probe : probesOfType(probes, typeId)) {
    const QString name = probe.agentName.trimmed();
    // Blank names stay out of the set, otherwise every agent without a name would match the type.
    if (!name.isEmpty()) probeNames.insert(name);
  }
  QList<json::Json> out;
  for (const json::Json& agent : agents) {
    // The connector's own sentry agent is no agent of the user's.
    if (isSentry(agentMapName(agent)) || isSentry(agentMapClientType(agent))) continue;
    if (agentMapClientType(agent) == typeId || probeNames.contains(agentMapName(agent)))
      out << agent;
  }
  return out;
}

// Gives back a copy of the first match in list order, or nothing; typeId has to be trimmed and
// lower-case here too.
std::optional<ConnectorInstalledClient>
installedClientOfType(const QList<ConnectorInstalledClient>& installed, const QString& typeId) {
  for (const ConnectorInstalledClient& client : installed)
    if (!isSentryEntry(client) && key(client.clientType) == typeId) return client;
  return std::nullopt;
}

// Counting starts one past the number of agents deployed for the type: with two of type "abc" the
// first try is "abc-3", and if that is taken "abc-4". When no number below 1000 is free, the time
// passed in becomes the suffix.
QString defaultAgentName(const QList<json::Json>& agents, const QList<ConnectorAgentProbe>& probes,
                         const QString& typeId, qint64 nowMs) {
  QSet<QString> used;
  // Names of all agents are collected, not just those of this type, so the suggestion does not
  // repeat another type's agent.
  for (const json::Json& agent : agents)
    used.insert(agentMapName(agent));
  for (qsizetype n = deployedAgentsOfType(agents, probes, typeId).size() + 1; n < 1000; ++n) {
    const QString candidate = typeId + u'-' + QString::number(n);
    if (!used.contains(candidate)) return candidate;
  }
  return typeId + u'-' + QString::number(nowMs);
}

// Adds lines in a fixed order: CLI, process, conversation. A part the probe does not carry adds
// nothing, so the list may be empty.
QStringList probeDetailLines(const ConnectorAgentProbe& probe) {
  QStringList lines;
  if (probe.cli) {
    if (!probe.cli->installed) {
      lines << i18n::tr(u"system_cli_not_installed");
    } else {
      lines << i18n::tr(u"system_cli_installed", {{QStringLiteral("command"), probe.cli->command},
                                                  {QStringLiteral("version"), probe.cli->version}});
      if (!probe.cli->path.isEmpty())
        lines << i18n::tr(u"system_cli_path", {{QStringLiteral("path"), probe.cli->path}});
    }
  }
  if (probe.process) {
    // The flags are independent and those set are joined in one line; with none set the line says
    // that the process has not started.
    QStringList parts;
    if (probe.process->started) parts << i18n::tr(u"system_process_started");
    if (probe.process->alive) parts << i18n::tr(u"system_status_running");
    if (probe.process->busy) parts << i18n::tr(u"system_agent_busy");
    lines << (parts.isEmpty() ? i18n::tr(u"system_process_line_not_started")
                              : i18n::tr(u"system_process", {{QStringLiteral("details"),
                                                              parts.join(QStringLiteral(" · "))}}));
  }
  // A conversation that was not attempted gives no line, which keeps it apart from one that
  // failed. A success names its latency only when one was measured, and a measured 0 is still
  // shown.
  if (probe.conversation && probe.conversation->attempted) {
    if (!probe.conversation->ok)
      lines << i18n::tr(u"system_conversation_failed");
    else if (!probe.conversation->latencyMs)
      lines << i18n::tr(u"system_conversation_ok");
    else
      lines << i18n::tr(
          u"system_conversation_ok_latency",
          {{QStringLiteral("latencyMs"), QString::number(*probe.conversation->latencyMs)}});
  }
  return lines;
}

QString deployedAgentLine(const json::Json& agent) {
  const json::Json& adapter = json::field(agent, "adapterType");
  QString line = adapter.is_null() ? QString() : json::textForm(adapter);
  line += QStringLiteral(" · ");
  const bool alive = isTrue(agent, "alive");
  const bool busy = isTrue(agent, "busy");
  // Busy matters only while the agent is alive; one that is not alive reads as offline whatever
  // its busy flag says.
  line += alive ? i18n::tr(busy ? u"system_agent_busy" : u"system_agent_ready")
                : i18n::tr(u"common_offline");
  const json::Json& pool = json::field(agent, "pool");
  // The pool figures are added only when the agent has a pool object.
  if (pool.is_object())
    line += QStringLiteral(" · ") +
            i18n::tr(u"system_pool_ready",
                     {{QStringLiteral("ready"), json::textForm(json::field(pool, "ready"))},
                      {QStringLiteral("total"), json::textForm(json::field(pool, "total"))}});
  return line;
}

// A probe's status outranks the agent's own flags: an idle, living agent with a degraded probe
// gets orange. Without a probe, not alive is red, busy orange and ready green.
QColor deployedAgentDotColor(const json::Json& agent, const ConnectorAgentProbe* probe) {
  if (probe) return agentStatusColor(probe->status);
  if (!isTrue(agent, "alive")) return kRed;
  return isTrue(agent, "busy") ? kOrange : kGreen;
}

// Pairs the type's deployed agents with their probes by name, gathers the probes left over, and
// picks an explanatory text if both lists end up empty.
ClientTypeContent clientTypeContent(const QList<json::Json>& agents,
                                    const QList<ConnectorAgentProbe>& probes,
                                    const QList<ConnectorInstalledClient>& installed,
                                    const AgentClientType& type) {
  ClientTypeContent content;
  const QList<json::Json> deployed = deployedAgentsOfType(agents, probes, type.id);
  const QList<ConnectorAgentProbe> typeProbes = probesOfType(probes, type.id);
  const std::optional<ConnectorInstalledClient> client = installedClientOfType(installed, type.id);
  // Depends on the client alone: installation is offered even when agents are deployed, as long as
  // no installed client is reported.
  content.offersInstall = !client || !client->installed;

  QHash<QString, ConnectorAgentProbe> probeByName;
  for (const ConnectorAgentProbe& probe : typeProbes) {
    const QString name = probe.agentName.trimmed();
    // Probes without a name cannot be paired; they come back as extra probes below.
    if (!name.isEmpty()) probeByName.insert(name, probe);
  }
  QSet<QString> deployedNames;
  for (const json::Json& agent : deployed) {
    const QString name = agentMapName(agent);
    // Noted so that the second loop does not list a probe again that is already shown with its
    // agent.
    deployedNames.insert(name);
    const auto probe = probeByName.constFind(name);
    content.deployed << ClientTypeContent::Deployed{
        agent, probe == probeByName.constEnd() ? std::nullopt
                                               : std::optional<ConnectorAgentProbe>(*probe)};
  }
  for (const ConnectorAgentProbe& probe : typeProbes) {
    const QString name = probe.agentName.trimmed();
    // With agents "a" and "b" and probes "b", "c" and one unnamed, "b" is paired above, while "c"
    // and the unnamed one become extras.
    if (name.isEmpty() || !deployedNames.contains(name)) content.extraProbes << probe;
  }
  if (content.deployed.isEmpty() && content.extraProbes.isEmpty()) {
    const i18n::TranslationParams label{{QStringLiteral("label"), type.label}};
    // Three cases with texts of their own: no client reported, a client reported as not installed,
    // and an installed client without agents.
    if (!client)
      content.emptyText = i18n::tr(u"system_no_deployed_agents", label);
    else if (!client->installed)
      content.emptyText = i18n::tr(u"system_label_not_installed_hint", label);
    else
      content.emptyText = i18n::tr(u"system_installed_no_deployed", label);
  }
  return content;
}

// Probes come first: with any present the counts are shown, even if the client is not installed.
// Without probes the installed client decides between the two remaining texts.
QString agentChipSubtitle(const AgentClientGroup& group, int deployedCount) {
  if (!group.probes.isEmpty())
    return i18n::tr(u"system_deployed_probe",
                    {{QStringLiteral("deployed"), QString::number(deployedCount)},
                     {QStringLiteral("probed"), QString::number(group.probes.size())}});
  if (group.installedClient && group.installedClient->installed)
    return i18n::tr(u"system_command_installed_agent_zero");
  return i18n::tr(u"system_not_installed_click_install");
}

QString stripBadgeText(int probeCount) {
  return QString::number(probeCount);
}

// Counts up to 9 get size 9; from 10 on, with a second digit, the size is 8.
int stripBadgePointSize(int probeCount) {
  return probeCount < 10 ? 9 : 8;
}

} // namespace yorb::connector
