#pragma once

// AgentConnectionsController: the connection security page of an agent-API agent
// ("/agent/conn-security"). It holds the agent's most recent connections (the service's first
// page of 30) and its IP rules, bans the address of a connection and lifts a ban, one change at a
// time; after each change only the rules are read again. The service enforces the bans.

#include "agents/AgentTargetController.h"

#include <QDateTime>
#include <QSet>

#include <optional>

namespace yorb::agents {

// "yyyy-MM-dd HH:mm" in local time; "-" for none.
QString formatConnectionTime(const std::optional<QDateTime>& time);
// The start, and " → " with the end when the connection has ended.
QString connectionTimeRange(const AgentConnectionLog& log);

class AgentConnectionsController : public AgentTargetController {
  Q_OBJECT
public:
  explicit AgentConnectionsController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : AgentTargetController(agents, parent) {}

  core::Observable<bool> loading{false};
  core::Observable<bool> busy{false}; // a ban or an unban runs
  core::ObservableList<AgentConnectionLog> connectionLogs;
  core::ObservableList<AgentIpRule> ipRules;

  // --- derived ---
  // The rules of type exactly "ban", in list order; other rules play no part here.
  QList<AgentIpRule> banRules() const;
  QSet<QString> bannedIps() const;
  // Exact text: a banned range does not cover the addresses inside it.
  bool isIpBanned(const QString& address) const;

  // --- operations ---
  void onInit(const QVariant& arguments);
  core::Task<void> initialize(QVariant arguments);
  core::Task<void> loadConnections();
  // A failure keeps the list as it is.
  core::Task<void> reloadRules();
  core::Task<void> banIp(QString address);
  core::Task<void> unbanRule(QString ruleId);
};

} // namespace yorb::agents
