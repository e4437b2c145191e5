/*
 * Fetches an agent's context text into the editor and sends the edited text back. onInit stores
 * the id and starts loadContext, whose success raises loaded; save depends on that flag through
 * canSave. Both outcomes of a save request a snackbar, and only success calls closeWithResult.
 */
#include "agents/AgentContextController.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/SnackbarSink.h"

#include <QVariantMap>

namespace yorb::agents {

AgentContextController::AgentContextController(AgentService* agents, QObject* parent)
    : QObject(parent), agents_(agents) {}

void AgentContextController::onInit(const QVariant& arguments) {
  const QVariantMap map = arguments.toMap();
  const QVariant id = map.value(QStringLiteral("agent_id"));
  agentId = id.isNull() ? QString() : id.toString();
  core::Task<void> starting = loadContext();
}

core::Task<void> AgentContextController::loadContext() {
  co_await core::bindTo(this);
  // Once loaded, a further call does nothing, so it cannot overwrite edits. A failure leaves
  // loaded false, which lets a retry through.
  if (loading.value() || loaded.value()) co_return;
  if (text::trimmed(agentId).isEmpty() || !agents_) {
    loadFailed = true;
    co_return;
  }
  loading = true;
  loadFailed = false;
  core::Task<std::optional<Agent>> fetching = agents_->getAgent(agentId);
  const std::optional<Agent> record = co_await std::move(fetching);
  if (record) {
    editor.setText(record->contextFile);
    loaded = true;
  } else {
    loadFailed = true;
  }
  loading = false;
}

core::Task<void> AgentContextController::save() {
  co_await core::bindTo(this);
  if (!canSave() || !agents_) co_return;
  saving = true;
  core::Task<bool> sending = agents_->updateContext(agentId, editor.text());
  const bool saved = co_await std::move(sending);
  // Lowered before the outcome is looked at, so the user can save again after a failure.
  saving = false;
  if (!saved) {
    core::requestSnackbar(QString(), i18n::tr(u"common_error"), false);
    co_return;
  }
  core::requestSnackbar(QString(), i18n::tr(u"common_save_success"), false);
  if (closeWithResult) closeWithResult(QVariant());
}

} // namespace yorb::agents
