/*
 * Holds the state of the agent editor page and hands the larger jobs to five helpers: form
 * content, voice models, install types, saving, and the delete and key operations. onInit applies
 * the agent passed in, then requests a fresh copy and applies that as well. The choose methods
 * mark a field in touched_ before storing its value. Handled here directly are the timed save
 * button state, guide links, the voice test call and the messages to the page.
 */
#include "agents/AgentEditController.h"

#include "agents/AgentEditForm.h"
#include "agents/AgentEditSave.h"
#include "agents/AgentVoiceCatalogue.h"
#include "core/async/TimerSource.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

namespace yorb::agents {

bool AgentProfileForm::hasPickedAvatar() const {
  // Both halves are needed: bytes without a usable name do not count as a picked picture.
  const std::optional<QByteArray>& bytes = pickedAvatarBytes.value();
  return bytes && !text::trimmed(pickedAvatarName.value()).isEmpty();
}

void AgentProfileForm::clearPickedAvatar() {
  pickedAvatarBytes = std::nullopt;
  pickedAvatarName = QString();
}

// activeUserId is a callable, so the user is looked up at each use and not fixed at construction.
// The helpers receive a reference to this controller while it is still being built.
AgentEditController::AgentEditController(AgentService* agents, QObject* parent)
    : QObject(parent), activeUserId([] { return store::LocalDb::activeUserId(); }),
      timers(&core::TimerSource::system()),
      localEndpointController(QLatin1String(kDefaultLocalModelEndpoint)),
      localModelNameController(QLatin1String(kDefaultLocalModelName)),
      maxCallSecondsController(QStringLiteral("0")), dailyCallLimitController(QStringLiteral("0")),
      agents_(agents), form_(std::make_unique<AgentEditForm>(*this)),
      voice_(std::make_unique<AgentVoiceCatalogue>(*this)),
      install_(std::make_unique<AgentInstallTypes>(*this)),
      save_(std::make_unique<AgentEditSave>(*this)),
      danger_(std::make_unique<AgentEditDanger>(*this)) {
  profile.nameController.setMaxCodePoints(kAgentNameMaxCodePoints);
  profile.introductionController.setMaxCodePoints(kIntroductionMaxCodePoints);
}

// Defined here because deleting the helpers through unique_ptr needs their complete types.
AgentEditController::~AgentEditController() = default;

QString AgentEditController::titleKey() const {
  return openedForEditing_ ? YORB_TR_KEY("ai_agent_edit") : YORB_TR_KEY("ai_agent_create");
}

void AgentEditController::onInit(const QVariant& arguments) {
  const QVariantMap args = arguments.toMap();
  std::optional<Agent> given;
  const QVariant agentArgument = args.value(QStringLiteral("agent"));
  if (agentArgument.metaType() == QMetaType::fromType<Agent>())
    given = agentArgument.value<Agent>();
  // The list's copy shows at once; the fetched one replaces it when it comes.
  if (given) applyAgent(*given);
  QString id;
  const QVariant idArgument = args.value(QStringLiteral("agent_id"));
  // A non-null agent_id decides alone, even when it is blank; the given agent's id serves only
  // when that argument is missing or null.
  if (args.contains(QStringLiteral("agent_id")) && !idArgument.isNull())
    id = text::trimmed(idArgument.toString());
  else if (given)
    id = text::trimmed(given->id);
  if (!id.isEmpty()) {
    isEditing = true;
    openedForEditing_ = true;
    persistedAgentId = id;
    agentId = id;
    if (agents_) {
      // Bound to this controller: a copy that arrives after the screen closed is dropped.
      auto fetch = [](AgentEditController* self, QString agentId) -> core::Task<void> {
        // self and agentId are parameters, not captures: the coroutine keeps its own copies of
        // parameters, while the closure is destroyed when this block ends, possibly before the
        // reply arrives.
        co_await core::bindTo(self);
        core::Task<std::optional<Agent>> fetching = self->agents_->getAgent(agentId);
        const std::optional<Agent> fetched = co_await fetching;
        if (fetched) self->applyAgent(*fetched);
      };
      fetch(this, id);
    }
  }
  loadInstallGuides();
  loadVoiceModels();
  if (isEditing) resolveIntroductionMentions();
}

void AgentEditController::applyAgent(const Agent& agent) {
  form_->applyAgent(agent);
}

void AgentEditController::chooseProviderType(qint64 type) {
  // Marked before the value changes, so anything that reacts to the change already finds the mark.
  // The other choose methods keep the same order.
  touched_.providerType = true;
  providerType = type;
}

void AgentEditController::chooseCategory(const QString& id) {
  touched_.category = true;
  categoryId = id;
}

void AgentEditController::chooseAllowVisitor(bool allow) {
  touched_.allowVisitor = true;
  allowVisitor = allow;
}

void AgentEditController::chooseWelcomeTexts(QHash<QString, QString> texts) {
  touched_.welcomeTexts = true;
  welcomeTexts = std::move(texts);
}

void AgentEditController::chooseVoiceModel(const QString& id) {
  // The mark is what sets this apart from selectVoiceModel, which only forwards to the helper.
  touched_.voiceModel = true;
  selectVoiceModel(id);
}

// Not a coroutine, like the other forwarding methods that return a task: it hands back the
// helper's own task, so a tie to the controller's lifetime has to be made in the helper.
core::Task<void> AgentEditController::loadVoiceModels() {
  return voice_->loadVoiceModels();
}
void AgentEditController::syncVoiceModelSelection() {
  voice_->syncVoiceModelSelection();
}
void AgentEditController::selectVoiceModel(const QString& id) {
  voice_->selectVoiceModel(id);
}

core::Task<void> AgentEditController::loadInstallGuides() {
  return install_->loadInstallGuides();
}
void AgentEditController::applyDefaultInstallType(const QString& defaultType) {
  install_->applyDefaultInstallType(defaultType);
}
void AgentEditController::setPreferredInstallType(const QString& type) {
  install_->setPreferredInstallType(type);
}
void AgentEditController::selectInstallType(const QString& type) {
  install_->selectInstallType(type);
}
bool AgentEditController::isKnownInstallType(const QString& type) const {
  return install_->isKnownInstallType(type);
}

IdNameMap AgentEditController::idNameMap() const {
  return form_->idNameMap();
}
core::Task<void> AgentEditController::resolveIntroductionMentions() {
  return form_->resolveIntroductionMentions();
}
QString AgentEditController::introductionForSave() {
  return form_->introductionForSave();
}
void AgentEditController::addMentionMapping(const QString& id, const QString& name) {
  form_->addMentionMapping(id, name);
}
void AgentEditController::insertMention(const IdPickTarget& target) {
  form_->insertMention(target);
}

std::optional<QString> AgentEditController::validateName(const QString& name) {
  return validateAgentName(name);
}

http::JsonBody AgentEditController::buildSaveBody() {
  return form_->buildSaveBody();
}

core::Task<void> AgentEditController::save() {
  return save_->save();
}

// Without returnAfterMs the state stays until the next call. With it, each timer carries its own
// serial: if timer 5 is pending and a new timed state starts timer 6, timer 5 fires, finds 6
// stored and does nothing.
void AgentEditController::setSaveState(AgentSaveButtonState state,
                                       std::optional<int> returnAfterMs) {
  saveStateTimer_.reset();
  saveState = state;
  if (!returnAfterMs) return;
  const quint64 serial = ++saveStateTimerSerial_;
  saveStateTimer_ = serial;
  timers->singleShot(*returnAfterMs, this, [this, serial, state] {
    // A later state forgot this timer.
    if (saveStateTimer_ != serial) return;
    saveStateTimer_.reset();
    // If saveState was assigned without this method in the meantime, the newer value is kept.
    if (saveState.value() == state) saveState = AgentSaveButtonState::idle;
  });
}

core::Task<void> AgentEditController::pickAgentAvatar() {
  return save_->pickAgentAvatar();
}
core::Task<void> AgentEditController::pickAndCropAvatar(bool fromCamera) {
  return save_->pickAndCropAvatar(fromCamera);
}
void AgentEditController::applyCredentials(const Agent& agent,
                                           const std::optional<Agent>& fallback) {
  save_->applyCredentials(agent, fallback);
}

core::Task<void> AgentEditController::confirmDelete() {
  return danger_->confirmDelete();
}
core::Task<void> AgentEditController::deleteAgent() {
  return danger_->deleteAgent();
}
core::Task<void> AgentEditController::rotateApiKey() {
  return danger_->rotateApiKey();
}

void AgentEditController::copyValue(const QString& value) {
  if (copyTextToClipboard) copyTextToClipboard(value);
  toast(YORB_TR_KEY("ai_agent_api_copied"), false);
}

// url is taken by value so that it outlives the caller's string while the opening is awaited. A
// page without openLink is reported like a link that failed to open.
core::Task<void> AgentEditController::openGuideLink(QString url) {
  co_await core::bindTo(this);
  bool opened = false;
  if (surface.openLink) {
    core::Task<bool> opening = surface.openLink(url);
    opened = co_await opening;
  }
  if (!opened) toast(YORB_TR_KEY("ai_agent_api_guide_open_failed"), true);
}

// Requires a non-blank persistedAgentId, so a new agent that has none yet cannot be called.
// Missing feature flags count as voice calls turned off.
bool AgentEditController::canStartVoiceTestCall() const {
  return providerType.value() == kVoiceAgent && featureFlags &&
         featureFlags->isEnabled(u"voice_call") &&
         !text::trimmed(persistedAgentId.value_or(QString())).isEmpty();
}

core::Task<void> AgentEditController::startVoiceTestCall() {
  co_await core::bindTo(this);
  if (!canStartVoiceTestCall() || !startDirectAiCall) co_return;
  // The check above ensures that persistedAgentId holds a value. The name is the one in the field
  // now, saved or not.
  core::Task<void> calling = startDirectAiCall(text::trimmed(*persistedAgentId),
                                               text::trimmed(profile.nameController.text()));
  co_await calling;
}

void AgentEditController::toast(const QString& key, bool isError) {
  toastText(i18n::tr(key), isError);
}

void AgentEditController::toastText(const QString& text, bool isError) {
  if (showToast) showToast(text, isError);
}

void AgentEditController::close(AgentEditorResult result) {
  if (closeWithResult) closeWithResult(QVariant::fromValue(result));
}

} // namespace yorb::agents
