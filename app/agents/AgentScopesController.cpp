/*
 * Loads an agent's scopes from the service, keeps the user's selection and writes it back on save.
 * The agent has to be resolved before anything is read, because loadScopes and save both return at
 * once without an agent id or when isAgentApi is false. Replies to both requests go through apply,
 * and the selection made here is normalised or empty whenever it is stored, so ids can be compared
 * by exact match.
 */
#include "agents/AgentScopesController.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

// The scopes this client can describe; the service may offer others.
constexpr const char* kKnownScopes[] = {
    "agent.api.create",
    "agent.category.list",
    "agent.category.create",
    "agent.category.update",
    "agent.category.assign",
    "session.search",
    "contact.search",
    "group.create",
    "group.member.add",
    "group.member.remove",
    "group.member.role.update",
    "group.dissolve",
    "group.speaking.update",
    "agent.dispatch",
    "session.send",
    "owner.call",
    "agent.introduction.update",
    "agent.task.query",
    "conversation.audit.read",
    "app.open_chat",
    "app.open_page",
    "app.local_search",
    "media.upload",
};

} // namespace

QStringList normalizeScopes(const QStringList& scopes) {
  QStringList out;
  for (const QString& scope : scopes) {
    // Trimming comes before the comparison, which is case-sensitive: " a", "", "a", "A" gives "a",
    // "A".
    const QString id = text::trimmed(scope);
    if (!id.isEmpty() && !out.contains(id)) out.append(id);
  }
  return out;
}

// The id is matched untrimmed. "group.member.add" gives "ai_agent_scope_group_member_add", and
// scopeDescription looks up the same key with "_desc" added, so a new entry in the table needs
// both texts.
QString scopeTitleKey(const QString& scopeId) {
  for (const char* known : kKnownScopes)
    if (scopeId == QLatin1String(known))
      return QStringLiteral("ai_agent_scope_") + QString::fromLatin1(known).replace(u'.', u'_');
  return {};
}

QString scopeTitle(const QString& scopeId) {
  const QString key = scopeTitleKey(scopeId);
  return key.isEmpty() ? scopeId : i18n::tr(key);
}

QString scopeDescription(const QString& scopeId) {
  const QString key = scopeTitleKey(scopeId);
  return key.isEmpty() ? scopeId : i18n::tr(QString(key + QStringLiteral("_desc")));
}

QStringList AgentScopesController::displayedScopes() const {
  QStringList shown = normalizeScopes(availableScopes.value());
  // A selected scope that is no longer offered stays visible, so the user can still untick it:
  // offered a, b with selected c, a shows a, b, c.
  for (const QString& id : normalizeScopes(selectedScopes.value()))
    if (!shown.contains(id)) shown.append(id);
  return shown;
}

void AgentScopesController::onInit(const QVariant& arguments) {
  core::Task<void> starting = initialize(arguments);
}

core::Task<void> AgentScopesController::initialize(QVariant arguments) {
  co_await core::bindTo(this);
  readArguments(arguments, YORB_TR_KEY("ai_agent_scope_target_invalid"));
  core::Task<void> resolving = resolveAgentTarget();
  co_await std::move(resolving);
  if (!isAgentApi()) co_return;
  core::Task<void> loading = loadScopes();
  co_await std::move(loading);
}

void AgentScopesController::apply(const AgentScopes& scopes) {
  // The selection is replaced along with the offer, so a reload discards ticks that were not
  // saved.
  availableScopes = normalizeScopes(scopes.availableScopes);
  selectedScopes = normalizeScopes(scopes.scopes);
}

core::Task<void> AgentScopesController::loadScopes() {
  co_await core::bindTo(this);
  if (agentId.value().isEmpty() || !isAgentApi() || loading.value() || !agents_) co_return;
  // Set before the request is awaited, so a second call meanwhile stops at the check above.
  loading = true;
  core::Task<http::ApiResult<AgentScopes>> reading = agents_->getAgentScopes(agentId.value());
  const http::ApiResult<AgentScopes> read = co_await std::move(reading);
  if (read.success)
    apply(read.data.value_or(AgentScopes()));
  else
    toast(read.message, true);
  loading = false;
}

void AgentScopesController::toggleScope(const QString& scopeId, bool ticked) {
  if (!isAgentApi()) return;
  QStringList selection = selectedScopes.value();
  const QString id = text::trimmed(scopeId);
  if (ticked) {
    // A blank id may get in here, but the normalising below drops it again.
    if (!selection.contains(id)) selection.append(id);
  } else {
    selection.removeAll(id);
  }
  selectedScopes = normalizeScopes(selection);
}

void AgentScopesController::selectAll() {
  if (!isAgentApi()) return;
  selectedScopes = normalizeScopes(availableScopes.value());
}

void AgentScopesController::clearAll() {
  if (!isAgentApi()) return;
  // Changes only the local selection; the service learns of it when save sends the empty list.
  selectedScopes = QStringList();
}

core::Task<void> AgentScopesController::save() {
  co_await core::bindTo(this);
  if (agentId.value().isEmpty() || !isAgentApi() || saving.value() || !agents_) co_return;
  saving = true;
  core::Task<http::ApiResult<AgentScopes>> replacing =
      agents_->replaceAgentScopes(agentId.value(), selectedScopes.value());
  const http::ApiResult<AgentScopes> replaced = co_await std::move(replacing);
  // Lowered before the outcome is examined, so the user can save again after a failure, with the
  // selection still as it was.
  saving = false;
  if (!replaced.success) {
    toast(replaced.message, true);
    co_return;
  }
  // The selection becomes what the service answered, which may differ from what was sent.
  apply(replaced.data.value_or(AgentScopes()));
  toast(i18n::tr(u"ai_agent_scope_save_success"), false);
  if (closeWithResult) closeWithResult(QVariant(true));
}

} // namespace yorb::agents
