/*
 * Takes the user from choosing a client type to an agent that is online. chooseType creates the
 * agent, moves to the install step and starts polling; each tick runs checkOnline, which stores
 * the fetched record and, once the agent is online, enters the online step and sends one probe
 * message. Polling that reaches its time limit stops with timedOut set, and keepWaiting starts it
 * again. Timers cannot be cancelled, so pollSerial_ tells the current one from outdated ones.
 */
#include "agents/QuickOnboardController.h"

#include "agents/AgentGuideTexts.h"
#include "agents/AgentSetupSteps.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::agents {

QuickOnboardController::QuickOnboardController(AgentService* agents, QObject* parent)
    : QObject(parent), agents_(agents) {}

// Closing here as well covers an owner that never called onClose; calling it twice does no harm.
QuickOnboardController::~QuickOnboardController() {
  onClose();
}

std::optional<AgentInstallTypeOption>
QuickOnboardController::optionForType(const QString& type) const {
  // The agents:: prefix is needed: without it the name would resolve to the member
  // currentInstallOption, which takes no arguments.
  return agents::currentInstallOption(installOptions.value(), type);
}

std::optional<AgentInstallTypeOption> QuickOnboardController::currentInstallOption() const {
  return optionForType(selectedType.value());
}

// With no matching option or no agent yet, the template or the name goes in as empty text.
QString QuickOnboardController::installTask() const {
  const std::optional<AgentInstallTypeOption> option = currentInstallOption();
  const std::optional<Agent>& held = agent.value();
  return fillAgentInstallTask(option ? option->copyTemplate : QString(),
                              held ? held->agentName : QString(), agentId.value(), apiKey.value(),
                              apiEndpoint.value());
}

QString QuickOnboardController::defaultAgentName(const AgentInstallTypeOption& option) {
  const QString label = text::trimmed(option.label);
  return label.isEmpty() ? text::trimmed(option.type) : label;
}

// Compares without regard to letter case against own and shared agents. If "codex" and "Codex-2"
// exist, the base "Codex" gives "Codex-3".
QString QuickOnboardController::uniqueAgentName(const QString& base) const {
  QSet<QString> taken;
  if (agents_) {
    for (const Agent& a : agents_->agents.value())
      taken.insert(text::trimmed(a.agentName).toLower());
    for (const Agent& a : agents_->sharedAgents.value())
      taken.insert(text::trimmed(a.agentName).toLower());
  }
  if (!taken.contains(base.toLower())) return base;
  for (int n = 2; n <= 99; ++n) {
    const QString candidate = base + QLatin1Char('-') + QString::number(n);
    if (!taken.contains(candidate.toLower())) return candidate;
  }
  // With all suffixes up to 99 in use the base is returned although it is taken, so the result is
  // not guaranteed to be unique.
  return base;
}

void QuickOnboardController::onInit() {
  core::Task<void> guides = loadInstallGuides();
  if (agents_) core::Task<void> refreshing = agents_->refreshAgents();
}

void QuickOnboardController::onClose() {
  closed_ = true;
  stopPolling();
}

core::Task<void> QuickOnboardController::loadInstallGuides() {
  co_await core::bindTo(this);
  core::Task<bool> loading = loadInstallGuidesInto(this, agents_.data());
  co_await std::move(loading);
}

void QuickOnboardController::applyAgent(const Agent& record) {
  takeAgentConnection(*this, record);
}

core::Task<void> QuickOnboardController::chooseType(QString type) {
  co_await core::bindTo(this);
  // One agent per page: once an agent is held, or while one is being created, a further choice is
  // ignored. switchType handles later changes.
  if (creating.value() || agent.value() || !agents_) co_return;
  const std::optional<AgentInstallTypeOption> option = optionForType(type);
  if (!option) co_return;
  const QString typeId = normalizeInstallType(option->type);
  selectedType = typeId;
  creating = true;
  const QString name = uniqueAgentName(defaultAgentName(*option));
  http::JsonBody body;
  body["agent_name"] = name.toStdString();
  body["introduction"] = "";
  body["provider_type"] = kAgentApiAgent;
  body["category_id"] = "0";
  body["agent_client_type"] = typeId.toStdString();
  core::Task<std::optional<Agent>> sending = agents_->createAgent(std::move(body));
  const std::optional<Agent> created = co_await std::move(sending);
  if (!created) {
    // The agent service may be gone after the wait; without an error text from it the general
    // message is shown.
    const QString error = text::trimmed(agents_ ? agents_->errorText() : QString());
    if (showToast) showToast(error.isEmpty() ? i18n::tr(u"ai_agents_create_failed") : error, true);
  } else {
    applyAgent(*created);
    // Taken from the returned record, not from the name sent, so switchType compares against what
    // the service really stored.
    autoName = text::trimmed(created->agentName);
    // Must come before startPolling, because scheduleNextCheck arms no timer outside the install
    // step.
    step = QuickOnboardStep::install;
    startPolling();
  }
  creating = false;
}

core::Task<void> QuickOnboardController::switchType(QString type) {
  co_await core::bindTo(this);
  // A copy, since the stored agent can be replaced while the update is awaited.
  const std::optional<Agent> held = agent.value();
  if (step.value() != QuickOnboardStep::install || !held || !agents_) co_return;
  const std::optional<AgentInstallTypeOption> option = optionForType(type);
  if (!option) co_return;
  const QString typeId = normalizeInstallType(option->type);
  // Both sides are normalised, so choosing the current type again sends nothing.
  if (typeId == normalizeInstallType(selectedType.value())) co_return;
  selectedType = typeId;
  http::JsonBody body;
  body["agent_client_type"] = typeId.toStdString();
  // The name follows the type only while it is still the one this page gave.
  const bool renames = !autoName.isEmpty() && text::trimmed(held->agentName) == autoName;
  if (renames) body["agent_name"] = uniqueAgentName(defaultAgentName(*option)).toStdString();
  core::Task<std::optional<Agent>> sending = agents_->updateAgent(held->id, std::move(body));
  const std::optional<Agent> updated = co_await std::move(sending);
  if (!updated) co_return;
  applyAgent(*updated);
  // Follows the new automatic name so that the next switch can rename again; a name the user chose
  // never gets here.
  if (renames) autoName = text::trimmed(updated->agentName);
}

// Starts a full new waiting period: an armed timer is forgotten and the interval is the fast one
// again.
void QuickOnboardController::startPolling() {
  stopPolling();
  waited = 0;
  timedOut = false;
  scheduleNextCheck();
}

void QuickOnboardController::scheduleNextCheck() {
  if (closed_ || step.value() != QuickOnboardStep::install) return;
  // No timer is armed once the limit is reached; only a new startPolling resumes the checks.
  if (waited >= kGiveUpMs) {
    pollSerial_ = 0;
    timedOut = true;
    return;
  }
  const int interval = waited < kFastPhaseMs ? kFastIntervalMs : kSlowIntervalMs;
  // Each timer captures its own serial, so a callback from an earlier timer no longer matches.
  const quint64 serial = ++nextSerial_;
  pollSerial_ = serial;
  timers->singleShot(interval, this, [this, serial, interval] {
    // A stopped or replaced timer is forgotten here: the source cannot cancel.
    if (pollSerial_ != serial) return;
    // Cleared before the tick, so that a timer armed during the check can be told from the one
    // that just fired.
    pollSerial_ = 0;
    core::Task<void> ticking = onPollTick(interval);
  });
}

void QuickOnboardController::stopPolling() {
  // nextSerial_ is left alone: restarting it could let an old callback match a newer timer.
  pollSerial_ = 0;
}

core::Task<void> QuickOnboardController::onPollTick(int intervalMs) {
  co_await core::bindTo(this);
  // Only the timer intervals count towards the limit, not the time the requests take.
  waited += intervalMs;
  core::Task<void> check = checkOnline();
  co_await std::move(check);
  // A check started elsewhere meanwhile (keepWaiting) may have armed the timer already.
  if (!pollPending()) scheduleNextCheck();
}

core::Task<void> QuickOnboardController::checkOnline() {
  co_await core::bindTo(this);
  const QString id = text::trimmed(agentId.value());
  // One check at a time: a poll tick and keepWaiting can overlap, and the later one returns
  // without a request.
  if (id.isEmpty() || checking.value() || !agents_) co_return;
  checking = true;
  core::Task<std::optional<Agent>> fetching = agents_->getAgent(id);
  const std::optional<Agent> record = co_await std::move(fetching);
  // The page may have closed during the fetch; the record is then dropped.
  if (!closed_ && record) {
    applyAgent(*record);
    // Either source is enough: the fetched record or, when a callback is set, live presence.
    const bool online = record->online || (presenceOnline && presenceOnline(id));
    if (online && step.value() == QuickOnboardStep::install) {
      core::Task<void> entering = enterOnline();
      co_await std::move(entering);
    }
  }
  // Lowered only after enterOnline has finished, so no other check runs while the probe is being
  // sent.
  checking = false;
}

core::Task<void> QuickOnboardController::enterOnline() {
  co_await core::bindTo(this);
  stopPolling();
  step = QuickOnboardStep::online;
  if (probeStarted) co_return;
  // Set before the send and not lowered afterwards, so a failed probe is not repeated.
  probeStarted = true;
  if (!sendMessageToAgent) co_return;
  const std::optional<Agent> held = agent.value();
  core::Task<std::optional<QString>> sending =
      sendMessageToAgent(i18n::tr(u"ai_agent_quick_probe_message"),
                         held ? held->agentName : QString(), agentId.value());
  const std::optional<QString> conversation = co_await std::move(sending);
  // Only a non-empty conversation id counts as sent.
  probeSent = conversation && !conversation->isEmpty();
}

core::Task<void> QuickOnboardController::keepWaiting() {
  co_await core::bindTo(this);
  timedOut = false;
  core::Task<void> check = checkOnline();
  co_await std::move(check);
  // The check may have brought the agent online, or a running poll may have armed a timer; only if
  // neither happened does polling start anew.
  if (step.value() == QuickOnboardStep::install && !pollPending()) startPolling();
}

core::Task<void> QuickOnboardController::openChat() {
  co_await core::bindTo(this);
  const std::optional<Agent> held = agent.value();
  const QString id = text::trimmed(agentId.value());
  if (!held || id.isEmpty() || openingChat.value() || !ensurePrivateSession) co_return;
  openingChat = true;
  core::Task<std::optional<QString>> opening =
      ensurePrivateSession(held->agentName, id, kAgentPeerType);
  const std::optional<QString> session = co_await std::move(opening);
  // A missing and an empty session id both count as failure.
  if ((!session || session->isEmpty()) && showToast)
    showToast(i18n::tr(u"ai_agent_setup_chat_failed"), true);
  openingChat = false;
}

void QuickOnboardController::copyInstallTask() {
  const QString task = installTask();
  // With nothing to copy, the clipboard stays untouched and no message claims a copy.
  if (task.isEmpty()) return;
  if (copyTextToClipboard) copyTextToClipboard(task);
  if (showToast) showToast(i18n::tr(u"ai_agent_api_copied"), false);
}

} // namespace yorb::agents
