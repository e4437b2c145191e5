// The local agents' relay switches of the relay gateway page's state, against the local service's
// gateway and the stand-in connector: which way enabling goes for each connector version, what
// every answer of the connector and the gateway tells the user, the models of the clients that
// need one, one drive per agent at a time, the section's refresh, and a page closed mid-request.
#include "ConnectorTestSupport.h"
#include "ShippedTranslations.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayPageState.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

// Names the connector knows the two agents by. The connector's paths are addressed by these names,
// the gateway's by ids such as ag_demo_claude, so each request log has to be asked with its own
// kind of key.
const QString kClaude = QStringLiteral("demo-claude");
const QString kQwen = QStringLiteral("demo-qwen");

// The ids are the ones of claudeAgent() and qwenAgent(), because the state matches the connector's
// agents to the gateway's by id. The order counts too: the refresh test takes element 1 as the
// only agent still running.
Json localAgents() {
  return Json::array({Json{{"name", "demo-claude"}, {"agentId", "ag_demo_claude"}},
                      Json{{"name", "demo-qwen"}, {"agentId", "ag_cloud_qwen"}}});
}

// Carries a relay model, yet the tests expect no model in its requests and no picker: this is the
// client that chooses for itself. Its name is also the default name in the expected toasts.
GatewayAgent claudeAgent() {
  GatewayAgent agent;
  agent.agentId = QStringLiteral("ag_demo_claude");
  agent.agentName = QStringLiteral("Claude on this computer");
  agent.clientType = QStringLiteral("claude");
  agent.supported = true;
  agent.relayModel = QStringLiteral("claude-sonnet-4-5");
  return agent;
}

// Stands for the client that has to be given a model. Without an argument the relay model is
// empty, which leaves enabling with nothing to fall back on but a pick or the settings' default.
GatewayAgent qwenAgent(const QString& relayModel = {}) {
  GatewayAgent agent;
  agent.agentId = QStringLiteral("ag_cloud_qwen");
  agent.agentName = QStringLiteral("Qwen elsewhere");
  agent.clientType = QStringLiteral("qwen");
  agent.supported = true;
  agent.relayModel = relayModel;
  return agent;
}

// Expected texts go through the same translation lookup as the page, so the tests check which key
// and which name were used and not the English wording.
QString withName(QStringView key, const QString& name = claudeAgent().agentName) {
  return i18n::tr(key, {{QStringLiteral("name"), name}});
}

// The reason is put in as it stands, so it can be a server's own words or an already translated
// sentence.
QString withReason(QStringView key, const QString& reason) {
  return i18n::tr(key, {{QStringLiteral("reason"), reason}});
}

// A page state on a fresh stand-in connector running the two local agents, with a model picker
// that answers as told and remembers its titles.
struct SwitchRig {
  test::ConnectorStandIn standIn;
  std::unique_ptr<ConnectorController> connector;
  std::unique_ptr<RelayGatewayPageState> state;
  QStringList pickerTitles;
  // Empty means the user dismissed the picker. It is read when the picker runs, so a test can
  // change the answer between two calls on the same rig.
  std::optional<QString> pickAnswer;

  // The version is Json so that a null can stand for a connector that reports none. The default,
  // 3.16.2, is past 3.16.0, so a rig built without a version takes the toggle first.
  SwitchRig(GatewayRelayService* service, const Json& version = "3.16.2")
      : standIn(Json{{"agents", localAgents()}, {"version", version}}) {
    ConnectorController::Setup setup;
    setup.endpoints = ConnectorEndpoints::onPorts(standIn.healthPort(), standIn.apiPort());
    connector = std::make_unique<ConnectorController>(std::move(setup));
    state = std::make_unique<RelayGatewayPageState>(service, connector.get());
    // The closure keeps the rig's address, so a rig has to stay where it was built. The title is
    // taken by value because a coroutine's frame then owns its copy for as long as it runs.
    state->setModelPicker([this](QString title) -> core::Task<std::optional<QString>> {
      pickerTitles << title;
      co_return pickAnswer;
    });
  }
  // The connector answered its health check, so its version is known.
  bool ready() { return standIn.isRunning() && test::finish(connector->checkHealth()); }
  // The connector's log for one agent and one endpoint, oldest first, where leaf is "enabled" for
  // the toggle or "relay-credential" for the hand-over. An endpoint that was not called gives an
  // empty list.
  Json sent(const QString& name, const char* leaf) const {
    return standIn.requests(QStringLiteral("/api/proxy/agents/%1/%2").arg(name, leaf));
  }
};

} // namespace

// The signed-in gateway lives as long as the class, while each test builds its own SwitchRig, so
// the connector's state and the picked models start fresh but the gateway's do not. A test usually
// readies the rig, scripts an answer, runs one drive to its end and then compares three records:
// the toasts, the connector's log and the gateway's log.
class RelayAgentSwitchesTest : public QObject {
  Q_OBJECT
  test::SignedInService env_;
  // Declared after env_ so that it is destroyed first, while the sign-in it was bound to still
  // exists.
  GatewayRelayService service_;

  // The gateway's log of credentials asked for. The connector's endpoint has the same last part,
  // "relay-credential", but records the hand-over that follows, so the two counts differ when the
  // gateway refuses.
  Json credentialRequests(const char* agentId = "ag_demo_claude") const {
    return env_.requests(QStringLiteral("/gateway/agents/%1/relay-credential").arg(agentId));
  }
  // Returns the text only, without the error flag. With no toast it gives an empty string, so a
  // comparison fails cleanly instead of reading index -1.
  QString lastToast(const test::ToastCapture& toasts) const {
    return toasts.size() ? toasts[toasts.size() - 1][0].toString() : QString();
  }

private Q_SLOTS:
  // QtTest runs this before the first _data function. That order is needed because those functions
  // already build their expected texts from the installed translations.
  void initTestCase() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    QVERIFY(env_.ready());
    service_.bindAuth(env_.binder());
  }
  // Runs before each data row as well as each plain test. The gateway's log is shared, so without
  // it a check for exactly one credential request would also count the rows before.
  void init() { env_.clearRequests(); }

  // From 3.16.0 on the connector's toggle goes first (the stand-in then needs a key, so the
  // credential follows once); older, unknown and pre-release versions go to the gateway at once.
  void enablingFollowsTheConnectorsVersion_data() {
    QTest::addColumn<Json>("version");
    QTest::addColumn<bool>("toggleFirst");
    QTest::newRow("3.15.2") << Json("3.15.2") << false;
    // A null version is handled like an old one: the state goes straight to the gateway and does
    // not try the toggle.
    QTest::newRow("no version") << Json() << false;
    QTest::newRow("3.16.0") << Json("3.16.0") << true;
    QTest::newRow("3.17.0") << Json("3.17.0") << true;
    // A pre-release sorts below its release, so 3.16.0-rc.1 still counts as earlier than 3.16.0
    // although its three numbers are equal.
    QTest::newRow("3.16.0-rc.1") << Json("3.16.0-rc.1") << false;
  }
  void enablingFollowsTheConnectorsVersion() {
    QFETCH(Json, version);
    QFETCH(bool, toggleFirst);
    test::ToastCapture toasts;
    SwitchRig rig(&service_, version);
    // The health check has to come first. Until it has answered, the connector's version is
    // unknown, and the 3.16.0 row could then take the path of the "no version" row.
    QVERIFY(rig.ready());
    // finish wraps the task's own answer in an optional, so comparing with std::optional(true)
    // fails both when the answer is false and when none comes.
    QCOMPARE(test::finish(rig.state->enableRelay(claudeAgent(), kClaude)), std::optional(true));
    // For 3.16.0 the way is toggle, credential from the gateway, hand-over to the connector, which
    // leaves one request in each log. For 3.15.2 the toggle is missing and the other two are the
    // same.
    QCOMPARE(rig.sent(kClaude, "enabled").size(), size_t(toggleFirst ? 1 : 0));
    const Json credential = rig.sent(kClaude, "relay-credential");
    QCOMPARE(credential.size(), size_t(1));
    QCOMPARE(credentialRequests().size(), size_t(1));
    // A client that chooses its own model: no picker and no model anywhere.
    QVERIFY(rig.pickerTitles.isEmpty());
    QVERIFY(!credential[0]["body"].contains("model"));
    // The gateway still gets a JSON object as body, only an empty one.
    QCOMPARE(credentialRequests()[0]["body"], Json::object());
    QCOMPARE(credential[0]["body"]["agent_id"], Json("ag_demo_claude"));
    QCOMPARE(toasts.size(), 1);
    // A captured toast is its text followed by its error flag, so false here means it was shown as
    // a success.
    QCOMPARE(toasts[0], (QVariantList{withName(u"gateway_relay_enabled"), false}));
    QVERIFY(test::finish(rig.state->refreshRelayAgents()));
    QVERIFY(rig.state->relayOn(claudeAgent()));
  }

  // Each answer of the toggle (connector 3.16.2) and of the credential hand-over (3.15.2), with
  // and without the reissue flag of a model change: one toast, and whether the relay is on.
  void enableAnswersReachTheUser_data() {
    // The version selects the way and leaf names the request on it that gets the scripted answer:
    // 3.16.2 rows script the toggle, 3.15.2 rows the hand-over, which is reached only after the
    // gateway has issued a credential.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<Json>("answer"); // the stand-in's scripted reply; "kill": no connector
    QTest::addColumn<bool>("reissue");
    QTest::addColumn<QString>("toast");
    // Also decides the toast's error flag, which the test expects to be the opposite. A busy
    // answer counts as on, so its toast is not an error.
    QTest::addColumn<bool>("on");
    // The success texts are the same with and without reissue, so they are built once, outside the
    // loop.
    const QString enabled = withName(u"gateway_relay_enabled");
    const QString busy = withName(u"gateway_relay_enabled_busy");
    const Json kill("kill");
    // The 14 answers run twice, giving 28 rows. A 409 appears with two meanings: without a code it
    // asks for a key, and the drive goes on to the credential and ends on; with
    // RELAY_TOGGLE_CANCELLED it ends there, off. So the code has to be looked at before the bare
    // status.
    for (const bool reissue : {false, true}) {
      // Returns a pointer because a lambda with a deduced return type would return the row by
      // value, and QTestData cannot be copied. Rows need distinct names, hence the ", reissue"
      // ending on the second pass.
      const auto row = [reissue](const char* label) {
        return &QTest::addRow("%s%s", label, reissue ? ", reissue" : "");
      };
      // Hides the tr that the class inherits from QObject, which takes a plain char string and
      // does not look into these translations.
      const auto tr = [](QStringView key) { return i18n::tr(key); };
      // A 500 with reissue reads as gateway_relay_reissue_failed_detail with the reason "HTTP
      // 500", without it as the enable text. Not each failure follows this: a credential timeout
      // is wrapped only on reissue, and RELAY_CREDENTIAL_FAILED keeps the enable text on both
      // passes, with the connector's own error as reason.
      const auto failText = [reissue](const QString& reason) {
        return withReason(reissue ? u"gateway_relay_reissue_failed_detail"
                                  : u"gateway_relay_enable_failed_detail",
                          reason);
      };
      *row("toggle ok") << "3.16.2"
                        << "enabled" << Json{{"status", 200}, {"body", {{"ok", true}}}} << reissue
                        << enabled << true;
      *row("toggle busy") << "3.16.2"
                          << "enabled" << Json{{"status", 200}, {"body", {{"busy", true}}}}
                          << reissue << busy << true;
      *row("toggle needs a key") << "3.16.2"
                                 << "enabled" << Json{{"status", 409}} << reissue << enabled
                                 << true;
      *row("toggle offline") << "3.16.2"
                             << "enabled" << kill << reissue
                             << tr(reissue ? u"gateway_relay_reissue_offline"
                                           : u"gateway_relay_connector_offline")
                             << false;
      *row("toggle ws offline") << "3.16.2"
                                << "enabled"
                                << Json{{"status", 503}, {"body", {{"code", "RELAY_WS_OFFLINE"}}}}
                                << reissue << tr(u"gateway_relay_ws_offline") << false;
      *row("toggle credential timeout")
          << "3.16.2"
          << "enabled" << Json{{"status", 504}, {"body", {{"code", "RELAY_CREDENTIAL_TIMEOUT"}}}}
          << reissue
          << (reissue ? failText(tr(u"gateway_relay_credential_timeout"))
                      : tr(u"gateway_relay_credential_timeout"))
          << false;
      *row("toggle cancelled") << "3.16.2"
                               << "enabled"
                               << Json{{"status", 409},
                                       {"body", {{"code", "RELAY_TOGGLE_CANCELLED"}}}}
                               << reissue << tr(u"gateway_relay_toggle_cancelled") << false;
      *row("toggle unsupported") << "3.16.2"
                                 << "enabled"
                                 << Json{{"status", 400}, {"body", {{"code", "RELAY_UNSUPPORTED"}}}}
                                 << reissue << tr(u"gateway_relay_server_unsupported") << false;
      *row("toggle credential failed")
          << "3.16.2"
          << "enabled"
          << Json{{"status", 502},
                  {"body", {{"code", "RELAY_CREDENTIAL_FAILED"}, {"error", "wallet is empty"}}}}
          << reissue
          << withReason(u"gateway_relay_enable_failed_detail", QStringLiteral("wallet is empty"))
          << false;
      *row("toggle failed") << "3.16.2"
                            << "enabled" << Json{{"status", 500}} << reissue
                            << failText(QStringLiteral("HTTP 500")) << false;

      *row("credential ok") << "3.15.2"
                            << "relay-credential" << Json{{"status", 200}, {"body", {{"ok", true}}}}
                            << reissue << enabled << true;
      *row("credential busy") << "3.15.2"
                              << "relay-credential"
                              << Json{{"status", 200}, {"body", {{"busy", true}}}} << reissue
                              << busy << true;
      *row("credential offline") << "3.15.2"
                                 << "relay-credential" << kill << reissue
                                 << tr(reissue ? u"gateway_relay_reissue_offline"
                                               : u"gateway_relay_connector_offline")
                                 << false;
      *row("credential refused") << "3.15.2"
                                 << "relay-credential" << Json{{"status", 500}} << reissue
                                 << tr(reissue ? u"gateway_relay_reissue_apply_failed"
                                               : u"gateway_relay_enable_apply_failed")
                                 << false;
    }
  }
  void enableAnswersReachTheUser() {
    QFETCH(QString, version);
    QFETCH(QString, leaf);
    QFETCH(Json, answer);
    QFETCH(bool, reissue);
    QFETCH(QString, toast);
    QFETCH(bool, on);
    test::ToastCapture toasts;
    // The JSON type does not take a QString, so the version goes in as a std::string.
    SwitchRig rig(&service_, version.toStdString());
    QVERIFY(rig.ready());
    // Killed only after ready(), because the version has to be learned while the connector still
    // answers. Otherwise the offline rows would test an unknown version instead of 3.16.2 and
    // 3.15.2.
    if (answer == Json("kill"))
      rig.standIn.kill();
    else
      QVERIFY(
          rig.standIn.script(QStringLiteral("/api/proxy/agents/%1/%2").arg(kClaude, leaf), answer));
    // The id in the agent addresses the gateway and kClaude the connector, so both are passed. The
    // third argument changes only which failure texts are used.
    QCOMPARE(test::finish(rig.state->enableRelay(claudeAgent(), kClaude, reissue)),
             std::optional(on));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, !on}));
  }

  // Switching off always goes through the toggle, an older connector's too.
  void disableAnswersReachTheUser_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("off");
    QTest::newRow("ok") << Json{{"status", 200}, {"body", {{"ok", true}}}}
                        << withName(u"gateway_relay_disabled_own_account") << true;
    QTest::newRow("busy") << Json{{"status", 200}, {"body", {{"busy", true}}}}
                          << withName(u"gateway_relay_disabled_busy") << true;
    QTest::newRow("offline") << Json("kill") << i18n::tr(u"gateway_relay_connector_offline")
                             << false;
    // The code makes no difference here: this reads like the plain 500 below. When enabling, the
    // same RELAY_WS_OFFLINE answer has a text of its own.
    QTest::newRow("ws offline") << Json{{"status", 503}, {"body", {{"code", "RELAY_WS_OFFLINE"}}}}
                                << i18n::tr(u"gateway_relay_disable_failed") << false;
    QTest::newRow("failed") << Json{{"status", 500}} << i18n::tr(u"gateway_relay_disable_failed")
                            << false;
  }
  void disableAnswersReachTheUser() {
    QFETCH(Json, answer);
    QFETCH(QString, toast);
    QFETCH(bool, off);
    test::ToastCapture toasts;
    // With this version enabling would skip the toggle, so a request on "enabled" shows that
    // switching off does not look at the version.
    SwitchRig rig(&service_, "3.15.2");
    QVERIFY(rig.ready());
    if (answer == Json("kill"))
      rig.standIn.kill();
    else
      QVERIFY(
          rig.standIn.script(QStringLiteral("/api/proxy/agents/%1/enabled").arg(kClaude), answer));
    QCOMPARE(test::finish(rig.state->disableRelay(claudeAgent(), kClaude)), std::optional(off));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, !off}));
    if (answer != Json("kill")) {
      const Json sent = rig.sent(kClaude, "enabled");
      QCOMPARE(sent.size(), size_t(1));
      // Compared as a whole, so an added model or credential field would fail the test too.
      QCOMPARE(sent[0]["body"], (Json{{"enabled", false}}));
    }
    // Checked for the offline row as well: switching off does not ask the gateway for a
    // credential, whatever becomes of the toggle.
    QCOMPARE(credentialRequests().size(), size_t(0));
  }

  // The gateway's refusal names its reason when it gave one; nothing reaches the connector.
  void credentialRefusalsGiveTheirReason_data() {
    // A script for the gateway's next reply: an error code with its msg, a raw body, or an HTTP
    // status with a body that is not JSON.
    QTest::addColumn<Json>("failure");
    QTest::addColumn<bool>("reissue");
    QTest::addColumn<QString>("toast");
    const QString noCredential = i18n::tr(u"gateway_relay_no_credential");
    QTest::newRow("with msg") << Json{{"code", 40001}, {"msg", "wallet is empty"}} << false
                              << withReason(u"gateway_relay_enable_failed_detail",
                                            QStringLiteral("wallet is empty"));
    // Written as a raw body so that the reply has no msg field at all. The general "no credential"
    // text then takes the place of the reason.
    QTest::newRow("without msg") << Json{{"body", "{\"code\":40001}"}} << false
                                 << withReason(u"gateway_relay_enable_failed_detail", noCredential);
    QTest::newRow("reissue, with msg")
        << Json{{"code", 40001}, {"msg", "wallet is empty"}} << true
        << withReason(u"gateway_relay_reissue_failed_detail", QStringLiteral("wallet is empty"));
    // The body "bad gateway" is not shown to the user. A reply that is not the gateway's own JSON
    // counts as one without a reason.
    QTest::newRow("server error") << Json{{"status", 502}, {"body", "bad gateway"}} << true
                                  << withReason(u"gateway_relay_reissue_failed_detail",
                                                noCredential);
  }
  void credentialRefusalsGiveTheirReason() {
    QFETCH(Json, failure);
    QFETCH(bool, reissue);
    QFETCH(QString, toast);
    test::ToastCapture toasts;
    SwitchRig rig(&service_, "3.15.2");
    QVERIFY(rig.ready());
    // Applies to the next request on this path, so it has to be set before enabling. With 3.15.2
    // the gateway is asked first, and its refusal ends the drive.
    QVERIFY(env_.service.failNext(QStringLiteral("/gateway/agents/ag_demo_claude/relay-credential"),
                                  failure));
    QCOMPARE(test::finish(rig.state->enableRelay(claudeAgent(), kClaude, reissue)),
             std::optional(false));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QCOMPARE(rig.sent(kClaude, "relay-credential").size(), size_t(0));
  }

  // A client that cannot choose a model gets one: the picked one, its relay model, the default.
  void clientsThatNeedAModelAreGivenOne() {
    test::ToastCapture toasts;
    SwitchRig rig(&service_, "3.15.2");
    QVERIFY(rig.ready());
    // No relay model here and no settings loaded yet, so neither fallback exists and the state has
    // to ask.
    const GatewayAgent qwen = qwenAgent();
    const QString pickTitle =
        i18n::tr(u"gateway_relay_pick_agent_model", {{QStringLiteral("name"), qwen.agentName}});

    // Nothing known and the picker dismissed: nothing is sent.
    QCOMPARE(test::finish(rig.state->enableRelay(qwen, kQwen)), std::optional(false));
    // The title uses the gateway's name for the agent, "Qwen elsewhere", and not the connector's
    // demo-qwen.
    QCOMPARE(rig.pickerTitles, QStringList{pickTitle});
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"gateway_relay_need_model"), true}));
    QCOMPARE(credentialRequests("ag_cloud_qwen").size(), size_t(0));
    QVERIFY(rig.standIn.requests(QStringLiteral("/api/proxy/agents/demo-qwen/relay-credential"))
                .empty());
    // A blank choice counts as none.
    rig.pickAnswer = QStringLiteral("  ");
    QCOMPARE(test::finish(rig.state->enableRelay(qwen, kQwen)), std::optional(false));
    // Two blanks are not kept as a pick. If they were, the next attempt would take them for a
    // model and send them.
    QVERIFY(rig.state->pickedModels().isEmpty());

    // Picked: sent to the gateway and the connector, and forgotten once on.
    rig.pickAnswer = QStringLiteral("gpt-5");
    QCOMPARE(test::finish(rig.state->enableRelay(qwen, kQwen)), std::optional(true));
    // Index 0 is the first request for this agent, because the two refused attempts before it sent
    // none.
    QCOMPARE(credentialRequests("ag_cloud_qwen")[0]["body"], (Json{{"model", "gpt-5"}}));
    QCOMPARE(rig.sent(kQwen, "relay-credential")[0]["body"]["model"], Json("gpt-5"));
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_enabled_with_model",
                                         {{QStringLiteral("name"), qwen.agentName},
                                          {QStringLiteral("model"), "gpt-5"}}));
    QVERIFY(rig.state->pickedModels().isEmpty());

    // The agent's relay model, then the settings' default, without asking.
    rig.pickerTitles.clear();
    // The value tells its source: deepseek-chat is neither the gpt-5 picked above nor the
    // settings' default, claude-sonnet-4-5.
    QCOMPARE(rig.state->currentModelFor(qwenAgent("deepseek-chat")),
             QStringLiteral("deepseek-chat"));
    // The default model is part of the relay settings, which come with the full load, so it can
    // serve as a fallback only from here on.
    QVERIFY(test::finish(rig.state->loadAll()));
    QCOMPARE(rig.state->currentModelFor(qwen), QStringLiteral("claude-sonnet-4-5"));
    QCOMPARE(test::finish(rig.state->enableRelay(qwen, kQwen)), std::optional(true));
    // Index 1 is this rig's second hand-over for the agent; the first carried gpt-5.
    QCOMPARE(rig.sent(kQwen, "relay-credential")[1]["body"]["model"], Json("claude-sonnet-4-5"));
    QVERIFY(rig.pickerTitles.isEmpty());
  }

  // The model line: with the relay off it only records the choice; with it on it issues the relay
  // again and a failure puts the earlier choice back.
  void changingTheModel_data() {
    QTest::addColumn<bool>("earlierChoice");
    QTest::addColumn<bool>("fails");
    QTest::newRow("fails, back to the earlier choice") << true << true;
    QTest::newRow("fails, no earlier choice") << false << true;
    QTest::newRow("succeeds") << true << false;
  }
  void changingTheModel() {
    QFETCH(bool, earlierChoice);
    QFETCH(bool, fails);
    test::ToastCapture toasts;
    SwitchRig rig(&service_);
    QVERIFY(rig.ready());
    // The relay model is what shows whenever no pick is stored, so it marks the case where a
    // failed change has to remove the pick.
    const GatewayAgent qwen = qwenAgent(QStringLiteral("deepseek-chat"));
    if (earlierChoice) {
      rig.pickAnswer = QStringLiteral("gpt-5");
      // The last argument says whether the relay is on. With false the pick is only stored, and
      // the checks below find no request and no toast.
      QVERIFY(test::finish(rig.state->changeAgentModel(qwen, kQwen, false)));
      QCOMPARE(rig.state->currentModelFor(qwen), QStringLiteral("gpt-5"));
      // The same model again changes nothing.
      QVERIFY(test::finish(rig.state->changeAgentModel(qwen, kQwen, false)));
      // Choosing gpt-5 a second time still opens the picker; it is the choice afterwards that has
      // no effect.
      QCOMPARE(rig.pickerTitles.size(), 2);
    }
    QVERIFY(rig.sent(kQwen, "enabled").empty());
    QVERIFY(rig.sent(kQwen, "relay-credential").empty());
    QCOMPARE(toasts.size(), 0);

    // Differs from both gpt-5 and deepseek-chat, so the model shown at the end tells whether the
    // change was kept or undone.
    rig.pickAnswer = QStringLiteral("claude-haiku-4-5");
    if (fails)
      QVERIFY(rig.standIn.script(QStringLiteral("/api/proxy/agents/%1/enabled").arg(kQwen),
                                 Json{{"status", 503}, {"body", {{"code", "RELAY_WS_OFFLINE"}}}}));
    else
      QVERIFY(rig.standIn.script(QStringLiteral("/api/proxy/agents/%1/enabled").arg(kQwen),
                                 Json{{"status", 200}, {"body", {{"ok", true}}}}));
    // The task runs at once up to its first wait, so the agent is already busy on the next line,
    // before anything has waited for it. That closes the gap in which a second click could start
    // another drive.
    core::Task<void> changing = rig.state->changeAgentModel(qwen, kQwen, true);
    QVERIFY(rig.state->isBusy(qwen));
    QVERIFY(test::finish(changing));
    QVERIFY(!rig.state->isBusy(qwen));
    // From 3.16.0 on the new model travels in the toggle's own body, so changing it needs no
    // separate request.
    QCOMPARE(rig.sent(kQwen, "enabled")[0]["body"],
             (Json{{"enabled", true}, {"model", "claude-haiku-4-5"}}));
    QCOMPARE(toasts.size(), 1);
    if (fails) {
      QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"gateway_relay_ws_offline"), true}));
      // With an earlier choice the pick goes gpt-5, claude-haiku-4-5 and back to gpt-5. Without
      // one the entry is removed, not left blank, and the agent's relay model deepseek-chat shows
      // again.
      QCOMPARE(rig.state->currentModelFor(qwen),
               earlierChoice ? QStringLiteral("gpt-5") : QStringLiteral("deepseek-chat"));
      QCOMPARE(rig.state->pickedModels().contains(qwen.agentId), earlierChoice);
    } else {
      QCOMPARE(toasts[0][1], QVariant(false));
      // A successful change drops the pick, as enabling does, so a stale choice cannot hide the
      // model later loads report.
      QVERIFY(rig.state->pickedModels().isEmpty());
    }
    // The page reloaded either way.
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet")).size(), size_t(1));
  }

  // The switch drives an agent once at a time, by its id; a success reloads the page.
  void oneDriveAtATimePerAgent() {
    test::ToastCapture toasts;
    SwitchRig rig(&service_);
    QVERIFY(rig.ready());
    // toggleAgentRelay is given no connector name and finds it by the agent's id among the loaded
    // local agents. Without this load each drive would end as "not local".
    QVERIFY(test::finish(rig.state->loadAll()));
    QCOMPARE(rig.state->gatewayAgents().size(), 2);
    QVERIFY(!rig.state->connectorOffline());
    QVERIFY(!rig.state->relayOn(claudeAgent()));
    // Drops the requests of the load above, so the wallet count further down covers only the
    // reloads the switches cause.
    env_.clearRequests();

    // Two agents of the same name do not block each other.
    GatewayAgent twin = qwenAgent(QStringLiteral("deepseek-chat"));
    // Only the name is shared; the id stays ag_cloud_qwen. The twin's relay model is set so that
    // its drive needs no picker, which would be dismissed in this rig.
    twin.agentName = claudeAgent().agentName;
    QSignalSpy changes(rig.state.get(), &RelayGatewayPageState::agentsChanged);
    core::Task<void> first = rig.state->toggleAgentRelay(claudeAgent(), true);
    // Called before the event loop has run, so the first drive is still going. This one ends at
    // once, without a request or a toast.
    core::Task<void> again = rig.state->toggleAgentRelay(claudeAgent(), true);
    core::Task<void> other = rig.state->toggleAgentRelay(twin, true);
    // The set holds ids. Keyed by name, the two agents would be one entry and the twin's switch
    // would be ignored.
    QCOMPARE(rig.state->busyAgents(), (QSet<QString>{"ag_demo_claude", "ag_cloud_qwen"}));
    QVERIFY(again.isFinished());
    QVERIFY(test::finish(first));
    QVERIFY(test::finish(other));
    QVERIFY(rig.state->busyAgents().isEmpty());
    QCOMPARE(rig.sent(kClaude, "enabled").size(), size_t(1));
    QCOMPARE(rig.sent(kQwen, "enabled").size(), size_t(1));
    // Three calls but two toasts, because the repeated one is dropped silently.
    QCOMPARE(toasts.size(), 2);
    // Reloaded: the connector now lists both on the relay.
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet")).size(), size_t(2));
    QVERIFY(rig.state->relayOn(claudeAgent()));
    QVERIFY(rig.state->relayOn(twin));
    // A lower bound only, since the two drives and their reloads overlap in an order the test does
    // not fix.
    QVERIFY(changes.size() >= 4);

    // A failed switch is not reloaded.
    env_.clearRequests();
    QVERIFY(rig.standIn.script(QStringLiteral("/api/proxy/agents/%1/enabled").arg(kClaude),
                               Json{{"status", 500}}));
    QVERIFY(test::finish(rig.state->toggleAgentRelay(claudeAgent(), false)));
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_disable_failed"));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet")).size(), size_t(0));
    // The switch is not flipped ahead of the answer: after the failure the agent still shows as
    // on, without a reload to correct it.
    QVERIFY(rig.state->relayOn(claudeAgent()));

    // An agent the connector does not run (a stale row).
    GatewayAgent stranger = claudeAgent();
    // The name is still the known one, so only a lookup by id can tell that this agent is not
    // local.
    stranger.agentId = QStringLiteral("ag_elsewhere");
    // Counts the requests on all of the connector's paths, so the equal number afterwards shows
    // that the stale row reached none of them.
    const auto before = rig.standIn.requests().size();
    QVERIFY(test::finish(rig.state->toggleAgentRelay(stranger, true)));
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_agent_not_local"));
    QCOMPARE(rig.standIn.requests().size(), before);
    QVERIFY(rig.state->busyAgents().isEmpty());
  }

  // One refresh at a time; without the connector every supported agent is listed, offline.
  void refreshShowsTheConnectorsState() {
    SwitchRig rig(&service_);
    QVERIFY(rig.ready());
    // relay_agents holds connector names, not ids, so the state has to go from the gateway's id to
    // the local name before it can tell whether an agent is on the relay.
    QVERIFY(rig.standIn.setState(Json{{"agents", Json::array({localAgents()[1]})},
                                      {"relay_agents", Json::array({"demo-qwen"})}}));
    core::Task<void> refreshing = rig.state->refreshRelayAgents();
    QVERIFY(rig.state->refreshingAgents());
    // Ends while the first refresh is still running and sends nothing itself, which the single
    // request to the gateway's list below confirms.
    QVERIFY(test::finish(rig.state->refreshRelayAgents()));
    QVERIFY(test::finish(refreshing));
    QVERIFY(!rig.state->refreshingAgents());
    QCOMPARE(env_.requests(QStringLiteral("/gateway/agents")).size(), size_t(1));
    // Only the supported agents the connector runs.
    QCOMPARE(rig.state->gatewayAgents().size(), 1);
    QCOMPARE(rig.state->gatewayAgents()[0].agentId, qwenAgent().agentId);
    QCOMPARE(rig.state->localNameFor(qwenAgent()), std::optional(kQwen));
    QVERIFY(!rig.state->localNameFor(claudeAgent()));
    QVERIFY(rig.state->relayOn(qwenAgent()));
    QVERIFY(!rig.state->connectorOffline());

    rig.standIn.kill();
    QVERIFY(test::finish(rig.state->refreshRelayAgents()));
    // Losing the connector also discards the names fetched before. Had they been kept, relayOn and
    // localNameFor would go on answering from a connector that is gone.
    QVERIFY(rig.state->connectorOffline());
    QVERIFY(!rig.state->relayOn(qwenAgent()));
    QVERIFY(!rig.state->localNameFor(qwenAgent()));
    QCOMPARE(rig.state->gatewayAgents().size(), 2); // the gateway's supported agents, unfiltered
  }

  // A page closed while its request runs: the request ends and its toast shows; nothing else.
  void closedPageStillShowsTheToast() {
    test::ToastCapture toasts;
    SwitchRig rig(&service_);
    QVERIFY(rig.ready());
    // The 200 ms delay keeps the request open while the page is destroyed. An immediate answer
    // could arrive first and test nothing.
    QVERIFY(rig.standIn.script(
        QStringLiteral("/api/proxy/agents/%1/enabled").arg(kClaude),
        Json{{"status", 503}, {"body", {{"code", "RELAY_WS_OFFLINE"}}}, {"delay_ms", 200}}));
    // Gives the agent its local name. Without it the toggle would end with the "not local" toast
    // before any request was sent.
    QVERIFY(test::finish(rig.state->refreshRelayAgents()));
    core::Task<void> toggling = rig.state->toggleAgentRelay(claudeAgent(), true);
    // Destroys the page state in the middle of the request, while the connector and the relay
    // service live on. What the drive needs for its toast therefore must not be read from the
    // state after the wait.
    rig.state.reset();
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"gateway_relay_ws_offline"), true}));
    // The drive ends in an orderly way and is not left suspended, so code waiting for it would go
    // on.
    QVERIFY(toggling.isFinished());
  }
};

YORB_TEST(RelayAgentSwitchesTest)

#include "RelayAgentSwitchesTest.moc"
