#pragma once

// What the connector's probe reports (GET /api/probe): one row per agent it runs and the agent
// clients it found installed. Parsing is strict: a value of the wrong type anywhere fails the
// whole probe, so the agent panel never shows half of a malformed answer.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::connector {

struct ConnectorCliProbe {
  QString command;
  QString path;
  QString version;
  bool installed = false;
  bool operator==(const ConnectorCliProbe&) const = default;
};

struct ConnectorConversationProbe {
  bool attempted = false;
  bool ok = false;
  std::optional<qint64> latencyMs;
  bool operator==(const ConnectorConversationProbe&) const = default;
};

struct ConnectorProcessProbe {
  bool started = false;
  bool alive = false;
  bool busy = false;
  bool operator==(const ConnectorProcessProbe&) const = default;
};

struct ConnectorAgentProbe {
  QString agentName;
  QString clientType;
  // healthy, degraded, installed, not_installed, unavailable or error.
  QString status = QStringLiteral("unavailable");
  std::optional<ConnectorCliProbe> cli;
  std::optional<ConnectorConversationProbe> conversation;
  std::optional<ConnectorProcessProbe> process;
  bool operator==(const ConnectorAgentProbe&) const = default;

  static json::ReadResult<ConnectorAgentProbe> fromJson(const json::Json& value);
};

struct ConnectorInstalledClient {
  QString clientType;
  QString command;
  bool installed = false;
  bool operator==(const ConnectorInstalledClient&) const = default;

  static json::ReadResult<ConnectorInstalledClient> fromJson(const json::Json& value);
};

struct ConnectorProbeReply {
  QList<ConnectorAgentProbe> rows;
  QList<ConnectorInstalledClient> installedClients;

  // The whole reply; its totals are checked for type and not kept.
  static json::ReadResult<ConnectorProbeReply> fromJson(const json::Json& value);
};

} // namespace yorb::connector
