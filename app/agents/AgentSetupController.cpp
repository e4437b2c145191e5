/*
 * Drives the agent page from its route arguments to a chosen install type and the actions that
 * leave the page. initialize takes over a passed agent record or fetches one by id, and loads the
 * install guides only once that record proves to be an agent-API agent. Every record read goes
 * through applyAgent, which updates the observables the derived getters read. The loading,
 * refreshing and navigating flags mark running work, and agentGone blocks the actions that would
 * open another page.
 */
#include "agents/AgentSetupController.h"

#include "agents/AgentGuideTexts.h"
#include "agents/AgentSetupSteps.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::agents {

AgentSetupController::AgentSetupController(AgentService* agents, QObject* parent)
    : QObject(parent), agents_(agents) {
  // The notifier is kept in a member, so the callback that captures this is dropped together with
  // the controller.
  if (agents_) listWatch_ = agents_->agents.addNotifier([this] { noteAgentList(); });
}

// Absence alone proves nothing, since the list may not be loaded yet or may not hold this agent at
// all. With lists [], [A], [] for agent A, the first changes nothing, the second sets seenInList_
// and the third sets agentGone. A later reappearance does not clear agentGone.
void AgentSetupController::noteAgentList() {
  const QString id = text::trimmed(agentId.value());
  if (!agents_ || id.isEmpty()) return;
  const QList<Agent> own = agents_->agents.value();
  const bool listed =
      std::any_of(own.begin(), own.end(), [&id](const Agent& a) { return a.id == id; });
  if (listed)
    seenInList_ = true;
  else if (seenInList_)
    agentGone = true;
}

bool AgentSetupController::isAgentApi() const {
  const std::optional<Agent>& held = agent.value();
  return held && held->providerType == kAgentApiAgent;
}

bool AgentSetupController::isOnline() const {
  const std::optional<Agent>& held = agent.value();
  return held && held->online;
}

bool AgentSetupController::isBusy() const {
  return loadingAgent.value() || refreshing.value() || navigating.value();
}

std::optional<AgentInstallTypeOption> AgentSetupController::currentInstallOption() const {
  return agents::currentInstallOption(installOptions.value(), selectedType.value());
}

// Without a matching option or a held agent, empty texts are passed to the fill function instead
// of stopping early; copyInstallTask checks the outcome for emptiness.
QString AgentSetupController::installTask() const {
  const std::optional<AgentInstallTypeOption> option = currentInstallOption();
  const std::optional<Agent>& held = agent.value();
  return fillAgentInstallTask(option ? option->copyTemplate : QString(),
                              held ? held->agentName : QString(), agentId.value(), apiKey.value(),
                              apiEndpoint.value());
}

QString AgentSetupController::apiKeyDisplay() const {
  return agents::apiKeyDisplay(apiKey.value(), apiKeyHint.value());
}

QVariantMap AgentSetupController::readArguments(const QVariant& arguments) {
  if (arguments.metaType() == QMetaType::fromType<Agent>())
    return QVariantMap{{QStringLiteral("agent"), arguments}};
  if (arguments.metaType() == QMetaType::fromType<QVariantMap>()) return arguments.toMap();
  if (arguments.metaType() == QMetaType::fromType<QVariantHash>()) {
    QVariantMap map;
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.begin(); it != hash.end(); ++it)
      map.insert(it.key(), it.value());
    return map;
  }
  return {};
}

void AgentSetupController::onInit(const QVariant& arguments) {
  core::Task<void> starting = initialize(arguments);
}

core::Task<void> AgentSetupController::initialize(QVariant arguments) {
  co_await core::bindTo(this);
  // The flag is set before any record or guide is fetched, so a second call returns here even
  // while the first is still waiting.
  if (initialised_) co_return;
  initialised_ = true;
  const QVariantMap map = readArguments(arguments);
  const QVariant given = map.value(QStringLiteral("agent"));
  std::optional<Agent> passed;
  // The exact type is checked because value<Agent>() would yield a default-made Agent for a wrong
  // type, which would then be applied as a real record.
  if (given.metaType() == QMetaType::fromType<Agent>()) passed = given.value<Agent>();
  if (passed) applyAgent(*passed);
  QString id;
  const QVariant idArgument = map.value(QStringLiteral("agent_id"));
  // A non-null agent_id beats the passed record's id even when it is blank; the record's id serves
  // only when the key is missing or null.
  if (map.contains(QStringLiteral("agent_id")) && !idArgument.isNull())
    id = text::trimmed(idArgument.toString());
  else if (passed)
    id = text::trimmed(passed->id);
  // applyAgent may already have set agentId from the passed record, and that id is kept. The
  // argument fills only a blank one.
  if (text::trimmed(agentId.value()).isEmpty()) agentId = id;
  // A passed record saves the fetch, so only an opening by id alone waits for the service here.
  if (!agent.value() && !id.isEmpty()) {
    core::Task<void> loading = loadAgent(id);
    co_await std::move(loading);
  }
  // This has to follow the load, because isAgentApi reads the held record and is false while there
  // is none.
  if (isAgentApi()) {
    core::Task<void> guides = loadInstallGuides();
    co_await std::move(guides);
  }
}

void AgentSetupController::applyAgent(const Agent& record) {
  takeAgentConnection(*this, record);
  const QString hint = text::trimmed(record.apiKeyHint);
  // A blank hint does not wipe a known one: holding "ab12" and reading a record with an empty hint
  // keeps "ab12".
  if (!hint.isEmpty() || apiKeyHint.value().isEmpty()) apiKeyHint = hint;
  const QString client = normalizeInstallType(record.agentClientType);
  // Remembered for selectInitialType, which may run later when the guides arrive.
  if (!client.isEmpty()) preferredType = client;
  // Comes after the record is taken, since the check reads agentId, which the record may just have
  // set.
  noteAgentList();
}

// A failed fetch leaves the held record and fields as they were; only the loading flag goes up and
// down.
core::Task<void> AgentSetupController::loadAgent(QString id) {
  co_await core::bindTo(this);
  if (!agents_) co_return;
  loadingAgent = true;
  core::Task<std::optional<Agent>> fetching = agents_->getAgent(id);
  const std::optional<Agent> record = co_await std::move(fetching);
  if (record) applyAgent(*record);
  loadingAgent = false;
}

core::Task<void> AgentSetupController::loadInstallGuides() {
  co_await core::bindTo(this);
  core::Task<bool> loading = loadInstallGuidesInto(this, agents_.data());
  // The selection is redone only when a guide came. A failed load, or one refused because another
  // is running, keeps the current type.
  if (co_await std::move(loading)) selectInitialType();
}

void AgentSetupController::selectInitialType() {
  const QList<AgentInstallTypeOption> options = installOptions.value();
  if (options.isEmpty()) {
    selectedType = QString();
    return;
  }
  // Listed by priority: the type already selected, the agent's own client type, the guide's
  // default, then the first option. With the selection empty, preferred "b" and options a and b,
  // the result is "b".
  const QString candidates[] = {selectedType.value(), preferredType, defaultType,
                                options.first().type};
  for (const QString& candidate : candidates) {
    const QString normalised = normalizeInstallType(candidate);
    if (normalised.isEmpty()) continue;
    // A candidate the guide does not offer is passed over, so a preference for an unknown client
    // falls through to the next one.
    for (const AgentInstallTypeOption& option : options)
      if (normalizeInstallType(option.type) == normalised) {
        selectedType = normalised;
        return;
      }
  }
}

// A type that normalises to nothing or is not among the options leaves the selection unchanged.
void AgentSetupController::selectInstallType(const QString& type) {
  const QString normalised = normalizeInstallType(type);
  if (normalised.isEmpty()) return;
  for (const AgentInstallTypeOption& option : installOptions.value())
    if (normalizeInstallType(option.type) == normalised) {
      selectedType = normalised;
      return;
    }
}

core::Task<void> AgentSetupController::refreshAgent() {
  co_await core::bindTo(this);
  const QString id = text::trimmed(agentId.value());
  // The refreshing flag keeps a repeated press from starting a second fetch; it is raised below
  // before the first wait on the service.
  if (id.isEmpty() || refreshing.value() || !agents_) co_return;
  refreshing = true;
  core::Task<std::optional<Agent>> fetching = agents_->getAgent(id);
  const std::optional<Agent> record = co_await std::move(fetching);
  if (record) {
    applyAgent(*record);
    // Makes up for guides that are still absent, for instance because the first record or guide
    // load failed. Options already held are not fetched again.
    if (isAgentApi() && installOptions.value().isEmpty()) {
      core::Task<void> guides = loadInstallGuides();
      co_await std::move(guides);
    }
  }
  refreshing = false;
}

core::Task<void> AgentSetupController::reloadAgent() {
  co_await core::bindTo(this);
  const QString id = text::trimmed(agentId.value());
  if (id.isEmpty()) co_return;
  core::Task<void> loading = loadAgent(id);
  co_await std::move(loading);
}

// For an agent-API agent that is not online the action re-reads the record and stops there, so the
// chat takes another press once the agent is online. Other agents go straight to the chat.
core::Task<void> AgentSetupController::primaryAction() {
  co_await core::bindTo(this);
  if (agentGone.value()) co_return;
  if (isAgentApi() && !isOnline()) {
    core::Task<void> refreshing = refreshAgent();
    co_await std::move(refreshing);
    co_return;
  }
  core::Task<void> opening = openChat();
  co_await std::move(opening);
}

core::Task<void> AgentSetupController::openChat() {
  co_await core::bindTo(this);
  // Held as a copy because the observable may be given a new record while the chat is open.
  const std::optional<Agent> held = agent.value();
  const QString id = text::trimmed(agentId.value());
  // A deleted agent has no chat to open (one would be made for nobody).
  if (!held || id.isEmpty() || navigating.value() || agentGone.value()) co_return;
  std::optional<QString> session;
  if (ensurePrivateSession) {
    navigating = true;
    // Completes once the user has closed the chat again, so the page stays busy meanwhile.
    core::Task<std::optional<QString>> opening =
        ensurePrivateSession(held->agentName, id, kAgentPeerType);
    session = co_await std::move(opening);
    navigating = false;
  }
  // A missing callback, no session and a blank session id all end in the same failure toast.
  if (!session || text::trimmed(*session).isEmpty())
    if (showToast) showToast(i18n::tr(u"ai_agent_setup_chat_failed"), true);
}

core::Task<void> AgentSetupController::openAgentEdit() {
  co_await core::bindTo(this);
  // The editor gets a copy of the record held now; the same copy supplies both arguments, so agent
  // and agent_id agree.
  const std::optional<Agent> held = agent.value();
  if (!held || navigating.value() || agentGone.value() || !openNamedRoute) co_return;
  navigating = true;
  const QVariantMap arguments{{QStringLiteral("agent"), QVariant::fromValue(*held)},
                              {QStringLiteral("agent_id"), held->id}};
  core::Task<QVariant> opening = openNamedRoute(QStringLiteral("/agent/edit"), arguments, {});
  const QVariant result = co_await std::move(opening);
  navigating = false;
  // Deleted from its configuration: this page is of nothing any more, so it closes with the
  // editor's result, and says so as the editor's openers do.
  if (result.metaType() == QMetaType::fromType<AgentEditorResult>() &&
      result.value<AgentEditorResult>() == AgentEditorResult::deleted) {
    // Set before the toast and the close, so that chat and edit are already blocked when those
    // callbacks run.
    agentGone = true;
    if (showToast)
      showToast(i18n::tr(agentEditorResultMessageKey(AgentEditorResult::deleted)), false);
    if (closeWithResult) closeWithResult(result);
  }
}

core::Task<void> AgentSetupController::copyInstallTask() {
  co_await core::bindTo(this);
  const QString task = installTask();
  if (task.isEmpty()) co_return;
  core::Task<void> copying = copyValue(task);
  co_await std::move(copying);
}

core::Task<void> AgentSetupController::copyValue(QString value) {
  co_await core::bindTo(this);
  const QString textToCopy = text::trimmed(value);
  // Blank text returns before the toast, so the page does not report a copy that did not happen.
  if (textToCopy.isEmpty()) co_return;
  if (copyTextToClipboard) copyTextToClipboard(textToCopy);
  if (showToast) showToast(i18n::tr(u"ai_agent_api_copied"), false);
}

// Hands the latest record back to the opener, or an invalid QVariant when none was ever read.
void AgentSetupController::finish() {
  const std::optional<Agent>& held = agent.value();
  if (closeWithResult) closeWithResult(held ? QVariant::fromValue(*held) : QVariant());
}

} // namespace yorb::agents
