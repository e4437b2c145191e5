/*
 * Loads an agent's recent connections and IP rules into observables, and turns a ban or unban into
 * a service request followed by a fresh read of the rules. Initialisation reads the route
 * arguments, resolves the target, and goes on to loading only for an agent-API agent. The ban
 * queries are computed from ipRules at each call, so they follow a reload with nothing else to
 * update. The loading flag guards the full load and busy guards the changes; neither blocks the
 * other.
 */
#include "agents/AgentConnectionsController.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

QString formatConnectionTime(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return QStringLiteral("-");
  return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString connectionTimeRange(const AgentConnectionLog& log) {
  QString range = formatConnectionTime(log.connectedAt);
  // An open connection shows its start alone. One from 09:05 to 09:40 shows both times, each with
  // its day; an end that is present but invalid shows as "-".
  if (log.disconnectedAt) range += QStringLiteral(" → ") + formatConnectionTime(log.disconnectedAt);
  return range;
}

QList<AgentIpRule> AgentConnectionsController::banRules() const {
  QList<AgentIpRule> bans;
  for (const AgentIpRule& rule : ipRules.value())
    if (rule.ruleType == u"ban") bans.append(rule);
  return bans;
}

QSet<QString> AgentConnectionsController::bannedIps() const {
  QSet<QString> ips;
  for (const AgentIpRule& rule : banRules())
    ips.insert(rule.ipCidr);
  return ips;
}

bool AgentConnectionsController::isIpBanned(const QString& address) const {
  // Only the argument is trimmed; the rule's ipCidr is compared as stored.
  return bannedIps().contains(text::trimmed(address));
}

void AgentConnectionsController::onInit(const QVariant& arguments) {
  core::Task<void> starting = initialize(arguments);
}

core::Task<void> AgentConnectionsController::initialize(QVariant arguments) {
  co_await core::bindTo(this);
  readArguments(arguments, YORB_TR_KEY("ai_agent_conn_target_invalid"));
  core::Task<void> resolving = resolveAgentTarget();
  co_await std::move(resolving);
  if (!isAgentApi()) co_return;
  core::Task<void> loading = loadConnections();
  co_await std::move(loading);
}

core::Task<void> AgentConnectionsController::loadConnections() {
  co_await core::bindTo(this);
  if (agentId.value().isEmpty() || !isAgentApi() || loading.value() || !agents_) co_return;
  loading = true;
  // Both requests use this copy, so logs and rules are asked for the same agent even if agentId
  // changes during the first wait.
  const QString id = agentId.value();
  core::Task<http::ApiResult<QList<AgentConnectionLog>>> readingLogs =
      agents_->getAgentConnectionLogs(id);
  const http::ApiResult<QList<AgentConnectionLog>> logs = co_await std::move(readingLogs);
  if (logs.success)
    connectionLogs = logs.data.value_or(QList<AgentConnectionLog>());
  else
    toast(logs.message, true);
  // The service may have gone during the wait. The flag must be lowered on this way out too, or
  // later loads would be refused. A failed log request does not end the load: the rules are still
  // read.
  if (!agents_) {
    loading = false;
    co_return;
  }
  core::Task<http::ApiResult<QList<AgentIpRule>>> readingRules = agents_->getAgentIPRules(id);
  const http::ApiResult<QList<AgentIpRule>> rules = co_await std::move(readingRules);
  if (rules.success)
    ipRules = rules.data.value_or(QList<AgentIpRule>());
  else
    toast(rules.message, true);
  loading = false;
}

// Silent on failure, unlike loadConnections, so a ban or unban that succeeded reports only its own
// success.
core::Task<void> AgentConnectionsController::reloadRules() {
  co_await core::bindTo(this);
  if (!agents_) co_return;
  core::Task<http::ApiResult<QList<AgentIpRule>>> reading =
      agents_->getAgentIPRules(agentId.value());
  const http::ApiResult<QList<AgentIpRule>> rules = co_await std::move(reading);
  if (rules.success) ipRules = rules.data.value_or(QList<AgentIpRule>());
}

core::Task<void> AgentConnectionsController::banIp(QString address) {
  co_await core::bindTo(this);
  const QString ip = text::trimmed(address);
  if (ip.isEmpty() || !isAgentApi() || !agents_) co_return;
  if (busy.value() || isIpBanned(ip)) co_return;
  busy = true;
  core::Task<http::ApiResult<AgentIpRule>> creating =
      agents_->createAgentIPRule(agentId.value(), ip);
  const http::ApiResult<AgentIpRule> created = co_await std::move(creating);
  if (created.success) {
    // busy stays set until this read ends, so the next ban is checked against the new rules when
    // the read succeeds.
    core::Task<void> reloading = reloadRules();
    co_await std::move(reloading);
    toast(i18n::tr(u"ai_agent_conn_ban_success"), false);
  } else {
    toast(created.message, true);
  }
  busy = false;
}

core::Task<void> AgentConnectionsController::unbanRule(QString ruleId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(ruleId);
  if (id.isEmpty() || !isAgentApi() || busy.value() || !agents_) co_return;
  busy = true;
  core::Task<http::ApiResult<>> deleting = agents_->deleteAgentIPRule(agentId.value(), id);
  const http::ApiResult<> deleted = co_await std::move(deleting);
  if (deleted.success) {
    core::Task<void> reloading = reloadRules();
    co_await std::move(reloading);
    toast(i18n::tr(u"ai_agent_conn_unban_success"), false);
  } else {
    toast(deleted.message, true);
  }
  busy = false;
}

} // namespace yorb::agents
