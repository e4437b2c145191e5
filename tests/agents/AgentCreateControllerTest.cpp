// The agent creation controller against the local service: the preset type of the route, the
// create body of each provider type, the voice models loaded once with the first one chosen, the
// checks that block a submit, a double press that creates one agent and keeps the page busy until
// the setup page has closed, and a failed create that keeps the form.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentCreateController.h"
#include "agents/AgentService.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentCreateController;
using test::finish;
using Json = nlohmann::json;

namespace {

// Lets a test decide when the opened setup page closes again.
class SetupGate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void closed();
};

core::Task<void> setupUntilClosed(QPointer<SetupGate> gate) {
  if (gate) co_await core::awaitSignal(gate.data(), &SetupGate::closed);
}

Json bodyOf(const AgentCreateController& c) {
  const std::optional<http::JsonBody> body = c.buildCreateBody();
  return body ? Json::parse(body->dump()) : Json();
}

} // namespace

class AgentCreateControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<AgentCreateController> c_;
  QStringList toasts_;
  QList<agents::Agent> opened_;
  QPointer<SetupGate> gate_;

  bool voiceModelsLoaded() {
    QElapsedTimer timer;
    timer.start();
    while ((c_->voiceModelsLoading.value() || c_->voiceModels.value().isEmpty()) &&
           timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !c_->voiceModels.value().isEmpty();
  }

private Q_SLOTS:
  void initTestCase() { i18n::setTranslationTable({}); }
  void init() {
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    c_ = std::make_unique<AgentCreateController>(agents_.get());
    toasts_.clear();
    opened_.clear();
    c_->showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    c_->openAgentSetup = [this](agents::Agent agent) {
      opened_ << agent;
      return setupUntilClosed(gate_);
    };
  }
  void cleanup() {
    c_.reset();
    agents_.reset();
    env_.reset();
    delete gate_;
  }

  // Text or number 4 opens the voice form and fetches the models; anything else the chooser.
  void presetTypeOfTheRoute_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("type");
    const auto preset = [](QVariant v) {
      return QVariant(QVariantMap{{QStringLiteral("preset_provider_type"), v}});
    };
    QTest::newRow("text 4") << preset(QStringLiteral("4")) << 1 << 4;
    QTest::newRow("number 4") << preset(4) << 1 << 4;
    QTest::newRow("number 1") << preset(1) << 1 << 1;
    QTest::newRow("0") << preset(0) << 0 << 0;
    QTest::newRow("5") << preset(5) << 0 << 0;
    QTest::newRow("no number") << preset(QStringLiteral("x")) << 0 << 0;
    QTest::newRow("no argument") << QVariant() << 0 << 0;
  }
  void presetTypeOfTheRoute() {
    QFETCH(QVariant, arguments);
    QFETCH(int, step);
    QFETCH(int, type);
    env_->clearRequests();
    c_->onInit(arguments);
    QCOMPARE(c_->step.value(), step);
    QCOMPARE(c_->providerType.value(), type);
    if (type == 4) {
      QVERIFY(voiceModelsLoaded());
      QCOMPARE(c_->selectedVoiceModelId.value(), QStringLiteral("dev-voice"));
      // A second choice of the voice type fetches nothing more.
      c_->backToTypeChoice();
      c_->selectType(4);
      QTest::qWait(50);
      QCOMPARE(env_->requests(QStringLiteral("/agents/voice-models")).size(), 1u);
    } else {
      QCOMPARE(env_->requests(QStringLiteral("/agents/voice-models")).size(), 0u);
    }
  }

  // Each type sends the four common keys and its own; untouched local defaults go as they are.
  void createBodyOfEachType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    const QString common = QStringLiteral(
        "\"agent_name\":\"Ada\",\"introduction\":\"a\\nb\\nc\",\"category_id\":\"0\"");
    QTest::newRow("remote") << 1
                            << QStringLiteral("{%1,\"provider_type\":1,\"model_provider\":\"\","
                                              "\"system_prompt\":\"Be brief\"}")
                                   .arg(common);
    QTest::newRow("local") << 2
                           << QStringLiteral("{%1,\"provider_type\":2,\"local_endpoint\":"
                                             "\"http://127.0.0.1:11434\",\"local_model_name\":"
                                             "\"gemma3:4b\"}")
                                  .arg(common);
    QTest::newRow("agent API") << 3 << QStringLiteral("{%1,\"provider_type\":3}").arg(common);
  }
  void createBodyOfEachType() {
    QFETCH(int, type);
    QFETCH(QString, expected);
    c_->nameController.editByUser(QStringLiteral("  Ada "), -1, -1);
    c_->introductionController.editByUser(QStringLiteral("a\r\nb\rc  "), -1, -1);
    c_->systemPromptController.editByUser(QStringLiteral(" Be brief "), -1, -1);
    c_->selectType(type);
    // Compared as objects: the key order is not part of the body.
    QCOMPARE(QString::fromStdString(bodyOf(*c_).dump()),
             QString::fromStdString(Json::parse(expected.toStdString()).dump()));
  }

  // The voice body takes the chosen model and its first voice, "" without voices; a choice that
  // is not in the list yields no body and a toast at submit.
  void voiceBodyTakesTheChosenModel() {
    c_->nameController.editByUser(QStringLiteral("Caller"), -1, -1);
    c_->voiceApiKeyController.editByUser(QStringLiteral(" sk-1 "), -1, -1);
    c_->selectType(4);
    QVERIFY(voiceModelsLoaded());
    Json body = bodyOf(*c_);
    QVERIFY(body["voice_provider"] == "devvoice");
    QVERIFY(body["voice_id"] == "aria");
    QVERIFY(body["voice_api_key"] == "sk-1");
    QList<agents::VoiceModel> models = c_->voiceModels.value();
    models.first().voices.clear();
    c_->voiceModels = models;
    QVERIFY(bodyOf(*c_)["voice_id"] == "");
    c_->selectVoiceModel(QStringLiteral("gone"));
    QVERIFY(!c_->buildCreateBody());
    QVERIFY(finish(c_->submit()));
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_voice_model_required (error)")});
    QVERIFY(opened_.isEmpty());
  }

  // The checks of the chosen type block the submit and name their fields.
  void checksBlockTheSubmit_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("blank name") << 3 << "   " << QStringList{"name"};
    QTest::newRow("101 code points") << 3 << QString(101, u'x') << QStringList{"name"};
    QTest::newRow("a tab") << 3 << "a\tb" << QStringList{"name"};
    QTest::newRow("local without endpoint") << 2 << "Ada" << QStringList{"local_endpoint"};
    QTest::newRow("voice without key") << 4 << "Ada" << QStringList{"voice_api_key"};
  }
  void checksBlockTheSubmit() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QStringList, failed);
    c_->nameController.setText(name);
    c_->localEndpointController.setText(QString());
    c_->selectType(type);
    if (type == 4) QVERIFY(voiceModelsLoaded());
    env_->clearRequests();
    QVERIFY(finish(c_->submit()));
    QStringList fields = c_->fieldErrors.value().keys();
    fields.sort();
    QCOMPARE(fields, failed);
    QCOMPARE(env_->requests(QStringLiteral("/agents/create")).size(), 0u);
  }

  // Two quick presses create one agent; the page stays busy until the setup page has closed, and
  // the form is as it was afterwards.
  void doubleSubmitCreatesOneAgent() {
    gate_ = new SetupGate;
    c_->nameController.editByUser(QStringLiteral("Scout"), -1, -1);
    c_->selectType(3);
    env_->clearRequests();
    core::Task<void> first = c_->submit();
    core::Task<void> second = c_->submit();
    QTRY_COMPARE(opened_.size(), 1);
    QVERIFY(second.isFinished());
    QCOMPARE(opened_.first().agentName, QStringLiteral("Scout"));
    QVERIFY(c_->creating.value());
    QVERIFY(!first.isFinished());
    emit gate_->closed();
    QVERIFY(test::awaitDone(first));
    QVERIFY(!c_->creating.value());
    QCOMPARE(env_->requests(QStringLiteral("/agents/create")).size(), 1u);
    QCOMPARE(c_->nameController.text(), QStringLiteral("Scout"));
    QCOMPARE(c_->step.value(), 1);
  }

  // Changing the type keeps what was typed.
  void typedValuesOutliveATypeChange() {
    c_->selectType(1);
    c_->nameController.editByUser(QStringLiteral("Ada"), -1, -1);
    c_->introductionController.editByUser(QStringLiteral("Hi"), -1, -1);
    c_->backToTypeChoice();
    QCOMPARE(c_->step.value(), 0);
    QCOMPARE(c_->providerType.value(), 1);
    c_->selectType(3);
    QCOMPARE(bodyOf(*c_)["agent_name"], "Ada");
    QCOMPARE(bodyOf(*c_)["introduction"], "Hi");
  }

  // A failed create shows the service's message and opens nothing.
  void failedCreateKeepsTheForm() {
    QVERIFY(env_->service.failNext(QStringLiteral("/agents/create"),
                                   Json{{"status", 200}, {"code", 5000}, {"msg", "no room"}}));
    c_->nameController.editByUser(QStringLiteral("Scout"), -1, -1);
    c_->selectType(3);
    QVERIFY(finish(c_->submit()));
    QCOMPARE(toasts_, QStringList{QStringLiteral("no room (error)")});
    QVERIFY(opened_.isEmpty());
    QVERIFY(!c_->creating.value());
    QCOMPARE(c_->nameController.text(), QStringLiteral("Scout"));
  }
};

YORB_TEST(AgentCreateControllerTest)
#include "AgentCreateControllerTest.moc"
