/*
 * Moves values both ways between an agent record and the controller's state. applyAgent writes the
 * record into fields the user has not changed, keeps the raw introduction as a snapshot and starts
 * the lookup of names. Once the friend and agent lists have arrived, the lookup swaps ids for
 * names in the introduction and records the pairs in mentionMappings. On a save, buildSaveBody
 * reads the fields back and uses those pairs to turn names into ids, so text and mappings have to
 * change together.
 */
#include "agents/AgentEditForm.h"

#include "agents/AgentEditController.h"
#include "core/async/TaskCombinators.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::agents {

namespace {

// Text of blanks alone counts as empty, and the winner comes back trimmed: {"  ", " Ann ", "ann7"}
// gives "Ann".
QString firstNonEmpty(std::initializer_list<QString> texts) {
  for (const QString& t : texts) {
    const QString v = text::trimmed(t);
    if (!v.isEmpty()) return v;
  }
  return {};
}

http::JsonBody welcomeObject(const QHash<QString, QString>& texts) {
  // Created as an object, so a form without welcome texts sends an empty object. The keys are
  // sorted because QHash iterates in no fixed order.
  http::JsonBody out = http::JsonBody::object();
  QStringList locales = texts.keys();
  locales.sort();
  for (const QString& locale : locales)
    out[locale.toStdString()] = texts.value(locale).toStdString();
  return out;
}

} // namespace

qint64 parseFieldInteger(const QString& text) {
  bool ok = false;
  // A fraction, or a number too large for 64 bits, fails the conversion too: " 120 " gives 120 and
  // "12.5" gives 0, while "-5" passes as -5.
  const qint64 value = text::trimmed(text).toLongLong(&ok);
  return ok ? value : 0;
}

void AgentEditForm::refill(TextFieldModel& field, const QString& value) {
  if (!field.isUserEdited()) field.setText(value);
}

// Can run again with a newer copy of the agent, so the user's choices are guarded by refill or a
// touched flag. The id, the endpoint, the key and the hints are overwritten unconditionally.
void AgentEditForm::applyAgent(const Agent& agent) {
  AgentEditController& c = c_;
  refill(c.profile.nameController, agent.agentName);
  refill(c.profile.introductionController, agent.introduction);
  c.profile.avatarUrl = text::trimmed(agent.profile.avatarUrl);
  // A picture the user picked is kept: it is theirs until it is saved or dropped.
  c.introductionSnapshot = agent.introduction;
  refill(c.modelProviderController, agent.modelProvider);
  refill(c.systemPromptController, agent.systemPrompt);
  refill(c.localEndpointController, agent.localEndpoint);
  refill(c.localModelNameController, agent.localModelName);
  if (!c.touched().providerType) c.providerType = agent.providerType;
  c.agentId = agent.id;
  c.apiEndpoint = agent.apiEndpoint;
  c.apiKey = agent.apiKey;
  c.apiKeyHint = agent.apiKeyHint;
  if (!c.touched().category) c.categoryId = agent.categoryId;
  // Provider, model and endpoint form one choice, so a touched choice blocks all three. An empty
  // provider or model leaves the present value, while an empty endpoint is copied.
  if (!c.touched().voiceModel) {
    if (!agent.voiceProvider.isEmpty()) c.voiceProvider = agent.voiceProvider;
    if (!agent.voiceModel.isEmpty()) refill(c.voiceModelController, agent.voiceModel);
    refill(c.voiceEndpointController, agent.voiceEndpoint);
  }
  refill(c.voiceIdController, agent.voiceId);
  c.voiceApiKeyHint = agent.voiceApiKeyHint;
  refill(c.maxCallSecondsController, QString::number(agent.voiceMaxCallSeconds));
  refill(c.dailyCallLimitController, QString::number(agent.voiceDailyCallLimit));
  if (!c.touched().allowVisitor) c.allowVisitor = agent.voiceAllowVisitor;
  if (!c.touched().welcomeTexts) c.welcomeTexts = agent.voiceWelcomeI18n;
  c.syncVoiceModelSelection();
  c.setPreferredInstallType(agent.agentClientType);
  // Not awaited, so the text shows ids until the names are known. The snapshot must be set before
  // this call, since the lookup compares the field against it.
  c.resolveIntroductionMentions();
}

IdNameMap AgentEditForm::idNameMap() const {
  IdNameMap map;
  const auto put = [&map](const QString& id, const QString& name) {
    // An id met again keeps its place but takes the later name. Agents follow friends, so if both
    // lists hold id "7", as "Ann" and then "Bot", the map says "Bot".
    for (auto& entry : map)
      if (entry.first == id) {
        entry.second = name;
        return;
      }
    map.append({id, name});
  };
  if (c_.friends.friends) {
    for (const contacts::Friend& f : c_.friends.friends()) {
      const QString id = text::trimmed(f.userId);
      if (id.isEmpty()) continue;
      const QString name = firstNonEmpty({f.remarkName, f.nickname, f.username});
      if (!name.isEmpty()) put(id, name);
    }
  }
  if (AgentService* agents = c_.agentService()) {
    for (const Agent& a : agents->allAgents()) {
      const QString id = text::trimmed(a.id);
      const QString name = text::trimmed(a.agentName);
      if (!id.isEmpty() && !name.isEmpty()) put(id, name);
    }
  }
  return map;
}

core::Task<void> AgentEditForm::resolveIntroductionMentions() {
  AgentEditController* c = &c_;
  co_await core::bindTo(c);
  if (!c->introductionSnapshot) co_return;
  // A copy, because applyAgent can replace the controller's snapshot while this waits; comparing
  // the two afterwards reveals a newer agent.
  const QString snapshot = *c->introductionSnapshot;
  std::vector<core::Task<void>> loads;
  if (c->friends.loadFriends) loads.push_back(c->friends.loadFriends());
  if (AgentService* agents = c->agentService()) loads.push_back(agents->refreshAgents());
  core::Task<void> loading = core::whenAll(std::move(loads));
  co_await loading;
  // Typing while the lists loaded, or a newer copy of the agent, wins.
  if (c->introductionSnapshot != snapshot || c->profile.introductionController.text() != snapshot)
    co_return;
  const MentionsShownByName shown = mentionsToNames(snapshot, idNameMap());
  c->mentionMappings = shown.mappings;
  c->profile.introductionController.setText(shown.text);
}

QString AgentEditForm::introductionForSave() {
  const QString field = c_.profile.introductionController.text();
  // Drops pairs whose mention the user has deleted from the text, so calling this also changes the
  // controller's list.
  c_.mentionMappings.removeIf(
      [&field](const MentionMapping& m) { return !containsMentionAtBoundary(field, m.name); });
  QString text = field;
  // CR LF pairs go first: the other order would turn one Windows line break into two line feeds.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  text = text::trimmed(text);
  if (text.isEmpty() || !text.contains(u'@')) return text;
  QList<MentionMapping> pairs = c_.mentionMappings;
  // Longest name first, so "@Ann Lee" is not read as "@Ann" followed by " Lee".
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const MentionMapping& a, const MentionMapping& b) {
                     return a.name.size() > b.name.size();
                   });
  for (const MentionMapping& pair : pairs) {
    const QString id = text::trimmed(pair.id);
    const QString name = text::trimmed(pair.name);
    if (id.isEmpty() || name.isEmpty()) continue;
    text = replaceMention(text, name, id);
  }
  return text;
}

void AgentEditForm::addMentionMapping(const QString& id, const QString& name) {
  const MentionMapping pair{id, name};
  if (!c_.mentionMappings.contains(pair)) c_.mentionMappings << pair;
}

void AgentEditForm::insertMention(const IdPickTarget& target) {
  TextFieldModel& field = c_.profile.introductionController;
  const std::optional<MentionInsertion> inserted =
      insertMentionText(field.text(), field.selectionStart(), field.selectionEnd(), target);
  if (!inserted) return;
  // The user's own choice, so a late copy of the agent leaves it alone.
  field.editByUser(inserted->text, inserted->caret, inserted->caret);
  // Without this pair introductionForSave could not find the id behind the inserted name, and the
  // name itself would be saved.
  addMentionMapping(inserted->mapping.id, inserted->mapping.name);
}

// The branches add what belongs to the chosen type, so a local endpoint typed before switching to
// a remote model stays in the form but is not sent. Building the body also prunes the mention
// mappings, through introductionForSave.
http::JsonBody AgentEditForm::buildSaveBody() {
  AgentEditController& c = c_;
  const qint64 type = c.providerType.value();
  http::JsonBody body;
  body["agent_name"] = text::trimmed(c.profile.nameController.text()).toStdString();
  body["introduction"] = introductionForSave().toStdString();
  body["provider_type"] = type;
  body["category_id"] = c.categoryId.value().toStdString();
  const auto trimmedText = [](const TextFieldModel& f) {
    return text::trimmed(f.text()).toStdString();
  };
  if (type == kRemoteModelAgent) {
    body["model_provider"] = trimmedText(c.modelProviderController);
    body["system_prompt"] = trimmedText(c.systemPromptController);
  } else if (type == kLocalModelAgent) {
    body["local_endpoint"] = trimmedText(c.localEndpointController);
    body["local_model_name"] = trimmedText(c.localModelNameController);
  } else if (type == kVoiceAgent) {
    body["voice_provider"] = c.voiceProvider.value().toStdString();
    body["voice_model"] = trimmedText(c.voiceModelController);
    body["voice_endpoint"] = trimmedText(c.voiceEndpointController);
    body["voice_id"] = trimmedText(c.voiceIdController);
    body["system_prompt"] = trimmedText(c.systemPromptController);
    const std::string key = trimmedText(c.voiceApiKeyController);
    // Left out when blank: the field holds a new key or nothing, so an empty one must not look
    // like a wish to clear the stored key.
    if (!key.empty()) body["voice_api_key"] = key;
    body["voice_max_call_seconds"] = parseFieldInteger(c.maxCallSecondsController.text());
    body["voice_daily_call_limit"] = parseFieldInteger(c.dailyCallLimitController.text());
    body["voice_allow_visitor"] = c.allowVisitor.value();
    body["voice_welcome_i18n"] = welcomeObject(c.welcomeTexts.value());
  }
  return body;
}

} // namespace yorb::agents
