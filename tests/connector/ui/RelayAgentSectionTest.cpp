// The local agents' relay switches on the relay gateway page, pressed as a user does against the
// local service and the stand-in connector: a "claude" agent switched on without a model and off
// again, a "qwen" agent that asks for a model first, a refused switch that stays where it was, a
// model change while on, the refresh, the connector going away; and the gallery.
#include "ConnectorStandIn.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayPageState.h"
#include "connector/ui/RelayAgentSection.h"
#include "connector/ui/RelayGatewayDialogs.h"
#include "connector/ui/RelayGatewayPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

// The connector's side of the two agents. Their agentId values are the same ones withoutAnyModel()
// scripts for the gateway, so a change here has to be made there too. The name is what the request
// paths carry ("/api/proxy/agents/demo-claude/enabled"), while the page shows the gateway's name
// for the agent. Tests take row 0 as the claude agent and row 1 as the qwen one.
Json localAgents() {
  return Json::array({Json{{"name", "demo-claude"}, {"agentId", "ag_demo_claude"}},
                      Json{{"name", "demo-qwen"}, {"agentId", "ag_cloud_qwen"}}});
}

// The page on a connector that runs the two agents, in a window of its own.
struct SectionWindow {
  // Declared first so that its ports exist when the constructor body builds the endpoints, and so
  // that it is destroyed after the connector and the window that use it.
  ConnectorStandIn standIn{Json{{"agents", localAgents()}}};
  std::unique_ptr<ConnectorController> connector;
  QWidget window;
  RelayGatewayPage* page = nullptr;

  // Adding the page to the layout makes it a child of the window. The test never asks for a first
  // load; it only waits for loaded(), so replies meant for that load have to be scripted before
  // this constructor runs.
  SectionWindow(GatewayRelayService* service, QSize size = {1280, 800}) {
    ConnectorController::Setup setup;
    setup.endpoints = ConnectorEndpoints::onPorts(standIn.healthPort(), standIn.apiPort());
    connector = std::make_unique<ConnectorController>(std::move(setup));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    page = new RelayGatewayPage(service, connector.get());
    layout->addWidget(page);
    window.resize(size);
    window.show();
    core::OverlayHost::install(&window);
  }
  ~SectionWindow() { delete page; }

  bool ready() { return standIn.isRunning() && finish(connector->checkHealth()); }
  bool loaded() const { return !page->state().pageLoading(); }
  RelayAgentSection* section() const { return page->agentSection(); }
  // Looks the row up anew on each call, and the tests call it again after a switch instead of
  // relying on a pointer taken before the reload. An index past the end gives null; a negative one
  // is not allowed.
  RelayAgentRow* row(int i) const {
    const QList<RelayAgentRow*> rows = section()->rows();
    return i < rows.size() ? rows[i] : nullptr;
  }
  // Scrolls the settings tab as far as the widget, as the user's wheel would.
  void reveal(QWidget* widget) const {
    // The widget has to sit inside this scroll area, or ensureWidgetVisible() does nothing. It
    // leaves 24 pixels above or below, and the events are processed here so that the new position
    // holds before a test aims the pointer.
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("relaySettingsTab"));
    scroll->ensureWidgetVisible(widget, 0, 24);
    QCoreApplication::processEvents();
  }
  // Gives an empty list both when no picker is open and when an open one has no options yet. Tests
  // therefore poll the size until it is 6, and read an empty list as "no picker was shown".
  QList<RelayModelOption*> pickerOptions() const {
    auto* picker = window.findChild<QWidget*>(QStringLiteral("relayModelPicker"));
    return picker ? picker->findChildren<RelayModelOption*>() : QList<RelayModelOption*>{};
  }
};

} // namespace

class RelayAgentSectionTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Bound to env_'s binder in init(), hence declared after env_ and released before it.
  std::unique_ptr<GatewayRelayService> service_;

  // An empty string when no toast was shown, so a comparison fails with a readable message instead
  // of indexing an empty list.
  QString lastToast(const ToastCapture& toasts) const {
    return toasts.size() ? toasts[toasts.size() - 1][0].toString() : QString();
  }
  // The gateway lists the qwen agent without a relay model and has no default model.
  void withoutAnyModel() {
    // A normal reply with code 0 in spite of the name failNext(). Neither item has a model field,
    // which is why the qwen row's line starts as "unset". The count of 20 leaves room for the
    // reloads that follow each switch.
    QVERIFY(env_->service.failNext(
        QStringLiteral("/gateway/agents"),
        Json{{"count", 20},
             {"body", Json{{"code", 0},
                           {"data",
                            {{"items", Json::array({Json{{"agent_id", "ag_demo_claude"},
                                                         {"agent_name", "Claude on this computer"},
                                                         {"client_type", "claude"},
                                                         {"supported", true}},
                                                    Json{{"agent_id", "ag_cloud_qwen"},
                                                         {"agent_name", "Qwen elsewhere"},
                                                         {"client_type", "qwen"},
                                                         {"supported", true}}})}}}}
                          .dump()}}));
    // With an empty default and an empty map there is nothing for the qwen agent to fall back on,
    // so switching it on has to go through the picker. The script names GET because it is aimed at
    // reading the settings.
    QVERIFY(env_->service.failNext(
        QStringLiteral("/gateway/relay-settings"),
        Json{{"count", 20},
             {"method", "GET"},
             {"body",
              Json{{"code", 0}, {"data", {{"default_model", ""}, {"model_map", Json::object()}}}}
                  .dump()}}));
  }

private Q_SLOTS:
  // Qt Test runs this before each test function, so scripted replies and recorded requests do not
  // carry over. The look is reset here as well because a gallery() that fails part way returns
  // before its own reset.
  void init() {
    applyScreenLook({});
    env_ = std::make_unique<SignedInService>();
    QVERIFY(env_->ready());
    service_ = std::make_unique<GatewayRelayService>();
    service_->bindAuth(env_->binder());
  }
  void cleanup() {
    service_.reset();
    env_.reset();
  }

  void switchesAgentsOntoTheRelayAndBack() {
    ToastCapture toasts;
    // Has to come before the window, whose page loads these replies without being asked.
    withoutAnyModel();
    SectionWindow w(service_.get());
    QVERIFY(w.ready());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QTRY_COMPARE(w.section()->rows().size(), 2);
    RelayAgentRow* claude = w.row(0);
    RelayAgentRow* qwen = w.row(1);
    // The gateway's agent name followed by the client type in brackets, not the connector's
    // "demo-claude".
    QCOMPARE(claude->title(), QStringLiteral("Claude on this computer (claude)"));
    QCOMPARE(claude->statusText(), i18n::tr(u"gateway_relay_agent_off"));
    // Only the agent that needs a model has a model line; for "claude" modelLine() is null, so
    // callers check it before use.
    QVERIFY(!claude->modelLine());
    QVERIFY(qwen->modelLine());
    QCOMPARE(qwen->modelLine()->text(), i18n::tr(u"gateway_relay_model_unset"));

    // "claude": on without a model and without the picker.
    w.reveal(claude);
    QTRY_VERIFY(pointerReaches(claude->control()));
    QVERIFY(clickAsUser(claude->control()));
    QVERIFY(!claude->control()->isChecked()); // moves only once the connector says so
    QTRY_COMPARE_WITH_TIMEOUT(w.row(0)->statusText(), i18n::tr(u"gateway_relay_agent_on"), 5000);
    claude = w.row(0);
    QVERIFY(claude->control()->isChecked());
    QVERIFY(w.pickerOptions().isEmpty());
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_enabled",
                                         {{QStringLiteral("name"), "Claude on this computer"}}));
    // The first credential request belongs to this switch. The key itself has to be absent, not
    // merely empty.
    QVERIFY(!w.standIn.requests(QStringLiteral("/api/proxy/agents/demo-claude/relay-credential"))
                 .front()["body"]
                 .contains("model"));

    // And off again: the reload kept the page where the user was.
    QTRY_VERIFY(pointerReaches(claude->control()));
    // There is no reveal() before this click: had the reload scrolled the tab back to the top, the
    // pointer check above could fail.
    QVERIFY(clickAsUser(claude->control()));
    QTRY_COMPARE_WITH_TIMEOUT(w.row(0)->statusText(), i18n::tr(u"gateway_relay_agent_off"), 5000);
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_disabled_own_account",
                                         {{QStringLiteral("name"), "Claude on this computer"}}));

    // A refused switch shows why and stays off.
    QVERIFY(w.standIn.script(QStringLiteral("/api/proxy/agents/demo-claude/enabled"),
                             Json{{"status", 503}, {"body", {{"code", "RELAY_WS_OFFLINE"}}}}));
    claude = w.row(0);
    w.reveal(claude);
    QVERIFY(clickAsUser(claude->control()));
    QTRY_COMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_ws_offline"));
    // The toast can appear before the switch is released, so the state is read only once the
    // control is enabled again.
    QTRY_VERIFY(w.row(0)->control()->isEnabled());
    QVERIFY(!w.row(0)->control()->isChecked());
    QCOMPARE(w.row(0)->statusText(), i18n::tr(u"gateway_relay_agent_off"));

    // "qwen": the picker first, then on with the chosen model.
    qwen = w.row(1);
    w.reveal(qwen);
    QVERIFY(clickAsUser(qwen->control()));
    QTRY_COMPARE(w.pickerOptions().size(), 6);
    // The switch is still in progress while the picker waits for an answer.
    QVERIFY(w.row(1)->showsProgress());
    // Taken by position; the name check that follows catches a change in the order of the models.
    RelayModelOption* gpt5 = w.pickerOptions()[3];
    QCOMPARE(gpt5->modelName(), QStringLiteral("gpt-5"));
    QTRY_VERIFY(pointerReaches(gpt5));
    QVERIFY(clickAsUser(gpt5));
    QTRY_COMPARE_WITH_TIMEOUT(w.row(1)->statusText(), i18n::tr(u"gateway_relay_agent_on"), 5000);
    QCOMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_enabled_with_model",
                                         {{QStringLiteral("name"), "Qwen elsewhere"},
                                          {QStringLiteral("model"), "gpt-5"}}));
    // The latest request, since it is the one made after the model was chosen.
    QCOMPARE(w.standIn.requests(QStringLiteral("/api/proxy/agents/demo-qwen/relay-credential"))
                 .back()["body"]["model"],
             Json("gpt-5"));

    // Its model line while on: the relay is issued again for the new model.
    qwen = w.row(1);
    w.reveal(qwen);
    QTRY_VERIFY(pointerReaches(qwen->modelLine()));
    QVERIFY(clickAsUser(qwen->modelLine()));
    QTRY_COMPARE(w.pickerOptions().size(), 6);
    RelayModelOption* haiku = w.pickerOptions()[2];
    QCOMPARE(haiku->modelName(), QStringLiteral("claude-haiku-4-5"));
    QTRY_VERIFY(pointerReaches(haiku));
    QVERIFY(clickAsUser(haiku));
    // Waits for the toast and not the status text: the row already reads "on" from the previous
    // step, so a check of the status would pass before anything had happened.
    QTRY_COMPARE(lastToast(toasts), i18n::tr(u"gateway_relay_enabled_with_model",
                                             {{QStringLiteral("name"), "Qwen elsewhere"},
                                              {QStringLiteral("model"), "claude-haiku-4-5"}}));
  }

  void modelLineWithTheRelayOffOnlyRecordsTheChoice() {
    ToastCapture toasts;
    withoutAnyModel();
    SectionWindow w(service_.get());
    QVERIFY(w.ready());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QTRY_COMPARE(w.section()->rows().size(), 2);
    RelayAgentRow* qwen = w.row(1);
    w.reveal(qwen);
    QTRY_VERIFY(pointerReaches(qwen->modelLine()));
    QVERIFY(clickAsUser(qwen->modelLine()));
    QTRY_COMPARE(w.pickerOptions().size(), 6);
    QVERIFY(clickAsUser(w.pickerOptions()[3]));
    // Waiting for the new text first gives the two checks below their meaning: the choice has gone
    // through by then, and still no "enabled" request was sent and no toast shown.
    QTRY_COMPARE(w.row(1)->modelLine()->text(),
                 i18n::tr(u"gateway_relay_model_selected", {{QStringLiteral("model"), "gpt-5"}}));
    QVERIFY(w.standIn.requests(QStringLiteral("/api/proxy/agents/demo-qwen/enabled")).empty());
    QCOMPARE(toasts.size(), 0);
  }

  void refreshAndAConnectorThatWentAway() {
    SectionWindow w(service_.get());
    QVERIFY(w.ready());
    QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
    QTRY_COMPARE(w.section()->rows().size(), 2);
    core::IconButton* refresh = w.section()->refreshButton();
    QCOMPARE(refresh->toolTip(), i18n::tr(u"gateway_relay_refresh_agents"));
    // Stopped only after the rows are on the page, so the refresh is what finds out that the
    // connector is gone.
    w.standIn.kill();
    w.reveal(refresh);
    QTRY_VERIFY(pointerReaches(refresh));
    // What the button showed at each change of the section, however fast the refresh ends.
    QList<bool> busy;
    // The button is the context object, so the connection ends with it. Sampling at each signal
    // records the sequence: the first change adds true, the second adds false. Polling isBusy()
    // could miss a short busy phase.
    connect(&w.page->state(), &RelayGatewayPageState::agentsChanged, refresh,
            [&busy, refresh] { busy << refresh->isBusy(); });
    QVERIFY(clickAsUser(refresh));
    QTRY_COMPARE_WITH_TIMEOUT(busy, (QList<bool>{true, false}), 5000);
    // An unreachable connector leaves the known rows in place; they are marked offline and
    // disabled, not removed.
    QCOMPARE(w.section()->rows().size(), 2);
    for (RelayAgentRow* row : w.section()->rows()) {
      QCOMPARE(row->statusText(), i18n::tr(u"gateway_relay_agent_offline"));
      QVERIFY(!row->control()->isEnabled());
      if (row->modelLine()) QVERIFY(!row->modelLine()->isEnabled());
    }
  }

  void noLocalAgentsShowsOneLine() {
    SectionWindow w(service_.get());
    QVERIFY(w.standIn.setState(Json{{"agents", Json::array()}}));
    QVERIFY(w.ready());
    // The page may have started loading before setState() emptied the agent list, so a full load
    // is run again and finished before the empty line is checked.
    QVERIFY(finish(w.page->state().loadAll()));
    QVERIFY(w.section()->emptyLine());
    QCOMPARE(w.section()->emptyLine()->text(), i18n::tr(u"gateway_relay_no_local_agents"));
    QVERIFY(w.section()->rows().isEmpty());
  }

  void gallery() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        SectionWindow w(service_.get(), size);
        QVERIFY(w.standIn.setState(Json{{"relay_agents", Json::array({"demo-claude"})}}));
        QVERIFY(w.ready());
        QTRY_VERIFY_WITH_TIMEOUT(w.loaded(), 5000);
        QVERIFY(finish(w.page->state().refreshRelayAgents()));
        QTRY_COMPARE(w.section()->rows().size(), 2);
        QCOMPARE(w.row(0)->statusText(), i18n::tr(u"gateway_relay_agent_on"));
        w.reveal(w.section());
        QVERIFY(
            !grabScreen(&w.window, "connector", screenName("relay-agents", look), size, look.dark)
                 .isEmpty());
        if (size.width() == 700) {
          // Offline, as after the connector stopped.
          w.standIn.kill();
          QVERIFY(finish(w.page->state().refreshRelayAgents()));
          w.reveal(w.section());
          QVERIFY(!grabScreen(&w.window, "connector", screenName("relay-agents-offline", look),
                              size, look.dark)
                       .isEmpty());
        }
      }
    }
    applyScreenLook({});
  }
};

// The class is defined in a .cpp file, so the moc output for its Q_OBJECT has to be included below
// it.
YORB_TEST(RelayAgentSectionTest)

#include "RelayAgentSectionTest.moc"
