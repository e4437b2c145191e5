/*
 * Builds and sends the request that creates an agent, from a chosen provider type and the form's
 * fields. selectType opens the form, also for a preset in the route arguments, and starts the
 * voice model load when the type needs it. submit then runs the checks, builds the body, calls the
 * service and awaits openAgentSetup with the new agent. Fields of the other types keep their text
 * but stay out of the body.
 */
#include "agents/AgentCreateController.h"

#include "agents/AgentMentions.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::agents {

namespace {

// Relies on the four types having consecutive values from kRemoteModelAgent to kVoiceAgent; the
// unset value 0 falls outside.
bool isProviderType(int type) {
  return type >= int(kRemoteModelAgent) && type <= int(kVoiceAgent);
}

std::string utf8(const QString& text) {
  return text.toStdString();
}

} // namespace

AgentCreateController::AgentCreateController(AgentService* agents, QObject* parent)
    : QObject(parent), agents_(agents) {
  nameController.setMaxCodePoints(kAgentNameMaxCodePoints);
  introductionController.setMaxCodePoints(kIntroductionMaxCodePoints);
  localEndpointController.setText(localEndpoint);
  localModelNameController.setText(localModelName);
}

void AgentCreateController::onInit(const QVariant& arguments) {
  QVariantMap map;
  // Arguments of another kind leave the map empty, and the page stays on the type chooser.
  if (arguments.metaType() == QMetaType::fromType<QVariantMap>())
    map = arguments.toMap();
  else if (arguments.metaType() == QMetaType::fromType<QVariantHash>())
    for (auto [key, value] : arguments.toHash().asKeyValueRange())
      map.insert(key, value);
  const QVariant preset = map.value(QStringLiteral("preset_provider_type"));
  if (!preset.isValid()) return;
  bool ok = false;
  // Goes through text, so the number 2 and the string " 2 " both give 2. "abc" fails to parse and
  // 5 is out of range; both leave the chooser open.
  const int type = text::trimmed(preset.toString()).toInt(&ok);
  if (ok && isProviderType(type)) selectType(type);
}

void AgentCreateController::selectType(int type) {
  if (!isProviderType(type)) return;
  providerType = type;
  step = 1;
  if (type == int(kVoiceAgent)) core::Task<void> loading = loadVoiceModels();
}

void AgentCreateController::backToTypeChoice() {
  removeFocus();
  step = 0;
}

void AgentCreateController::toggleProfile() {
  profileExpanded = !profileExpanded.value();
}

core::Task<void> AgentCreateController::loadVoiceModels() {
  co_await core::bindTo(this);
  // A filled list is not fetched again. After a failure or an empty reply it is still empty, so
  // choosing the voice type again retries.
  if (voiceModelsLoading.value() || !voiceModels.value().isEmpty() || !agents_) co_return;
  voiceModelsLoading = true;
  core::Task<std::optional<QList<VoiceModel>>> fetching = agents_->getVoiceModels();
  const std::optional<QList<VoiceModel>> models = co_await std::move(fetching);
  if (models) {
    voiceModels = *models;
    // The first model is only a default: a choice already made stays.
    if (!models->isEmpty() && selectedVoiceModelId.value().isEmpty())
      selectedVoiceModelId = models->first().id;
  }
  voiceModelsLoading = false;
}

void AgentCreateController::selectVoiceModel(const QString& id) {
  const QString trimmed = text::trimmed(id);
  if (!trimmed.isEmpty()) selectedVoiceModelId = trimmed;
}

bool AgentCreateController::hasValidProviderType() const {
  return isProviderType(providerType.value());
}

QString AgentCreateController::normalisedIntroduction(const QString& text) {
  QString out = text;
  // The pair goes first: replacing each CR first would turn "a\r\nb" into "a\n\nb" and double the
  // line break.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text::trimmed(out);
}

// Gives none when no type is chosen or when the selected voice model is not in the loaded list.
// The type without a case of its own sends just the common fields.
std::optional<http::JsonBody> AgentCreateController::buildCreateBody() const {
  const int type = providerType.value();
  if (!isProviderType(type)) return std::nullopt;
  http::JsonBody body;
  body["agent_name"] = utf8(text::trimmed(nameController.text()));
  body["introduction"] = utf8(normalisedIntroduction(introductionController.text()));
  body["provider_type"] = type;
  body["category_id"] = "0";
  switch (type) {
  case int(kRemoteModelAgent):
    body["model_provider"] = utf8(text::trimmed(modelProviderController.text()));
    body["system_prompt"] = utf8(text::trimmed(systemPromptController.text()));
    break;
  case int(kLocalModelAgent):
    body["local_endpoint"] = utf8(text::trimmed(localEndpointController.text()));
    body["local_model_name"] = utf8(text::trimmed(localModelNameController.text()));
    break;
  case int(kVoiceAgent): {
    const VoiceModel* chosen = nullptr;
    const QList<VoiceModel>& models = voiceModels.value();
    for (const VoiceModel& model : models)
      if (model.id == selectedVoiceModelId.value()) {
        chosen = &model;
        break;
      }
    if (!chosen) return std::nullopt;
    body["voice_provider"] = utf8(chosen->provider);
    body["voice_model"] = utf8(chosen->model);
    body["voice_endpoint"] = utf8(chosen->endpoint);
    // A model without voices sends an empty voice_id.
    body["voice_id"] = chosen->voices.isEmpty() ? std::string() : utf8(chosen->voices.first().id);
    body["voice_api_key"] = utf8(text::trimmed(voiceApiKeyController.text()));
    break;
  }
  default:
    break;
  }
  return body;
}

std::optional<QString> AgentCreateController::checkName() const {
  return validateAgentName(nameController.text());
}

std::optional<QString> AgentCreateController::checkLocalEndpoint() const {
  if (providerType.value() != int(kLocalModelAgent)) return std::nullopt;
  if (text::trimmed(localEndpointController.text()).isEmpty())
    return QStringLiteral("ai_agent_endpoint_required");
  return std::nullopt;
}

std::optional<QString> AgentCreateController::checkVoiceModel() const {
  if (providerType.value() != int(kVoiceAgent)) return std::nullopt;
  // Only asks that some id is chosen; whether it is in the list shows in buildCreateBody.
  if (selectedVoiceModelId.value().isEmpty()) return QStringLiteral("ai_voice_model_required");
  return std::nullopt;
}

std::optional<QString> AgentCreateController::checkVoiceApiKey() const {
  if (providerType.value() != int(kVoiceAgent)) return std::nullopt;
  if (text::trimmed(voiceApiKeyController.text()).isEmpty())
    return QStringLiteral("ai_voice_api_key_required");
  return std::nullopt;
}

// Runs all four checks without stopping at the first failure, so the form can mark each bad field
// at once. Checks that belong to another type pass by themselves, and replacing the whole map
// clears old errors.
bool AgentCreateController::validate() {
  QHash<QString, QString> errors;
  const auto note = [&errors](const char* field, const std::optional<QString>& key) {
    if (key) errors.insert(QString::fromLatin1(field), *key);
  };
  note("name", checkName());
  note("local_endpoint", checkLocalEndpoint());
  note("voice_model", checkVoiceModel());
  note("voice_api_key", checkVoiceApiKey());
  fieldErrors = errors;
  return errors.isEmpty();
}

void AgentCreateController::removeFocus() {
  if (clearFocus) clearFocus();
}

core::Task<void> AgentCreateController::submit() {
  co_await core::bindTo(this);
  removeFocus();
  if (!hasValidProviderType() || creating.value()) co_return;
  if (!validate()) co_return;
  const std::optional<http::JsonBody> body = buildCreateBody();
  // The type was checked above, so a missing body here means the voice model id was not found in
  // the list.
  if (!body) {
    if (showToast) showToast(i18n::tr(u"ai_voice_model_required"), true);
    co_return;
  }
  if (!agents_) co_return;
  creating = true;
  core::Task<std::optional<Agent>> sending = agents_->createAgent(*body);
  const std::optional<Agent> created = co_await std::move(sending);
  if (!created) {
    // The service may have gone during the wait, hence the second check; a blank error text falls
    // back to the general message.
    const QString text = text::trimmed(agents_ ? agents_->errorText() : QString());
    if (showToast) showToast(text.isEmpty() ? i18n::tr(u"ai_agents_create_failed") : text, true);
  } else if (openAgentSetup) {
    // The button stays busy until the setup page has closed again.
    core::Task<void> setup = openAgentSetup(*created);
    co_await std::move(setup);
  }
  creating = false;
}

} // namespace yorb::agents
