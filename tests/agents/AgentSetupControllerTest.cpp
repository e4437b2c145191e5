// The agent setup controller: the initial install type, the route's arguments, the primary action
// (check the connection of a waiting agent-API agent, else open the chat), the chat that keeps the
// page busy until it closes, its failure toast, the copies and the page's result; against the
// local service, loading by id with the guides, a record passed in that wins over another id, and
// a refresh that keeps the key and the endpoint it does not carry.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "agents/AgentSetupController.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::AgentInstallTypeOption;
using agents::AgentSetupController;
using test::finish;
using Json = nlohmann::json;

namespace {

// Lets a test decide when the opened chat closes again.
class ChatGate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void closed();
};

core::Task<std::optional<QString>> chatUntilClosed(QPointer<ChatGate> gate,
                                                   std::optional<QString> session) {
  if (gate) co_await core::awaitSignal(gate.data(), &ChatGate::closed);
  co_return session;
}

AgentInstallTypeOption option(const char* type) {
  AgentInstallTypeOption o;
  o.type = QString::fromLatin1(type);
  o.label = o.type;
  o.copyTemplate = QStringLiteral("{{agent_id}} {{api_key}} {{api_endpoint}}");
  return o;
}

agents::Agent agent(const char* id, qint64 type, bool online = false) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QStringLiteral("Relay");
  a.providerType = type;
  a.online = online;
  return a;
}

// alice owns k1 (an agent-API agent, offline, only its key's hint stored), k2 (the same, online)
// and r1 (a remote model agent).
QByteArray setupSeed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "k1"},
               {"agent_name", "Relay"},
               {"provider_type", 3},
               {"agent_client_type", " Codex "},
               {"api_endpoint", "wss://agents.yorb.test/v1/agent-api"},
               {"api_key_hint", "...0000"}},
          Json{{"id", "k2"}, {"agent_name", "Live"}, {"provider_type", 3}, {"online", true}},
          Json{{"id", "r1"}, {"agent_name", "Remote"}, {"provider_type", 1}},
      });
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class AgentSetupControllerTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<AgentSetupController> c_;
  QStringList toasts_;
  QStringList copied_;
  QList<QVariantList> sessions_;
  QList<QVariant> results_;
  std::optional<QString> sessionAnswer_ = QStringLiteral("s1");
  QPointer<ChatGate> gate_;

  void make(agents::AgentService* service = nullptr) {
    c_ = std::make_unique<AgentSetupController>(service);
    c_->showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    c_->copyTextToClipboard = [this](QString text) { copied_ << text; };
    c_->closeWithResult = [this](QVariant result) { results_ << result; };
    c_->ensurePrivateSession = [this](QString title, QString peerId, qint64 peerType) {
      sessions_ << QVariantList{title, peerId, peerType};
      return chatUntilClosed(gate_, sessionAnswer_);
    };
  }

private Q_SLOTS:
  void initTestCase() { i18n::setTranslationTable({}); }
  void init() {
    toasts_.clear();
    copied_.clear();
    sessions_.clear();
    results_.clear();
    sessionAnswer_ = QStringLiteral("s1");
    make();
  }
  void cleanup() {
    c_.reset();
    delete gate_;
  }

  // The selection, in order: the current one, the agent's client type, the guide's default,
  // the first option.
  void selectsTheInitialType_data() {
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("defaultType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no client type: the default") << ""
                                                 << "CODEX"
                                                 << "codex";
    QTest::newRow("client type other") << " Other "
                                       << "CODEX"
                                       << "other";
    QTest::newRow("unknown client type: the default") << "cursor"
                                                      << "CODEX"
                                                      << "codex";
    QTest::newRow("empty default: the first option") << ""
                                                     << ""
                                                     << "other";
  }
  void selectsTheInitialType() {
    QFETCH(QString, client);
    QFETCH(QString, defaultType);
    QFETCH(QString, expected);
    agents::Agent a = agent("k1", agents::kAgentApiAgent);
    a.agentClientType = client;
    c_->applyAgent(a);
    c_->installOptions = QList<AgentInstallTypeOption>{option("other"), option(" Codex ")};
    c_->defaultType = agents::normalizeInstallType(defaultType);
    c_->selectInitialType();
    QCOMPARE(c_->selectedType.value(), expected);
    // A choice the options do not hold changes nothing; a held one is normalised.
    c_->selectInstallType(QStringLiteral("nope"));
    QCOMPARE(c_->selectedType.value(), expected);
    c_->selectInstallType(QStringLiteral(" CODEX "));
    QCOMPARE(c_->selectedType.value(), QStringLiteral("codex"));
    QCOMPARE(c_->currentInstallOption()->type, QStringLiteral(" Codex "));
  }

  // A record read later never erases a shown key or endpoint; the task follows the key.
  void keepsTheShownCredentials() {
    agents::Agent first = agent("k1", agents::kAgentApiAgent);
    first.apiKey = QStringLiteral(" yak_1 ");
    first.apiEndpoint = QStringLiteral("wss://a");
    c_->applyAgent(first);
    c_->installOptions = QList<AgentInstallTypeOption>{option("codex")};
    c_->selectInstallType(QStringLiteral("codex"));
    QCOMPARE(c_->installTask(), QStringLiteral("k1 yak_1 wss://a"));
    agents::Agent later = agent("k1", agents::kAgentApiAgent);
    later.apiKeyHint = QStringLiteral("...ak_1");
    c_->applyAgent(later);
    QCOMPARE(c_->apiKey.value(), QStringLiteral("yak_1"));
    QCOMPARE(c_->apiEndpoint.value(), QStringLiteral("wss://a"));
    QCOMPARE(c_->apiKeyDisplay(), QStringLiteral("yak_1"));
    QCOMPARE(c_->installTask(), QStringLiteral("k1 yak_1 wss://a"));
  }

  void readsTheArguments() {
    const QVariant direct = QVariant::fromValue(agent("k1", 3));
    QVERIFY(AgentSetupController::readArguments(direct).value(QStringLiteral("agent")).isValid());
    QVERIFY(AgentSetupController::readArguments(QStringLiteral("k1")).isEmpty());
    QCOMPARE(AgentSetupController::readArguments(QVariantMap{{QStringLiteral("agent_id"), 7}})
                 .value(QStringLiteral("agent_id"))
                 .toString(),
             QStringLiteral("7"));
  }

  // Without an agent or an id nothing is read and retry does nothing.
  void withoutAnAgentNothingIsRead() {
    QVERIFY(finish(c_->initialize(QVariant())));
    QVERIFY(c_->initialised());
    QVERIFY(!c_->agent.value());
    QVERIFY(finish(c_->reloadAgent()));
    QVERIFY(!c_->loadingAgent.value());
    c_->finish();
    QCOMPARE(results_.size(), 1);
    QVERIFY(!results_.first().isValid());
  }

  void primaryAction_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("opensChat");
    QTest::newRow("remote agent") << agents::kRemoteModelAgent << false << true;
    QTest::newRow("local agent") << agents::kLocalModelAgent << false << true;
    QTest::newRow("online agent-API agent") << agents::kAgentApiAgent << true << true;
    QTest::newRow("waiting agent-API agent") << agents::kAgentApiAgent << false << false;
  }
  void primaryAction() {
    QFETCH(qint64, type);
    QFETCH(bool, online);
    QFETCH(bool, opensChat);
    c_->applyAgent(agent("k1", type, online));
    QVERIFY(finish(c_->primaryAction()));
    QCOMPARE(sessions_.size(), opensChat ? 1 : 0);
    if (opensChat)
      QCOMPARE(sessions_.first(),
               (QVariantList{QStringLiteral("Relay"), QStringLiteral("k1"), qint64(2)}));
    QVERIFY(toasts_.isEmpty());
  }

  // The chat keeps the page busy until the user closes it; a second start meanwhile is ignored.
  void chatKeepsThePageBusyUntilItCloses() {
    gate_ = new ChatGate;
    c_->applyAgent(agent("k1", agents::kRemoteModelAgent));
    core::Task<void> opening = c_->openChat();
    QTRY_COMPARE(sessions_.size(), 1);
    QVERIFY(c_->navigating.value());
    QVERIFY(c_->isBusy());
    QVERIFY(finish(c_->openChat()));
    QCOMPARE(sessions_.size(), 1);
    Q_EMIT gate_->closed();
    QVERIFY(finish(opening));
    QVERIFY(!c_->navigating.value());
    QVERIFY(toasts_.isEmpty());
  }

  void chatThatOpensNothingFails_data() {
    QTest::addColumn<bool>("none");
    QTest::newRow("no id") << true;
    QTest::newRow("empty id") << false;
  }
  void chatThatOpensNothingFails() {
    QFETCH(bool, none);
    sessionAnswer_ = none ? std::nullopt : std::optional<QString>(QStringLiteral(" "));
    c_->applyAgent(agent("k1", agents::kRemoteModelAgent));
    QVERIFY(finish(c_->openChat()));
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_setup_chat_failed (error)")});
    QVERIFY(!c_->navigating.value());
  }

  void copiesTrimmedTexts() {
    QVERIFY(finish(c_->copyValue(QStringLiteral("  "))));
    QVERIFY(copied_.isEmpty());
    QVERIFY(finish(c_->copyValue(QStringLiteral(" a7 "))));
    QCOMPARE(copied_, QStringList{QStringLiteral("a7")});
    QCOMPARE(toasts_, QStringList{QStringLiteral("ai_agent_api_copied")});
    // No task while the key its template needs is missing.
    c_->applyAgent(agent("k1", agents::kAgentApiAgent));
    c_->installOptions = QList<AgentInstallTypeOption>{option("codex")};
    c_->selectInstallType(QStringLiteral("codex"));
    QVERIFY(finish(c_->copyInstallTask()));
    QCOMPARE(copied_.size(), 1);
  }

  void finishesWithTheAgent() {
    c_->applyAgent(agent("k1", agents::kAgentApiAgent));
    c_->finish();
    QCOMPARE(results_.size(), 1);
    QCOMPARE(results_.first().value<agents::Agent>().id, QStringLiteral("k1"));
  }

  // Against the local service.
  void loadsByIdThenTheGuides() {
    test::SignedInService env(setupSeed());
    QVERIFY2(env.ready(), qPrintable(env.service.errorString()));
    agents::AgentService service;
    service.bindAuth(env.binder());
    make(&service);
    QVERIFY(
        finish(c_->initialize(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral(" k1 ")}})));
    QVERIFY(c_->agent.value());
    QCOMPARE(c_->agentId.value(), QStringLiteral("k1"));
    QCOMPARE(c_->apiEndpoint.value(), QStringLiteral("wss://agents.yorb.test/v1/agent-api"));
    QVERIFY(!c_->installOptions.value().isEmpty());
    // The agent's client type wins over the guide's default.
    QCOMPARE(c_->selectedType.value(), QStringLiteral("codex"));
    QCOMPARE(c_->apiKeyDisplay(), QString(8, QChar(0x2022)) + QStringLiteral("...0000"));
    // No full key: no task for a template that uses it.
    QVERIFY(c_->installTask().isEmpty());
    QVERIFY(!c_->isOnline());
    // A waiting agent's primary action refreshes it and opens nothing.
    env.clearRequests();
    QVERIFY(finish(c_->primaryAction()));
    QCOMPARE(env.requests(QStringLiteral("/agents/k1")).size(), 1u);
    QVERIFY(sessions_.isEmpty());
    QVERIFY(!c_->refreshing.value());
  }

  // A record passed in wins over a different agent_id, and nothing is read for it; a refresh
  // keeps the key the record carried.
  void passedRecordWinsAndRefreshKeepsTheKey() {
    test::SignedInService env(setupSeed());
    QVERIFY2(env.ready(), qPrintable(env.service.errorString()));
    agents::AgentService service;
    service.bindAuth(env.binder());
    make(&service);
    agents::Agent created = agent("k1", agents::kAgentApiAgent);
    created.apiKey = QStringLiteral("yak_full");
    created.apiEndpoint = QStringLiteral("wss://agents.yorb.test/v1/agent-api");
    env.clearRequests();
    QVERIFY(
        finish(c_->initialize(QVariantMap{{QStringLiteral("agent"), QVariant::fromValue(created)},
                                          {QStringLiteral("agent_id"), QStringLiteral("k2")}})));
    QCOMPARE(c_->agentId.value(), QStringLiteral("k1"));
    QVERIFY(env.requests(QStringLiteral("/agents/k1")).empty());
    QVERIFY(env.requests(QStringLiteral("/agents/k2")).empty());
    const QString task = c_->installTask();
    QVERIFY(task.contains(QStringLiteral("yak_full")));
    QVERIFY(finish(c_->refreshAgent()));
    QCOMPARE(env.requests(QStringLiteral("/agents/k1")).size(), 1u);
    QCOMPARE(c_->apiKey.value(), QStringLiteral("yak_full"));
    QCOMPARE(c_->installTask(), task);
  }

  // Destroyed with its read in flight: nothing runs on the gone controller.
  void destroyedWhileLoading() {
    test::SignedInService env(setupSeed());
    QVERIFY(env.ready());
    agents::AgentService service;
    service.bindAuth(env.binder());
    make(&service);
    core::Task<void> loading =
        c_->initialize(QVariantMap{{QStringLiteral("agent_id"), QStringLiteral("k1")}});
    c_.reset();
    QTest::qWait(0);
    QVERIFY(test::awaitTask(service.getAgent(QStringLiteral("k2"))).has_value());
  }
};

YORB_TEST(AgentSetupControllerTest)
#include "AgentSetupControllerTest.moc"
