/*
 * Loads the voice models and the install types for the agent editor and matches them with what the
 * agent already uses. The two classes hold no lists of their own: they read and write the
 * AgentEditController behind c_, including its text fields and loading flags. Each load stores its
 * list first and then runs a selection step that reads it back from the controller.
 */
#include "agents/AgentVoiceCatalogue.h"

#include "agents/AgentEditController.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

// --- voice models ---

core::Task<void> AgentVoiceCatalogue::loadVoiceModels() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  AgentService* agents = c->agentService();
  if (c->voiceModelsLoading.value() || !agents) co_return;
  c->voiceModelsLoading = true;
  core::Task<std::optional<QList<VoiceModel>>> loading = agents->getVoiceModels();
  const std::optional<QList<VoiceModel>> models = co_await loading;
  // No value means the request failed and the old list stays. An empty list is stored, and the
  // selection step then returns at once.
  if (models) {
    c->voiceModels = *models;
    syncVoiceModelSelection();
  }
  c->voiceModelsLoading = false;
}

void AgentVoiceCatalogue::syncVoiceModelSelection() {
  QList<VoiceModel> models = c_.voiceModels.value();
  if (models.isEmpty()) return;
  const QString provider = text::trimmed(c_.voiceProvider.value());
  const QString model = text::trimmed(c_.voiceModelController.text());
  // Both parts are needed to identify a model, so if either is blank the first catalogue entry is
  // taken, which also overwrites the half-filled fields.
  if (provider.isEmpty() || model.isEmpty()) {
    selectVoiceModel(models.first().id);
    return;
  }
  for (const VoiceModel& entry : models)
    if (entry.provider == provider && entry.model == model) {
      selectVoiceModel(entry.id);
      return;
    }
  // The agent's own choice stays selectable even where the catalogue no longer offers it.
  const QString current = QLatin1String(kCurrentVoiceModelId);
  // Removes the entry added by an earlier run, so repeated calls leave one such entry rather than
  // a growing row of them.
  models.removeIf([&current](const VoiceModel& m) { return m.id == current; });
  VoiceModel own;
  own.id = current;
  own.label = provider + QStringLiteral(" \u00B7 ") + model;
  own.provider = provider;
  own.model = model;
  own.endpoint = text::trimmed(c_.voiceEndpointController.text());
  models.prepend(own);
  // Stored before the id is set, so the selected id refers to an entry that the list already
  // holds.
  c_.voiceModels = models;
  c_.selectedVoiceModelId = current;
}

// Copies the entry's provider, model, endpoint and voices into the editor together, so they stay
// consistent. An unknown id changes nothing.
void AgentVoiceCatalogue::selectVoiceModel(const QString& id) {
  for (const VoiceModel& entry : c_.voiceModels.value()) {
    if (entry.id != id) continue;
    c_.selectedVoiceModelId = entry.id;
    c_.voiceProvider = entry.provider;
    c_.voiceModelController.setText(entry.model);
    c_.voiceEndpointController.setText(entry.endpoint);
    c_.voiceOptions = entry.voices;
    return;
  }
}

// --- install types ---

core::Task<void> AgentInstallTypes::loadInstallGuides() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  AgentService* agents = c->agentService();
  if (c->installTypesLoading.value() || !agents) co_return;
  c->installTypesLoading = true;
  core::Task<std::optional<AgentSetupGuide>> loading = agents->getAgentApiInstallGuides();
  const std::optional<AgentSetupGuide> guide = co_await loading;
  if (guide) {
    c->installTypes = guide->options;
    // Has to follow the assignment above, because the candidates are checked against the stored
    // installTypes.
    applyDefaultInstallType(guide->defaultType);
  }
  c->installTypesLoading = false;
}

// Only the options are normalised here; the caller must pass an already normalised type or a valid
// one may not match.
bool AgentInstallTypes::isKnownInstallType(const QString& type) const {
  if (type.isEmpty()) return false;
  for (const AgentInstallTypeOption& option : c_.installTypes.value())
    if (normalizeInstallType(option.type) == type) return true;
  return false;
}

void AgentInstallTypes::applyDefaultInstallType(const QString& defaultType) {
  const QList<AgentInstallTypeOption> options = c_.installTypes.value();
  if (options.isEmpty()) {
    c_.selectedInstallType = QString();
    return;
  }
  // The user's selection goes first, then the preferred type, then the guide's default. With "x"
  // selected but not offered and "b" preferred and offered, "b" is chosen.
  for (const QString& candidate :
       {c_.selectedInstallType.value(), c_.preferredInstallType, defaultType}) {
    const QString t = normalizeInstallType(candidate);
    if (isKnownInstallType(t)) {
      c_.selectedInstallType = t;
      return;
    }
  }
  // Reached when no candidate is offered; the first option then stands in, so a filled list does
  // not leave a stale type selected.
  c_.selectedInstallType = normalizeInstallType(options.first().type);
}

void AgentInstallTypes::setPreferredInstallType(const QString& type) {
  const QString t = normalizeInstallType(type);
  if (t.isEmpty()) return;
  // Remembered even before the guides arrive; applyDefaultInstallType picks it up when they do.
  // With options already loaded it is applied at once below.
  c_.preferredInstallType = t;
  if (!c_.installTypes.value().isEmpty()) selectInstallType(t);
}

void AgentInstallTypes::selectInstallType(const QString& type) {
  const QString t = normalizeInstallType(type);
  // A type outside the loaded options is ignored, so the earlier selection stands.
  if (isKnownInstallType(t)) c_.selectedInstallType = t;
}

} // namespace yorb::agents
