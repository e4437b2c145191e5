#pragma once

#include "DevJson.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace yorb::devservice {

// The picture last uploaded for an agent, served at its versioned URL.
struct DevAgentAvatar {
  QString version;
  QString fileName;
  QByteArray bytes;
};

// The agents, shares, connection rules, scopes and agent categories of every account, in memory.
// Agents are kept as the objects the service hands out.
struct DevAgentBook {
  std::vector<Json> agents;                         // creation order
  QHash<QString, QSet<QString>> shares;             // agent id -> user ids it is shared to
  QHash<QString, std::vector<Json>> ipRules;        // agent id -> rules
  QHash<QString, QStringList> scopes;               // agent id -> granted scopes
  QHash<QString, Json> offeredScopes;               // agent id -> its own offer, as seeded
  QHash<QString, std::vector<Json>> connectionLogs; // agent id -> connections, newest first
  QHash<QString, std::vector<Json>> categories;     // user id -> categories
  QHash<QString, QString> apiKeys;                  // agent id -> full agent-API key
  QHash<QString, QString> voiceKeys;                // agent id -> voice API key
  QHash<QString, DevAgentAvatar> avatars;           // agent id -> its picture
  qint64 nextId = 1;

  Json* find(const QString& agentId);
  // The agent when `userId` owns it.
  Json* owned(const QString& agentId, const QString& userId);
  bool sharedWith(const QString& agentId, const QString& userId) const;
  QString mintId(const char* prefix) {
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(nextId++);
  }
};

// The scopes an agent-API agent can be granted.
QStringList devAvailableScopes();

// Takes an agent's connection security and scope seed out of the agent object into the book:
// "ip_rules", "connection_logs" (newest first), "connection_log_history" (older, ended
// connections added until the agent has that many), "available_scopes" (served as written,
// repeats and blanks included) and "scopes" (granted; may name scopes no longer offered).
void takeAgentSecuritySeed(DevAgentBook& book, const QString& agentId, Json& agent);
// One page of an agent's connections: {items, total, page, page_size}.
Json connectionLogPage(const DevAgentBook& book, const QString& agentId, int page, int pageSize);

} // namespace yorb::devservice
