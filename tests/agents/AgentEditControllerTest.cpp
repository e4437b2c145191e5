// The agent edit controller without the service: the request body of each provider type, the
// voice catalogue's selection, the save button's return to idle on a fake clock, a late copy of
// the agent that leaves typed fields alone, the mentions at save and the install types.
#include "AgentEditFixture.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentSaveButtonState;
using agents::VoiceModel;
using Json = nlohmann::json;

namespace {

VoiceModel voiceModel(const char* id, const char* provider, const char* model) {
  VoiceModel m;
  m.id = QString::fromLatin1(id);
  m.label = m.id;
  m.provider = QString::fromLatin1(provider);
  m.model = QString::fromLatin1(model);
  m.endpoint = QStringLiteral("wss://") + m.id;
  m.voices = {agents::VoiceOption{QStringLiteral("v-") + m.id, QStringLiteral("Voice")}};
  return m;
}

QStringList keysOf(const nlohmann::ordered_json& body) {
  QStringList out;
  for (auto it = body.begin(); it != body.end(); ++it)
    out << QString::fromStdString(it.key());
  return out;
}

} // namespace

class AgentEditControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<test::AgentEditFixture> f_;

private Q_SLOTS:
  void init() {
    agents_ = std::make_unique<agents::AgentService>();
    f_ = std::make_unique<test::AgentEditFixture>(agents_.get());
  }
  void cleanup() {
    f_.reset();
    agents_.reset();
  }

  // A new screen: agent-API type, the loopback model endpoint, nothing persisted.
  void opensForCreation() {
    auto& c = f_->c();
    QCOMPARE(c.providerType.value(), agents::kAgentApiAgent);
    QCOMPARE(c.localEndpointController.text(), QStringLiteral("http://127.0.0.1:11434"));
    QCOMPARE(c.localModelNameController.text(), QStringLiteral("gemma3:4b"));
    QCOMPARE(c.titleKey(), QStringLiteral("ai_agent_create"));
    QVERIFY(!c.isEditing && !c.persistedAgentId);
  }

  void saveBodyPerType_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QStringList>("keys");
    const QStringList common{"agent_name", "introduction", "provider_type", "category_id"};
    QTest::newRow("remote") << qint64(1) << common + QStringList{"model_provider", "system_prompt"};
    QTest::newRow("local") << qint64(2)
                           << common + QStringList{"local_endpoint", "local_model_name"};
    QTest::newRow("agent api") << qint64(3) << common;
    QTest::newRow("voice") << qint64(4)
                           << common +
                                  QStringList{"voice_provider",         "voice_model",
                                              "voice_endpoint",         "voice_id",
                                              "system_prompt",          "voice_max_call_seconds",
                                              "voice_daily_call_limit", "voice_allow_visitor",
                                              "voice_welcome_i18n"};
  }
  void saveBodyPerType() {
    QFETCH(qint64, type);
    QFETCH(QStringList, keys);
    auto& c = f_->c();
    c.chooseProviderType(type);
    c.profile.nameController.setText(QStringLiteral("  Scout  "));
    c.profile.introductionController.setText(QStringLiteral("\r\n  word \r"));
    c.maxCallSecondsController.setText(QStringLiteral("abc"));
    c.dailyCallLimitController.setText(QStringLiteral(" 12 "));
    const auto body = c.buildSaveBody();
    QCOMPARE(keysOf(body), keys);
    QVERIFY(body["agent_name"] == "Scout");
    QVERIFY(body["introduction"] == "word");
    QVERIFY(body["category_id"] == "0");
    QVERIFY(body["provider_type"].is_number_integer());
    if (type == agents::kVoiceAgent) {
      QVERIFY(body["voice_max_call_seconds"] == 0);
      QVERIFY(body["voice_daily_call_limit"] == 12);
      QVERIFY(body["voice_welcome_i18n"].is_object());
      c.voiceApiKeyController.setText(QStringLiteral(" vk-1 "));
      QVERIFY(c.buildSaveBody()["voice_api_key"] == "vk-1");
    }
  }

  // Unknown provider and model: exactly one "__current__" entry first, also after a reload.
  void voiceCatalogueKeepsTheAgentsChoice() {
    auto& c = f_->c();
    const QList<VoiceModel> catalogue{voiceModel("m1", "devvoice", "dv-1"),
                                      voiceModel("m2", "other", "o-2")};
    c.voiceProvider = QStringLiteral("p");
    c.voiceModelController.setText(QStringLiteral(" q "));
    c.voiceEndpointController.setText(QStringLiteral("wss://own"));
    for (int reload = 0; reload < 2; ++reload) {
      c.voiceModels = reload == 0 ? catalogue : c.voiceModels.value();
      c.syncVoiceModelSelection();
      const QList<VoiceModel> models = c.voiceModels.value();
      QCOMPARE(models.size(), 3);
      QCOMPARE(models.first().id, QStringLiteral("__current__"));
      QCOMPARE(models.first().label, QStringLiteral("p \u00B7 q"));
      QCOMPARE(models.first().endpoint, QStringLiteral("wss://own"));
      QCOMPARE(c.selectedVoiceModelId.value(), QStringLiteral("__current__"));
    }
    // A known pair selects its entry and copies its endpoint and voices.
    c.voiceProvider = QStringLiteral("other");
    c.voiceModelController.setText(QStringLiteral("o-2"));
    c.syncVoiceModelSelection();
    QCOMPARE(c.selectedVoiceModelId.value(), QStringLiteral("m2"));
    QCOMPARE(c.voiceEndpointController.text(), QStringLiteral("wss://m2"));
    QCOMPARE(c.voiceOptions.value().size(), 1);
    // Without a provider the first entry is chosen.
    c.voiceProvider = QString();
    c.syncVoiceModelSelection();
    QCOMPARE(c.selectedVoiceModelId.value(), c.voiceModels.value().first().id);
  }

  void saveStateReturnsToIdle() {
    auto& c = f_->c();
    c.setSaveState(AgentSaveButtonState::saved, agents::kSavedStateMs);
    f_->timers.advance(1999);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::saved);
    f_->timers.advance(1);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
    QVERIFY(!c.hasPendingSaveStateTimer());
    // A later state forgets the earlier timer, also when it comes back to the same state.
    c.setSaveState(AgentSaveButtonState::saved, agents::kSavedStateMs);
    f_->timers.advance(1500);
    c.setSaveState(AgentSaveButtonState::saving);
    c.setSaveState(AgentSaveButtonState::saved, agents::kSavedStateMs);
    f_->timers.advance(600);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::saved);
    f_->timers.advance(1400);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
  }

  // A copy of the agent that arrives after the user typed fills only the untouched fields.
  void lateCopyKeepsTypedFields() {
    auto& c = f_->c();
    agents::Agent first;
    first.id = QStringLiteral("a1");
    first.agentName = QStringLiteral("Old name");
    first.systemPrompt = QStringLiteral("Be brief");
    first.providerType = agents::kRemoteModelAgent;
    c.applyAgent(first);
    c.profile.nameController.editByUser(QStringLiteral("Typed"), 5, 5);
    c.chooseCategory(QStringLiteral("c7"));
    agents::Agent fresh = first;
    fresh.agentName = QStringLiteral("Server name");
    fresh.systemPrompt = QStringLiteral("Be kind");
    fresh.categoryId = QStringLiteral("c1");
    fresh.apiKeyHint = QStringLiteral("...abcd");
    c.applyAgent(fresh);
    QCOMPARE(c.profile.nameController.text(), QStringLiteral("Typed"));
    QCOMPARE(c.categoryId.value(), QStringLiteral("c7"));
    QCOMPARE(c.systemPromptController.text(), QStringLiteral("Be kind"));
    QCOMPARE(c.apiKeyHint.value(), QStringLiteral("...abcd"));
  }

  // A mention the user deleted loses its pair; the name typed by hand while the pair exists is
  // saved as the id; an inserted mention is recorded once.
  void mentionsAtSave() {
    auto& c = f_->c();
    c.profile.introductionController.setText(QStringLiteral("hello"));
    c.insertMention({QStringLiteral("u1"), QStringLiteral("Ann")});
    c.insertMention({QStringLiteral("u1"), QStringLiteral("Ann")});
    QCOMPARE(c.mentionMappings.size(), 1);
    QCOMPARE(c.profile.introductionController.text(), QStringLiteral("hello @Ann @Ann "));
    QCOMPARE(c.introductionForSave(), QStringLiteral("hello @u1 @u1"));
    c.profile.introductionController.setText(QStringLiteral("hello @Annie"));
    QCOMPARE(c.introductionForSave(), QStringLiteral("hello @Annie"));
    QVERIFY(c.mentionMappings.isEmpty());
    // The page's field: a selection is replaced, the caret lands after the mention.
    c.profile.introductionController.editByUser(QStringLiteral("hi you"), 3, 6);
    c.insertMention({QStringLiteral("u2"), QString()});
    QCOMPARE(c.profile.introductionController.text(), QStringLiteral("hi @u2 "));
    QCOMPARE(c.profile.introductionController.caret(), 7);
  }

  // The controller's names: a friend's first non-empty name, then agents, which win on an id.
  void idNameMapPrefersAgents() {
    auto& c = f_->c();
    contacts::Friend remark = test::friendNamed(QStringLiteral("u1"), QStringLiteral("Ann"));
    remark.remarkName = QStringLiteral(" Annie ");
    f_->friends = {remark, test::friendNamed(QStringLiteral("x9"), QStringLiteral("Shadow")),
                   test::friendNamed(QStringLiteral("  "), QStringLiteral("Nobody"))};
    agents::Agent bot;
    bot.id = QStringLiteral("x9");
    bot.agentName = QStringLiteral("Bot");
    agents_->agents = QList<agents::Agent>{bot};
    const agents::IdNameMap map = c.idNameMap();
    QCOMPARE(map.size(), 2);
    QCOMPARE(map[0], std::make_pair(QStringLiteral("u1"), QStringLiteral("Annie")));
    QCOMPARE(map[1], std::make_pair(QStringLiteral("x9"), QStringLiteral("Bot")));
  }

  void installTypes() {
    auto& c = f_->c();
    agents::AgentInstallTypeOption claude;
    claude.type = QStringLiteral("Claude");
    agents::AgentInstallTypeOption codex;
    codex.type = QStringLiteral("codex");
    c.setPreferredInstallType(QStringLiteral(" CODEX "));
    QCOMPARE(c.selectedInstallType.value(), QString());
    c.installTypes = QList<agents::AgentInstallTypeOption>{claude, codex};
    c.applyDefaultInstallType(QStringLiteral("claude"));
    QCOMPARE(c.selectedInstallType.value(), QStringLiteral("codex"));
    c.selectInstallType(QStringLiteral("nope"));
    QCOMPARE(c.selectedInstallType.value(), QStringLiteral("codex"));
    c.selectInstallType(QStringLiteral("CLAUDE"));
    QCOMPARE(c.selectedInstallType.value(), QStringLiteral("claude"));
    c.installTypes = QList<agents::AgentInstallTypeOption>{};
    c.applyDefaultInstallType(QStringLiteral("claude"));
    QCOMPARE(c.selectedInstallType.value(), QString());
  }

  // The name field takes at most 100 code points, an emoji counting once.
  void nameFieldLimitCountsCodePoints() {
    auto& c = f_->c();
    const QString emoji = QString::fromUtf8("😀");
    c.profile.nameController.editByUser(emoji.repeated(101), 202, 202);
    QCOMPARE(c.profile.nameController.text(), emoji.repeated(100));
    QVERIFY(c.profile.nameController.isUserEdited());
  }

  // Without a persisted agent (or as another type) delete, rotation and the test call do nothing.
  void actionsNeedAnAgent() {
    auto& c = f_->c();
    QVERIFY(c.deleteAgent().isFinished());
    QVERIFY(c.rotateApiKey().isFinished());
    c.chooseProviderType(agents::kVoiceAgent);
    QVERIFY(!c.canStartVoiceTestCall());
    QVERIFY(f_->results.isEmpty() && f_->toasts.isEmpty());
  }
};

YORB_TEST(AgentEditControllerTest)
#include "AgentEditControllerTest.moc"
