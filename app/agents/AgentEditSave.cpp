/*
 * Runs the screen's longer actions as coroutines that report through the controller's state,
 * toasts and closing. A save checks the fields, sends the body, uploads a picked avatar for the
 * agent that came back, copies the credentials into the form, and then closes the screen or stays
 * on it. A new agent passes from runSave to save through created_. Saving, deleting and key
 * rotation share the controller's busy flag, tested and set without a suspension in between, so
 * one cannot start while another waits for the service.
 */
#include "agents/AgentEditSave.h"

#include "agents/AgentEditController.h"
#include "auth/AvatarCropperService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "media/UserImageCacheManager.h"

#include <QFileInfo>

#include <utility>

namespace yorb::agents {

namespace {

QString firstNonEmptyTrimmed(const QString& first, const QString& second) {
  const QString a = text::trimmed(first);
  return a.isEmpty() ? text::trimmed(second) : a;
}

} // namespace

// Gathers the failures of the whole form before returning, and replaces the old map even when
// nothing failed, so messages from an earlier try disappear.
bool AgentEditSave::validateForm() {
  QHash<QString, QString> errors;
  if (const std::optional<QString> name = c_.validateName(c_.profile.nameController.text()))
    errors.insert(QStringLiteral("name"), *name);
  const qint64 type = c_.providerType.value();
  if (type == kLocalModelAgent && text::trimmed(c_.localEndpointController.text()).isEmpty())
    errors.insert(QStringLiteral("local_endpoint"), YORB_TR_KEY("ai_agent_endpoint_required"));
  if (type == kVoiceAgent) {
    // The model choice is checked only where the page offers one.
    if (!c_.voiceModels.value().isEmpty() &&
        text::trimmed(c_.selectedVoiceModelId.value()).isEmpty())
      errors.insert(QStringLiteral("voice_model"), YORB_TR_KEY("ai_voice_model_required"));
    if (text::trimmed(c_.voiceModelController.text()).isEmpty())
      errors.insert(QStringLiteral("voice_model_name"), YORB_TR_KEY("ai_voice_model_required"));
    // A stored key stays when the field is left empty.
    if (text::trimmed(c_.voiceApiKeyHint.value()).isEmpty() &&
        text::trimmed(c_.voiceApiKeyController.text()).isEmpty())
      errors.insert(QStringLiteral("voice_api_key"), YORB_TR_KEY("ai_voice_api_key_required"));
  }
  c_.fieldErrors = errors;
  return errors.isEmpty();
}

core::Task<void> AgentEditSave::save() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (c->surface.clearFocus) c->surface.clearFocus();
  // The checks run first, so the field messages are refreshed even when a running request then
  // stops this save.
  if (!validateForm() || c->busy.value() || !c->agentService()) co_return;
  // validateForm lets a missing selection pass while the catalogue is empty; here it stops a voice
  // agent's save with a toast.
  if (c->providerType.value() == kVoiceAgent &&
      (text::trimmed(c->selectedVoiceModelId.value()).isEmpty() ||
       text::trimmed(c->voiceModelController.text()).isEmpty())) {
    c->toast(YORB_TR_KEY("ai_voice_model_required"), true);
    co_return;
  }
  c->setSaveState(AgentSaveButtonState::saving);
  c->busy = true;
  core::Task<Outcome> running = runSave();
  const Outcome outcome = co_await running;
  c->busy = false;
  // Taken out and emptied in one step, so a later save, which updates the agent, cannot announce
  // it as new again. With a callback set, the outcome below is not used and the screen is not
  // closed here.
  if (std::optional<Agent> created = std::exchange(created_, std::nullopt);
      created && c->onAgentCreated) {
    c->onAgentCreated(*created);
    co_return;
  }
  if (outcome == Outcome::closeSaved) c->close(AgentEditorResult::saved);
}

core::Task<AgentEditSave::Outcome> AgentEditSave::runSave() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  AgentService* agents = c->agentService();
  // Type and body are read before the request goes out, so edits made while it runs neither reach
  // it nor change how this save ends.
  const qint64 type = c->providerType.value();
  const http::JsonBody body = c->buildSaveBody();
  const bool creating = !c->isEditing || !c->persistedAgentId;
  std::optional<Agent> saved;
  if (creating) {
    core::Task<std::optional<Agent>> creation = agents->createAgent(body);
    saved = co_await creation;
  } else {
    core::Task<std::optional<Agent>> update = agents->updateAgent(*c->persistedAgentId, body);
    saved = co_await update;
  }
  if (!saved) {
    c->setSaveState(AgentSaveButtonState::idle);
    const QString error = text::trimmed(agents->errorText());
    if (!error.isEmpty())
      c->toastText(error, true);
    else
      c->toast(creating ? YORB_TR_KEY("ai_agents_create_failed")
                        : YORB_TR_KEY("ai_agents_update_failed"),
               true);
    co_return Outcome::stayed;
  }
  // From here on a save updates this agent, also when the avatar upload below fails.
  c->isEditing = true;
  c->persistedAgentId = saved->id;
  c->agentId = saved->id;
  core::Task<std::optional<Agent>> uploading = uploadPickedAvatar(*saved);
  const std::optional<Agent> final = co_await uploading;
  // The agent itself is stored by now and the picture stays picked, so saving again updates the
  // agent and retries the upload.
  if (!final) co_return Outcome::stayed;
  // The create or update answer fills in what the final record lacks: an empty key there and "k1"
  // in the answer leave "k1" in the form.
  applyCredentials(*final, saved);
  if (creating) {
    created_ = *final;
    // The key arrives only with the create; the avatar upload's record lacks it.
    if (text::trimmed(created_->apiKey).isEmpty()) created_->apiKey = saved->apiKey;
  }
  if (type == kVoiceAgent) {
    // The hint comes from the answer to the request that carried the key. The typed key is cleared
    // so that the next save does not send it again.
    c->voiceApiKeyHint = saved->voiceApiKeyHint;
    c->voiceApiKeyController.clear();
  }
  c->setSaveState(AgentSaveButtonState::saved, kSavedStateMs);
  if (type == kAgentApiAgent || type == kVoiceAgent) {
    c->toast(YORB_TR_KEY("common_save_success"), false);
    co_return Outcome::stayed;
  }
  co_return Outcome::closeSaved;
}

// Takes the agent by value: the coroutine's own copy outlives a suspension, which a referenced
// object need not do.
core::Task<std::optional<Agent>> AgentEditSave::uploadPickedAvatar(Agent saved) {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  AgentProfileForm& profile = c->profile;
  if (!profile.hasPickedAvatar()) {
    profile.avatarUrl = text::trimmed(saved.profile.avatarUrl);
    profile.clearPickedAvatar();
    co_return saved;
  }
  const QByteArray bytes = *profile.pickedAvatarBytes.value();
  const QString name = text::trimmed(profile.pickedAvatarName.value());
  core::Task<http::ApiResult<Agent>> uploading =
      c->agentService()->uploadAgentAvatar(saved.id, bytes, name);
  const http::ApiResult<Agent> result = co_await uploading;
  if (!result.success || !result.data) {
    c->setSaveState(AgentSaveButtonState::idle);
    const QString message = text::trimmed(result.message);
    if (!message.isEmpty())
      c->toastText(message, true);
    else
      c->toast(YORB_TR_KEY("ai_agent_avatar_upload_failed"), true);
    co_return std::nullopt;
  }
  const Agent& uploaded = *result.data;
  profile.avatarUrl = text::trimmed(uploaded.profile.avatarUrl);
  profile.clearPickedAvatar();
  const QString oldUrl = text::trimmed(saved.profile.avatarUrl);
  const QString newUrl = text::trimmed(uploaded.profile.avatarUrl);
  const QString userId =
      text::trimmed(c->activeUserId ? c->activeUserId().value_or(QString()) : QString());
  // Both addresses are evicted, since a picture replaced under an unchanged address could
  // otherwise still come from the cache. When old and new are equal the list holds one entry;
  // without an active user nothing is evicted.
  QStringList urls;
  if (!oldUrl.isEmpty()) urls << oldUrl;
  if (!newUrl.isEmpty() && newUrl != oldUrl) urls << newUrl;
  // A failed eviction only means an old picture may show once more.
  if (!userId.isEmpty() && !urls.isEmpty()) chat::evictCachedImages(userId, urls);
  co_return uploaded;
}

// Works value by value: a blank in the agent takes the fallback's value. Without a fallback the
// blank stands, because f then refers to an empty local agent.
void AgentEditSave::applyCredentials(const Agent& agent, const std::optional<Agent>& fallback) {
  const Agent none;
  const Agent& f = fallback ? *fallback : none;
  c_.agentId = firstNonEmptyTrimmed(agent.id, f.id);
  c_.apiEndpoint = firstNonEmptyTrimmed(agent.apiEndpoint, f.apiEndpoint);
  c_.apiKeyHint = firstNonEmptyTrimmed(agent.apiKeyHint, f.apiKeyHint);
  c_.profile.avatarUrl = text::trimmed(agent.profile.avatarUrl);
  c_.profile.clearPickedAvatar();
  c_.setPreferredInstallType(
      text::trimmed(agent.agentClientType).isEmpty() ? f.agentClientType : agent.agentClientType);
  c_.apiKey = firstNonEmptyTrimmed(agent.apiKey, f.apiKey);
}

core::Task<void> AgentEditSave::pickAgentAvatar() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (c->busy.value() || !c->surface.chooseAvatarSource) co_return;
  core::Task<std::optional<bool>> choosing = c->surface.chooseAvatarSource();
  const std::optional<bool> camera = co_await choosing;
  // Tests whether there is an answer, not what it says: false means the gallery and goes on.
  if (!camera) co_return;
  core::Task<void> picking = pickAndCropAvatar(*camera);
  co_await picking;
}

// The profile changes only after the crop has succeeded, so cancelling at any step, or a failure,
// keeps the earlier pick.
core::Task<void> AgentEditSave::pickAndCropAvatar(bool fromCamera) {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (!c->surface.pickImage) co_return;
  core::Task<std::optional<QString>> picking = c->surface.pickImage(fromCamera);
  const std::optional<QString> path = co_await picking;
  if (!path) co_return;
  if (!c->avatarCropper) {
    c->toast(YORB_TR_KEY("profile_avatar_crop_failed"), true);
    co_return;
  }
  std::optional<QPointer<QObject>> context;
  if (c->surface.windowContext) context = QPointer<QObject>(c->surface.windowContext());
  core::Task<core::Outcome<std::optional<auth::AvatarCropResult>>> cropping =
      c->avatarCropper->cropAvatarImage(*path, context);
  const core::Outcome<std::optional<auth::AvatarCropResult>> cropped = co_await cropping;
  if (!cropped.ok()) {
    c->toast(YORB_TR_KEY("profile_avatar_crop_failed"), true);
    co_return;
  }
  // Success without a result means no picture came out of the crop, which is not an error and gets
  // no toast.
  if (!cropped.value()) co_return;
  QString name = text::trimmed(QFileInfo(*path).fileName());
  // A path ending in a slash has no file name, hence the default; "/tmp/me.png" gives "me.png".
  if (name.isEmpty()) name = QStringLiteral("agent_avatar.jpg");
  c->profile.pickedAvatarBytes = cropped.value()->bytes;
  c->profile.pickedAvatarName = name;
}

// --- delete and key ---

core::Task<void> AgentEditDanger::confirmDelete() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (!c->surface.confirmDelete) co_return;
  // The name comes from the field, so the question shows an unsaved change to it.
  core::Task<bool> asking = c->surface.confirmDelete(c->profile.nameController.text());
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  core::Task<void> deleting = deleteAgent();
  co_await deleting;
}

// Deletes without asking; the question is confirmDelete's part. An agent not yet saved has no
// stored id, so the call does nothing.
core::Task<void> AgentEditDanger::deleteAgent() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (!c->persistedAgentId || c->busy.value() || !c->agentService()) co_return;
  c->busy = true;
  core::Task<bool> deleting = c->agentService()->deleteAgent(*c->persistedAgentId);
  const bool deleted = co_await deleting;
  c->busy = false;
  if (!deleted) {
    c->toast(YORB_TR_KEY("ai_agents_delete_failed"), true);
    co_return;
  }
  c->close(AgentEditorResult::deleted);
}

core::Task<void> AgentEditDanger::rotateApiKey() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  // Needs a saved agent, and the agent-API type as currently chosen in the form. A failed rotation
  // shows no toast here.
  if (!c->persistedAgentId || c->providerType.value() != kAgentApiAgent || c->busy.value() ||
      !c->agentService())
    co_return;
  c->busy = true;
  core::Task<std::optional<Agent>> rotating =
      c->agentService()->rotateAgentApiKey(*c->persistedAgentId);
  const std::optional<Agent> rotated = co_await rotating;
  // A failure was logged by the service; the credentials stay as they were.
  if (rotated) c->applyCredentials(*rotated);
  c->busy = false;
}

} // namespace yorb::agents
