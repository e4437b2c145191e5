// The agent edit controller against the local service: opening by id, a save per provider type
// with the bodies the service received, the avatar upload that fails after a create and is retried
// by the next save, key rotation, delete, the voice catalogue's own entry after a reload, the
// mention round trip, and a controller destroyed with its requests in flight.
#include "AgentEditFixture.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentEditorResult;
using agents::AgentSaveButtonState;
using test::finish;
using Json = nlohmann::json;

namespace {

// alice owns e1 (remote model, an introduction with mentions), u10 ("Bot"), v1 (a voice agent on
// a provider the catalogue does not offer) and k1 (an agent-API agent).
QByteArray editSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "e1"},
               {"agent_name", "Editor"},
               {"introduction", "hi @u1, and @u10,"},
               {"model_provider", "yorb"},
               {"system_prompt", "Be brief"},
               {"category_id", "c3"}},
          Json{{"id", "u10"}, {"agent_name", "Bot"}},
          Json{{"id", "v1"},
               {"agent_name", "Voice"},
               {"provider_type", 4},
               {"voice_provider", "p"},
               {"voice_model", "q"},
               {"voice_api_key_hint", "...9999"}},
          Json{{"id", "k1"},
               {"agent_name", "Relay"},
               {"provider_type", 3},
               {"api_key_hint", "...0000"}},
      });
  return QByteArray::fromStdString(doc.dump());
}

QVariantMap openedWith(const QString& id) {
  return QVariantMap{{QStringLiteral("agent_id"), id}};
}

} // namespace

class AgentEditControllerDevServiceTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<test::AgentEditFixture> f_;

  Json requests(const QString& path) const { return env_->requests(path); }
  // Opens the controller and waits until the fetch, the guides and the catalogue came back.
  bool open(const QVariant& arguments) {
    f_->c().onInit(arguments);
    QElapsedTimer timer;
    timer.start();
    while ((f_->c().voiceModels.value().isEmpty() || f_->c().installTypes.value().isEmpty() ||
            (f_->c().isEditing && f_->c().profile.nameController.text().isEmpty())) &&
           timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !f_->c().voiceModels.value().isEmpty();
  }

private Q_SLOTS:
  void init() {
    env_ = std::make_unique<test::SignedInService>(editSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    f_ = std::make_unique<test::AgentEditFixture>(agents_.get());
    f_->friends = {test::friendNamed(QStringLiteral("u1"), QStringLiteral("Ann"))};
  }
  void cleanup() {
    f_.reset();
    agents_.reset();
    env_.reset();
  }

  // An id with blanks around it edits that agent; the form fills once the fetch arrives, the
  // mentions show by name and the save sends them by id.
  void opensByIdAndRoundTripsMentions() {
    auto& c = f_->c();
    QVERIFY(open(openedWith(QStringLiteral("  e1  "))));
    QVERIFY(c.isEditing);
    QCOMPARE(c.persistedAgentId.value_or(QString()), QStringLiteral("e1"));
    QCOMPARE(c.titleKey(), QStringLiteral("ai_agent_edit"));
    QCOMPARE(c.profile.nameController.text(), QStringLiteral("Editor"));
    QCOMPARE(c.providerType.value(), agents::kRemoteModelAgent);
    QCOMPARE(c.categoryId.value(), QStringLiteral("c3"));
    QCOMPARE(c.selectedInstallType.value(), QStringLiteral("claude"));
    QTRY_COMPARE(c.profile.introductionController.text(), QStringLiteral("hi @Ann, and @Bot,"));

    env_->clearRequests();
    QVERIFY(finish(c.save()));
    const Json sent = requests(QStringLiteral("/agents/e1"));
    QCOMPARE(sent.size(), 1u);
    QVERIFY(sent[0]["body"]["introduction"] == "hi @u1, and @u10,");
    QVERIFY(sent[0]["body"]["system_prompt"] == "Be brief");
    // A remote model agent closes the screen with its result.
    QVERIFY(f_->closedWith(AgentEditorResult::saved));
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::saved);
    QVERIFY(!c.busy.value());
  }

  // The first save creates, the second updates; the body holds exactly the type's keys.
  void savesEachProviderType_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QStringList>("typeKeys");
    QTest::addColumn<bool>("closes");
    QTest::newRow("remote") << qint64(1) << QStringList{"model_provider", "system_prompt"} << true;
    QTest::newRow("local") << qint64(2) << QStringList{"local_endpoint", "local_model_name"}
                           << true;
    QTest::newRow("agent api") << qint64(3) << QStringList{} << false;
    QTest::newRow("voice") << qint64(4)
                           << QStringList{"voice_provider",         "voice_model",
                                          "voice_endpoint",         "voice_id",
                                          "system_prompt",          "voice_api_key",
                                          "voice_max_call_seconds", "voice_daily_call_limit",
                                          "voice_allow_visitor",    "voice_welcome_i18n"}
                           << false;
  }
  void savesEachProviderType() {
    QFETCH(qint64, type);
    QFETCH(QStringList, typeKeys);
    QFETCH(bool, closes);
    auto& c = f_->c();
    QVERIFY(open(QVariant()));
    c.chooseProviderType(type);
    c.profile.nameController.editByUser(QStringLiteral(" New one "), 0, 0);
    c.voiceApiKeyController.setText(QStringLiteral("vk-secret-1234"));
    QVERIFY(finish(c.save()));
    const Json created = requests(QStringLiteral("/agents/create"));
    QCOMPARE(created.size(), 1u);
    QStringList keys;
    for (auto it = created[0]["body"].begin(); it != created[0]["body"].end(); ++it)
      keys << QString::fromStdString(it.key());
    keys.sort();
    QStringList expected =
        QStringList{"agent_name", "introduction", "provider_type", "category_id"} + typeKeys;
    expected.sort();
    QCOMPARE(keys, expected);
    QVERIFY(created[0]["body"]["agent_name"] == "New one");
    QVERIFY(c.isEditing);
    const QString id = c.persistedAgentId.value_or(QString());
    QVERIFY(!id.isEmpty());
    QCOMPARE(c.agentId.value(), id);
    QCOMPARE(f_->closedWith(AgentEditorResult::saved), closes);
    if (closes) return;
    // Types 3 and 4 stay, say so, and read saved for 2 s.
    QCOMPARE(f_->toastTexts(), QStringList{QStringLiteral("common_save_success")});
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::saved);
    f_->timers.advance(agents::kSavedStateMs);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
    if (type == agents::kAgentApiAgent) {
      // The full key of the new agent is shown once the create answered it.
      QVERIFY(c.apiKey.value().startsWith(QStringLiteral("yak_")));
      QVERIFY(!c.apiEndpoint.value().isEmpty());
    } else {
      QCOMPARE(c.voiceApiKeyHint.value(), QStringLiteral("...1234"));
      QVERIFY(c.voiceApiKeyController.text().isEmpty());
    }
    QVERIFY(finish(c.save()));
    QCOMPARE(requests(QStringLiteral("/agents/create")).size(), 1u);
    const Json updated = requests(QStringLiteral("/agents/") + id);
    QCOMPARE(updated.size(), 1u);
    QVERIFY(updated[0]["method"] == "PUT");
    // A cleared voice key field sends no key: the stored one stays.
    QVERIFY(!updated[0]["body"].contains("voice_api_key"));
  }

  // A voice agent needs a catalogue entry and a model name.
  void voiceAgentNeedsAModel() {
    auto& c = f_->c();
    QVERIFY(open(QVariant()));
    c.chooseProviderType(agents::kVoiceAgent);
    c.profile.nameController.setText(QStringLiteral("Talker"));
    c.selectedVoiceModelId = QString();
    QVERIFY(finish(c.save()));
    // The fields say what is missing: the model choice, the model name and a first key.
    QCOMPARE(c.fieldErrors.value().value(QStringLiteral("voice_model")),
             QStringLiteral("ai_voice_model_required"));
    QCOMPARE(c.fieldErrors.value().value(QStringLiteral("voice_api_key")),
             QStringLiteral("ai_voice_api_key_required"));
    QVERIFY(requests(QStringLiteral("/agents/create")).empty());
    // With the fields filled but no model chosen, the save still stops, with a toast.
    c.voiceModels = QList<agents::VoiceModel>{};
    c.voiceModelController.setText(QStringLiteral("dv-1"));
    c.voiceApiKeyController.setText(QStringLiteral("vk-1"));
    QVERIFY(finish(c.save()));
    QCOMPARE(f_->toastTexts(), QStringList{QStringLiteral("ai_voice_model_required")});
    QVERIFY(requests(QStringLiteral("/agents/create")).empty());
    // And any agent a valid name.
    c.profile.nameController.setText(QStringLiteral("  "));
    QVERIFY(finish(c.save()));
    QCOMPARE(c.fieldErrors.value().value(QStringLiteral("name")),
             QStringLiteral("ai_agent_name_required"));
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
  }

  // A failed create says why; the screen stays in create mode.
  void failedCreateShowsTheServiceText() {
    auto& c = f_->c();
    QVERIFY(open(QVariant()));
    c.profile.nameController.setText(QStringLiteral("Nope"));
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/create"),
                                   Json{{"status", 200}, {"code", 10003}, {"msg", "name taken"}}));
    QVERIFY(finish(c.save()));
    QCOMPARE(f_->toastTexts(), QStringList{QStringLiteral("name taken")});
    QVERIFY(!c.isEditing && !c.persistedAgentId);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
    QVERIFY(!c.busy.value());
  }

  // The agent is created even though its avatar upload fails; the picture stays picked and the
  // next save updates the agent and uploads it.
  void failedAvatarUploadIsRetriedByTheNextSave() {
    auto& c = f_->c();
    QVERIFY(open(QVariant()));
    c.chooseProviderType(agents::kAgentApiAgent);
    c.profile.nameController.setText(QStringLiteral("Pictured"));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x');
    c.profile.pickedAvatarBytes = png;
    c.profile.pickedAvatarName = QStringLiteral("me.png");
    // A fresh service mints the first agent's id as agent_1.
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/agent_1/avatar"),
                                   Json{{"status", 500}, {"code", 50000}, {"msg", "disk full"}}));
    QVERIFY(finish(c.save()));
    QCOMPARE(c.persistedAgentId.value_or(QString()), QStringLiteral("agent_1"));
    QVERIFY(c.isEditing);
    QCOMPARE(f_->toastTexts(), QStringList{QStringLiteral("disk full")});
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::idle);
    QVERIFY(c.profile.hasPickedAvatar());

    QVERIFY(finish(c.save()));
    QCOMPARE(requests(QStringLiteral("/agents/create")).size(), 1u);
    QCOMPARE(requests(QStringLiteral("/agents/agent_1")).size(), 1u);
    QCOMPARE(requests(QStringLiteral("/agents/agent_1/avatar")).size(), 2u);
    QVERIFY(!c.profile.hasPickedAvatar());
    const QString url = c.profile.avatarUrl.value();
    QVERIFY2(url.contains(QStringLiteral("/agent-avatars/agent_1/")), qPrintable(url));
    // The service keeps the picture at that URL.
    const auto served = env_->service.request("GET", QUrl(url).path());
    QCOMPARE(served.status, 200);
    QCOMPARE(served.raw, png);
    QCOMPARE(c.saveState.value(), AgentSaveButtonState::saved);
  }

  // Rotation shows the new full key of an agent-API agent; of another type it does nothing.
  void rotatesTheKey() {
    auto& c = f_->c();
    QVERIFY(open(openedWith(QStringLiteral("k1"))));
    QVERIFY(c.apiKey.value().isEmpty());
    QCOMPARE(c.apiKeyHint.value(), QStringLiteral("...0000"));
    QVERIFY(finish(c.rotateApiKey()));
    const QString key = c.apiKey.value();
    QVERIFY(key.startsWith(QStringLiteral("yak_")));
    QCOMPARE(c.apiKeyHint.value(), QStringLiteral("...") + key.right(4));
    QVERIFY(!c.busy.value());
    // Only the rotation's answer carries the key.
    const auto fetched = finish(agents_->getAgent(QStringLiteral("k1")));
    QVERIFY(fetched && *fetched);
    QVERIFY((*fetched)->apiKey.isEmpty());
    QCOMPARE((*fetched)->apiKeyHint, c.apiKeyHint.value());
    QVERIFY(f_->toasts.isEmpty());

    f_ = std::make_unique<test::AgentEditFixture>(agents_.get());
    QVERIFY(open(openedWith(QStringLiteral("e1"))));
    env_->clearRequests();
    QVERIFY(finish(f_->c().rotateApiKey()));
    QVERIFY(requests(QStringLiteral("/agents/e1/api/key/rotate")).empty());
  }

  void deletes() {
    auto& c = f_->c();
    QVERIFY(open(openedWith(QStringLiteral("e1"))));
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/e1"),
                                   Json{{"method", "DELETE"}, {"status", 500}, {"code", 1}}));
    QVERIFY(finish(c.deleteAgent()));
    QCOMPARE(f_->toastTexts(), QStringList{QStringLiteral("ai_agents_delete_failed")});
    QVERIFY(f_->results.isEmpty());
    QVERIFY(finish(c.deleteAgent()));
    QVERIFY(f_->closedWith(AgentEditorResult::deleted));
    const auto gone = finish(agents_->getAgent(QStringLiteral("e1")));
    QVERIFY(gone && !*gone);
    QVERIFY(!c.busy.value());
  }

  // The agent's voice provider and model that the catalogue does not offer stay selected as one
  // "__current__" entry, also after the catalogue is loaded again.
  void voiceCatalogueReloadKeepsOneOwnEntry() {
    auto& c = f_->c();
    QVERIFY(open(openedWith(QStringLiteral("v1"))));
    QTRY_COMPARE(c.selectedVoiceModelId.value(), QStringLiteral("__current__"));
    QVERIFY(finish(c.loadVoiceModels()));
    const QList<agents::VoiceModel> models = c.voiceModels.value();
    QCOMPARE(std::count_if(models.begin(), models.end(),
                           [](const agents::VoiceModel& m) { return m.id == u"__current__"; }),
             1);
    QCOMPARE(models.first().label, QStringLiteral("p \u00B7 q"));
    QCOMPARE(models.size(), 2);
    QCOMPARE(c.voiceApiKeyHint.value(), QStringLiteral("...9999"));
    QVERIFY(!c.voiceModelsLoading.value());
  }

  // Closing the screen with its requests in flight drops their answers.
  void destroyedWithRequestsInFlight() {
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/e1"), Json{{"delay_ms", 300}}));
    f_->c().onInit(openedWith(QStringLiteral("e1")));
    f_->c().profile.nameController.setText(QStringLiteral("x"));
    auto saving = f_->c().save();
    f_.reset();
    QTest::qWait(0);
    QVERIFY(finish(agents_->refreshAgents()));
    QTRY_COMPARE(int(env_->requests(QStringLiteral("/agents/e1")).size()), 2);
  }
};

YORB_TEST(AgentEditControllerDevServiceTest)
#include "AgentEditControllerDevServiceTest.moc"
