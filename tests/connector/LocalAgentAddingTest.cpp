// Adding a local agent against the local service and the stand-in connector: the agent is made on
// the service, registered with the connector on its endpoint, given 3 s, probed afresh, handed
// the relay gateway when its client speaks to one, and its chat opened; each refusal stops the
// flow with its toast, and a panel closed on the way leaves the registration but opens no chat.
#include "ConnectorTestSupport.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentService.h"
#include "connector/LocalAgentAdding.h"
#include "connector/relay/GatewayRelayService.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

const QString kDefaultWs = QStringLiteral("wss://chat.yorb.test/v1/agent-api/ws");

core::Task<std::optional<agents::Agent>> givenAgent(std::optional<agents::Agent> agent) {
  co_return agent;
}

Json posts(const Json& requests) {
  Json out = Json::array();
  for (const Json& r : requests)
    if (r.value("method", "") == "POST") out.push_back(r);
  return out;
}

} // namespace

class LocalAgentAddingTest : public QObject {
  Q_OBJECT

  test::SignedInService env_;
  std::unique_ptr<test::ConnectorFixture> f_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<GatewayRelayService> gateway_;
  QList<QPair<QString, QString>> opened_;

  LocalAgentAddServices services() {
    LocalAgentAddServices s;
    agents::AgentService* agents = agents_.get();
    GatewayRelayService* gateway = gateway_.get();
    s.createAgent = [agents](http::JsonBody body) { return agents->createAgent(std::move(body)); };
    s.createErrorText = [agents] { return agents->errorText(); };
    s.setAgentProvider = [gateway](QString id) { return gateway->setAgentProvider(std::move(id)); };
    s.defaultWsUrl = [] { return kDefaultWs; };
    return s;
  }
  LocalAgentAddPanel panelOf(QObject* panel) {
    LocalAgentAddPanel p;
    p.panel = panel;
    p.openChat = [this](QString id, QString name) -> core::Task<void> {
      opened_.append({id, name});
      return opening();
    };
    return p;
  }
  static core::Task<void> opening() { co_return; }
  // The connector's POST /api/agents bodies.
  Json connectorAdds() const { return posts(f_->standIn.requests(QStringLiteral("/api/agents"))); }
  Json freshProbes() const {
    Json out = Json::array();
    for (const Json& r : f_->standIn.requests(QStringLiteral("/api/probe")))
      if (QString::fromStdString(r.value("query", "")).contains(u"fresh=true")) out.push_back(r);
    return out;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(env_.ready()); }

  void init() {
    f_ = std::make_unique<test::ConnectorFixture>();
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
    QVERIFY(test::finish(f_->controller->checkHealth()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_.binder());
    gateway_ = std::make_unique<GatewayRelayService>();
    gateway_->bindAuth(env_.binder());
    opened_.clear();
    env_.clearRequests();
  }
  void cleanup() {
    gateway_.reset();
    agents_.reset();
    f_.reset();
  }

  void addsOnTheServiceAndTheConnector_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("qwen gets the gateway") << "qwen" << true;
    QTest::newRow("gemini does not") << "gemini" << false;
  }
  void addsOnTheServiceAndTheConnector() {
    QFETCH(QString, type);
    QFETCH(bool, relayed);
    test::ToastCapture toasts;
    QObject panel;
    const QString name = type + QStringLiteral("-1");
    const core::Task<void> flow =
        addLocalAgentOn(f_->controller.get(), services(), panelOf(&panel), name, type);

    QTRY_COMPARE(connectorAdds().size(), size_t(1));
    const Json created = env_.requests(QStringLiteral("/agents/create"));
    QCOMPARE(created.size(), size_t(1));
    QCOMPARE(created[0]["body"], (Json{{"agent_name", name.toStdString()},
                                       {"provider_type", 3},
                                       {"agent_client_type", type.toStdString()}}));
    const agents::Agent agent = agents_->agents.value().last();
    const Json sent = connectorAdds()[0]["body"];
    QCOMPARE(sent["name"], Json(name.toStdString()));
    QCOMPARE(sent["agent_id"], Json(agent.id.toStdString()));
    // The service's endpoint for the agent, not the default.
    QCOMPARE(sent["ws_url"], Json(agent.apiEndpoint.toStdString()));
    QVERIFY(!agent.apiEndpoint.isEmpty());
    QCOMPARE(sent["client_type"], Json(type.toStdString()));
    QVERIFY(!sent.value("api_key", "").empty());

    // Nothing more until the agent had its 3 s.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("system_agent_created_starting"), false}));
    QCOMPARE(freshProbes().size(), size_t(0));
    f_->timers.advance(kLocalAgentSettleMs - 1);
    QCoreApplication::processEvents();
    QCOMPARE(freshProbes().size(), size_t(0));
    f_->timers.advance(1);
    QVERIFY(test::awaitDone(flow));
    QCOMPARE(freshProbes().size(), size_t(1));
    QVERIFY(f_->controller->probeRows.value().size() >= 1);

    const Json provider =
        env_.requests(QStringLiteral("/gateway/agents/") + agent.id + QStringLiteral("/provider"));
    QCOMPARE(provider.size(), size_t(relayed ? 1 : 0));
    QCOMPARE(toasts.size(), 1); // the gateway took it: no failure toast
    QCOMPARE(opened_, (QList<QPair<QString, QString>>{{agent.id, name}}));
  }

  // Without an endpoint from the service the agent connects to the default agent-API URL.
  void anAgentWithoutEndpointGetsTheDefault() {
    test::ToastCapture toasts;
    QObject panel;
    LocalAgentAddServices s = services();
    s.createAgent = [](http::JsonBody) {
      agents::Agent a;
      a.id = QStringLiteral("ag_local_7");
      a.apiKey = QStringLiteral("sk-local");
      return givenAgent(a);
    };
    s.setAgentProvider = {};
    const core::Task<void> flow =
        addLocalAgentOn(f_->controller.get(), std::move(s), panelOf(&panel),
                        QStringLiteral("kimi-1"), QStringLiteral("kimi"));
    QTRY_COMPARE(connectorAdds().size(), size_t(1));
    QCOMPARE(connectorAdds()[0]["body"]["ws_url"], Json(kDefaultWs.toStdString()));
    // The connector's answer has arrived: the 3 s start now.
    QTRY_COMPARE(toasts.size(), 1);
    f_->timers.advance(kLocalAgentSettleMs);
    QVERIFY(test::awaitDone(flow));
  }

  void refusalsStopTheFlow_data() {
    QTest::addColumn<Json>("serviceFailure");  // null: the service creates the agent
    QTest::addColumn<Json>("connectorScript"); // null: the connector takes it
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("connectorPosts");
    QTest::newRow("service refuses with its message")
        << Json{{"code", 40001}, {"msg", "name already used"}} << Json() << "name already used"
        << 0;
    QTest::newRow("connector refuses with its error")
        << Json() << Json{{"status", 409}, {"body", {{"error", "agent exists"}}}} << "agent exists"
        << 1;
    QTest::newRow("connector refuses without a reason")
        << Json() << Json{{"status", 500}, {"body", "oops"}} << "<system_add_failed>" << 1;
  }
  void refusalsStopTheFlow() {
    QFETCH(Json, serviceFailure);
    QFETCH(Json, connectorScript);
    QFETCH(QString, toast);
    QFETCH(int, connectorPosts);
    if (!serviceFailure.is_null())
      QVERIFY(env_.service.failNext(QStringLiteral("/agents/create"), serviceFailure));
    if (!connectorScript.is_null())
      QVERIFY(f_->standIn.script(QStringLiteral("/api/agents"), connectorScript));
    test::ToastCapture toasts;
    QObject panel;
    const int before = int(agents_->agents.value().size());
    const core::Task<void> flow =
        addLocalAgentOn(f_->controller.get(), services(), panelOf(&panel),
                        QStringLiteral("claude-1"), QStringLiteral("claude"));
    QVERIFY(test::awaitDone(flow));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QCOMPARE(int(connectorAdds().size()), connectorPosts);
    // An agent the service made stays there when the connector refuses it.
    QCOMPARE(int(agents_->agents.value().size()), before + (serviceFailure.is_null() ? 1 : 0));
    QVERIFY(opened_.isEmpty());
    QVERIFY(env_.requests(QStringLiteral("/gateway/agents")).empty());
  }

  // No agent and no error text from the service: the flow's own text.
  void aSilentServiceRefusal() {
    test::ToastCapture toasts;
    QObject panel;
    LocalAgentAddServices s = services();
    s.createAgent = [](http::JsonBody) { return givenAgent(std::nullopt); };
    s.createErrorText = [] { return QStringLiteral("  "); };
    QVERIFY(test::awaitDone(addLocalAgentOn(f_->controller.get(), std::move(s), panelOf(&panel),
                                            QStringLiteral("pi-1"), QStringLiteral("pi"))));
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("system_remote_create_failed"), true}));
    QCOMPARE(connectorAdds().size(), size_t(0));
  }

  // The panel closes while the agent starts: it is registered and probed, its chat not opened.
  void aPanelClosedOnTheWay() {
    test::ToastCapture toasts;
    auto panel = std::make_unique<QObject>();
    const core::Task<void> flow =
        addLocalAgentOn(f_->controller.get(), services(), panelOf(panel.get()),
                        QStringLiteral("codex-1"), QStringLiteral("codex"));
    QTRY_COMPARE(connectorAdds().size(), size_t(1));
    QTRY_COMPARE(toasts.size(), 1);
    panel.reset();
    f_->timers.advance(kLocalAgentSettleMs);
    QVERIFY(test::awaitDone(flow));
    QCOMPARE(freshProbes().size(), size_t(1));
    QVERIFY(opened_.isEmpty());
    QCOMPARE(toasts.size(), 1);
  }
};

YORB_TEST(LocalAgentAddingTest)
#include "LocalAgentAddingTest.moc"
