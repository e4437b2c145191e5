#pragma once

// What the agent panel shows of the local connector, worked out from the controller's lists: the
// client types with their probes and installed client, the deployed agents of a type, the status
// colours and texts, a probe's detail lines and the name offered for a new agent. Entries named
// "sentry" belong to the connector itself and are never shown.

#include "connector/local/ConnectorProbe.h"
#include "core/json/JsonReaders.h"
#include "records/connector/AgentClientTypes.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::connector {

struct AgentClientGroup {
  AgentClientType type;
  QList<ConnectorAgentProbe> probes; // in the controller's order
  QString status;
  std::optional<ConnectorInstalledClient> installedClient;
};

bool isSentryEntry(const ConnectorAgentProbe& probe);
bool isSentryEntry(const ConnectorInstalledClient& client);

// "error" 4, "degraded" 3, "installed", "unavailable" and "not_installed" 2, "healthy" 1, else 0.
int agentStatusSeverity(const QString& status);
QColor agentStatusColor(const QString& status);
QString agentStatusText(const QString& status);

// One group per table type that has probes or an installed client, in table order.
QList<AgentClientGroup> groupAgentClients(const QList<ConnectorAgentProbe>& probes,
                                          const QList<ConnectorInstalledClient>& installed);

// A connector agent (a map of the health reply): "name", else "agent_name", trimmed; its client
// type "clientType", else "client_type", else "client-type", trimmed and in lower case.
QString agentMapName(const json::Json& agent);
QString agentMapClientType(const json::Json& agent);

QList<ConnectorAgentProbe> probesOfType(const QList<ConnectorAgentProbe>& probes,
                                        const QString& typeId);
// The agents of that type, and those named like a probe of that type, in list order; never the
// connector's sentry.
QList<json::Json> deployedAgentsOfType(const QList<json::Json>& agents,
                                       const QList<ConnectorAgentProbe>& probes,
                                       const QString& typeId);
std::optional<ConnectorInstalledClient>
installedClientOfType(const QList<ConnectorInstalledClient>& installed, const QString& typeId);

// "<type>-<n>" from one past the type's deployed agents, the first that no connector agent bears;
// "<type>-<nowMs>" when none below 1000 is free.
QString defaultAgentName(const QList<json::Json>& agents, const QList<ConnectorAgentProbe>& probes,
                         const QString& typeId, qint64 nowMs);

// The cli, process and conversation lines of a probe (none for a probe without those parts).
QStringList probeDetailLines(const ConnectorAgentProbe& probe);

// A deployed agent's line: adapter type, " · ", its state, and " · " with the pool when it has one.
QString deployedAgentLine(const json::Json& agent);
// The probe's status colour when there is a probe; else orange busy, green ready, red offline.
QColor deployedAgentDotColor(const json::Json& agent, const ConnectorAgentProbe* probe);

// The client type dialog's content: each deployed agent with the probe of its name, then the
// probes that match no deployed agent; `emptyText` when there is neither.
struct ClientTypeContent {
  struct Deployed {
    json::Json agent;
    std::optional<ConnectorAgentProbe> probe;
  };
  QList<Deployed> deployed;
  QList<ConnectorAgentProbe> extraProbes;
  QString emptyText;
  // The install action shows while the type's client is missing or not installed.
  bool offersInstall = false;
};
ClientTypeContent clientTypeContent(const QList<json::Json>& agents,
                                    const QList<ConnectorAgentProbe>& probes,
                                    const QList<ConnectorInstalledClient>& installed,
                                    const AgentClientType& type);

// The panel chip's subtitle of a group.
QString agentChipSubtitle(const AgentClientGroup& group, int deployedCount);
// The strip chip's badge: the probe count, bold, 9 points below 10 and 8 points from 10 on.
QString stripBadgeText(int probeCount);
int stripBadgePointSize(int probeCount);

} // namespace yorb::connector
