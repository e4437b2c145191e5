// The relay gateway page's state against the local service: the full load, the settings' saves
// (sent only when something changes, shown only once confirmed), the list reloads of the inner
// tabs, the top-up submit and the opening of the payment page.
#include "ConnectorStandIn.h"
#include "ShippedTranslations.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "connector/relay/RelayGatewayFormat.h"
#include "connector/relay/RelayGatewayPageState.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

// The tests share one signed-in service, and what one of them saves stays stored for the next.
// There is no clearing between tests, so a test that counts requests clears the log itself, right
// before the step it measures. The page state is built anew in each test, mostly without a
// connector.
class RelayGatewayPageStateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    QVERIFY(env_.ready());
    service_.bindAuth(env_.binder());
  }

  void loadsEverythingAtOnce() {
    // A null connector is allowed and is treated as one that is offline.
    RelayGatewayPageState state(&service_, nullptr);
    // Loading is already true before the first request, so the page does not pass off its empty
    // lists as a result.
    QVERIFY(state.pageLoading());
    QCOMPARE(state.balanceText(), QStringLiteral("$0"));
    QSignalSpy loading(&state, &RelayGatewayPageState::loadingChanged);
    QVERIFY(test::finish(state.loadAll()));
    QVERIFY(!state.pageLoading());
    QCOMPARE(state.balanceText(), QStringLiteral("$12.345678"));
    QCOMPARE(state.gatewayModels().size(), 6);
    QVERIFY(state.relaySettings());
    QCOMPARE(state.ledger().size(), 3);
    QCOMPARE(state.topups().size(), 2);
    // Without the connector: the supported agents, unfiltered, and the connector offline.
    QCOMPARE(state.gatewayAgents().size(), 2);
    // Absent, not empty: an empty set would mean a connector that runs no agent on the relay,
    // while this means nobody could be asked.
    QVERIFY(!state.relayAgentNames());
    QVERIFY(!state.localAgentNames());
  }

  // With the connector: its agents by id, its relay names, and only the gateway's supported
  // agents that it runs.
  void loadsTheConnectorsAgentsToo() {
    // Three agents for three cases: demo-claude is known to both sides, demo-codex runs here but
    // is not among the gateway's supported agents, and the third has a supported id but no name.
    test::ConnectorStandIn standIn(
        Json{{"agents", Json::array({Json{{"name", "demo-claude"}, {"agentId", "ag_demo_claude"}},
                                     Json{{"name", "demo-codex"}, {"agentId", "ag_demo_codex"}},
                                     Json{{"name", ""}, {"agentId", "ag_cloud_qwen"}}})},
             {"relay_agents", Json::array({"demo-claude"})}});
    QVERIFY(standIn.isRunning());
    ConnectorController::Setup setup;
    setup.endpoints = ConnectorEndpoints::onPorts(standIn.healthPort(), standIn.apiPort());
    ConnectorController connector(std::move(setup));
    // Declared after the connector so that it is destroyed before it.
    RelayGatewayPageState state(&service_, &connector);
    QVERIFY(test::finish(state.loadAll()));
    QVERIFY(state.localAgentNames());
    // The nameless agent is left out, since the connector could not be addressed for it. That
    // leaves its id without a local name, and so only one of the gateway's two supported agents
    // remains below.
    QCOMPARE(*state.localAgentNames(), (QHash<QString, QString>{{"ag_demo_claude", "demo-claude"},
                                                                {"ag_demo_codex", "demo-codex"}}));
    QCOMPARE(state.relayAgentNames(), std::optional(QSet<QString>{"demo-claude"}));
    QCOMPARE(state.gatewayAgents().size(), 1);
    QCOMPARE(state.gatewayAgents()[0].agentId, QStringLiteral("ag_demo_claude"));
  }

  void failedLoadShowsTheEmptyStates() {
    RelayGatewayPageState state(&service_, nullptr);
    // Limited to GET so that only the load fails. The three failures do not stop loadAll, which
    // still ends and leaves each part in its empty state.
    for (const char* path : {"/gateway/wallet", "/gateway/models", "/gateway/relay-settings"})
      QVERIFY(env_.service.failNext(QString::fromLatin1(path),
                                    Json{{"method", "GET"}, {"status", 500}}));
    QVERIFY(test::finish(state.loadAll()));
    QCOMPARE(state.balanceText(), QStringLiteral("$0"));
    QVERIFY(state.gatewayModels().isEmpty());
    QVERIFY(!state.relaySettings());
    // Nothing to save onto: no request.
    env_.clearRequests();
    // The inner false is the save's own answer. Without loaded settings there is no model map to
    // send along, so it gives up before any request.
    QCOMPARE(test::finish(state.saveSettings(QStringLiteral("gpt-5"), std::nullopt)),
             std::optional<bool>(false));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/relay-settings")).size(), size_t(0));
  }

  void savesOnlyWhatChangedAndShowsWhatWasSaved() {
    RelayGatewayPageState state(&service_, nullptr);
    QVERIFY(test::finish(state.loadAll()));
    test::ToastCapture toasts;
    // Read from the service and not written out, because the settings are shared with the other
    // tests.
    const QString current = state.relaySettings()->defaultModel;

    env_.clearRequests();
    QVERIFY(test::finish(state.changeDefaultModelTo(current)));
    // No value stands for a choice that was not made, and it is as silent as choosing the current
    // model.
    QVERIFY(test::finish(state.changeDefaultModelTo(std::nullopt)));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/relay-settings")).size(), size_t(0));
    QCOMPARE(toasts.size(), 0);

    QVERIFY(test::finish(state.changeDefaultModelTo(QStringLiteral("gpt-5"))));
    QCOMPARE(state.relaySettings()->defaultModel, QStringLiteral("gpt-5"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"gateway_relay_saved"), false}));

    // An existing client name is replaced in place, a new one appended; the service has it so.
    const GatewayModelMap before = state.relaySettings()->modelMap;
    QVERIFY(test::finish(state.addMapping(before[0].first, QStringLiteral("claude-haiku-4-5"))));
    QVERIFY(
        test::finish(state.addMapping(QStringLiteral("claude-opus-4-8"), QStringLiteral("gpt-5"))));
    GatewayModelMap expected = before;
    expected[0].second = QStringLiteral("claude-haiku-4-5");
    // Rewrites the entry where it stands and adds none, so the expected map keeps the length and
    // order of the loaded one.
    for (auto& entry : expected)
      if (entry.first == u"claude-opus-4-8") entry.second = QStringLiteral("gpt-5");
    QCOMPARE(state.relaySettings()->modelMap, expected);
    QVERIFY(test::finish(state.deleteMapping(QStringLiteral("kimi-k2"))));
    expected = withoutMapping(expected, QStringLiteral("kimi-k2"));
    QCOMPARE(state.relaySettings()->modelMap, expected);
    // Asks the service directly and not the page state, so this proves that the saves were stored
    // and not just shown.
    const auto stored = test::finish(service_.getRelaySettings());
    // The outer optional is finish's, the inner one the service's, so both are checked before the
    // settings are read.
    QVERIFY(stored && *stored);
    QCOMPARE((*stored)->modelMap, expected);
    QCOMPARE((*stored)->defaultModel, QStringLiteral("gpt-5"));

    // A refused save keeps what is shown.
    QVERIFY(env_.service.failNext(QStringLiteral("/gateway/relay-settings"),
                                  Json{{"method", "PUT"}, {"code", 50001}}));
    // The task ends normally although the save is refused; the failure shows only in the toast.
    // The entry is still there because the page changes its copy after the service has confirmed.
    QVERIFY(test::finish(state.deleteMapping(expected[0].first)));
    QCOMPARE(state.relaySettings()->modelMap, expected);
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{i18n::tr(u"gateway_relay_save_failed"), true}));
  }

  void tabsReloadTheirOwnList() {
    RelayGatewayPageState state(&service_, nullptr);
    QVERIFY(test::finish(state.loadAll()));
    // Created after the load, so the counts below start at zero.
    QSignalSpy ledger(&state, &RelayGatewayPageState::ledgerChanged);
    QSignalSpy topups(&state, &RelayGatewayPageState::topupsChanged);
    env_.clearRequests();
    state.selectTab(RelayGatewayPageState::ledgerTab);
    // Waits for the reload to end before selecting the same tab again. Otherwise a missing second
    // request could be put down to one still running.
    QTRY_COMPARE(ledger.size(), 1);
    state.selectTab(RelayGatewayPageState::ledgerTab); // no change, no reload
    state.selectTab(RelayGatewayPageState::topupsTab);
    QTRY_COMPARE(topups.size(), 1);
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet/ledger")).size(), size_t(1));
    // The settings tab refreshes its agents.
    QCOMPARE(env_.requests(QStringLiteral("/gateway/agents")).size(), size_t(0));
    state.selectTab(RelayGatewayPageState::settingsTab);
    // The flag is set within selectTab itself, before any reply.
    QVERIFY(state.refreshingAgents());
    QTRY_VERIFY(!state.refreshingAgents());
    QCOMPARE(env_.requests(QStringLiteral("/gateway/agents")).size(), size_t(1));
    // Shown again with the top-ups tab selected: the agents and that list only.
    state.selectTab(RelayGatewayPageState::topupsTab);
    QTRY_COMPARE(topups.size(), 2);
    // Hiding and showing the page again triggers the reload, without a change of tab.
    state.setActive(false);
    state.setActive(true);
    QTRY_COMPARE(topups.size(), 3);
    QTRY_VERIFY(!state.refreshingAgents());
    // One refresh from selecting the settings tab and one from showing the page again. Selecting
    // the other tabs added none.
    QCOMPARE(env_.requests(QStringLiteral("/gateway/agents")).size(), size_t(2));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet/ledger")).size(), size_t(1));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet")).size(), size_t(0));
  }

  void destroyedWhileLoadingDropsTheResult() {
    // Allocated by hand so that it can be destroyed in the middle of the load.
    auto* state = new RelayGatewayPageState(&service_, nullptr);
    // Holds one reply back for 300 ms, so the state is certain to be gone when it arrives. The
    // wait of 400 ms below must stay longer than this.
    QVERIFY(env_.service.failNext(QStringLiteral("/gateway/models"),
                                  Json{{"method", "GET"}, {"delay_ms", 300}}));
    // The task object outlives the state, which lets the test see that the load still comes to an
    // end.
    core::Task<void> loading = state->loadAll();
    delete state;
    QTRY_VERIFY(loading.isFinished());
    // Lets the late reply arrive: under ASan, nothing may touch the dead state then.
    QTest::qWait(400);
  }

  void submitsTopupsOnce() {
    test::ToastCapture toasts;
    TopupFormState form(&service_);
    env_.clearRequests();
    auto refused = test::finish(form.submit(QStringLiteral("10.555")));
    // finish returned, but the order inside is empty: the amount rule refused three decimals
    // before anything was sent.
    QVERIFY(refused && !*refused);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"gateway_relay_invalid_amount"), true}));
    QCOMPARE(env_.requests(QStringLiteral("/gateway/wallet/topup")).size(), size_t(0));

    form.selectChannel(1);
    QSignalSpy submitting(&form, &TopupFormState::submittingChanged);
    // Surrounding blanks are removed, but the amount is sent as the text that was typed, so "007"
    // reaches the service and not 7.
    auto order = test::finish(form.submit(QStringLiteral(" 007 ")));
    QVERIFY(order && *order);
    QVERIFY((*order)->payUrl.contains(u"/gateway/pay/"));
    QCOMPARE(submitting.size(), 1); // stays set: the dialog closes with the order
    const Json sent = env_.requests(QStringLiteral("/gateway/wallet/topup"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["body"],
             (Json{{"amount", "007"}, {"currency", "USD"}, {"channel", "paypal"}}));

    // An order without a pay URL fails and the form is usable again.
    TopupFormState second(&service_);
    // The code says success and there is an order id, but without a page to open the order is of
    // no use to the user, so it counts as a failure.
    QVERIFY(
        env_.service.failNext(QStringLiteral("/gateway/wallet/topup"),
                              Json{{"body", "{\"code\":0,\"data\":{\"topup_order_id\":\"x\"}}"}}));
    auto empty = test::finish(second.submit(QStringLiteral("25")));
    QVERIFY(empty && !*empty);
    QVERIFY(!second.submitting());
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{i18n::tr(u"gateway_relay_topup_failed"), true}));
  }

  void opensOnlyWebPayPages_data() {
    QTest::addColumn<QString>("url");
    // What the replaced launcher returns, while launched says whether it may be called at all. The
    // two refused URLs have true here, so only the URL check can keep them from opening.
    QTest::addColumn<bool>("platformOpens");
    QTest::addColumn<bool>("launched");
    QTest::addColumn<QString>("toast");
    QTest::newRow("http opens") << "http://127.0.0.1:9/gateway/pay/1" << true << true
                                << "gateway_relay_pay_opened";
    QTest::newRow("platform fails")
        << "https://pay.example/o" << false << true << "gateway_relay_pay_open_failed";
    QTest::newRow("custom scheme")
        << "alipays://pay?id=1" << true << false << "gateway_relay_pay_url_invalid";
    QTest::newRow("empty") << "" << true << false << "gateway_relay_pay_url_invalid";
  }
  void opensOnlyWebPayPages() {
    QFETCH(QString, url);
    QFETCH(bool, platformOpens);
    QFETCH(bool, launched);
    QFETCH(QString, toast);
    test::ToastCapture toasts;
    QList<QUrl> opened;
    // The launcher is replaced for the whole process and refers to this function's locals.
    core::setUrlLauncher([&](const QUrl& u) {
      opened << u;
      return platformOpens;
    });
    RelayGatewayPageState::openPayUrl(url);
    // Put back before the first check, because a failing QCOMPARE returns at once and would leave
    // a launcher behind that refers to dead variables.
    core::setUrlLauncher({});
    QCOMPARE(opened.size(), launched ? 1 : 0);
    if (launched) QCOMPARE(opened[0].toString(), url);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(toast));
    // Opening the page is the one outcome that is not shown as an error.
    QCOMPARE(toasts[0][1].toBool(), toast != u"gateway_relay_pay_opened");
  }

private:
  // Declared before service_, so the sign-in outlives the relay service bound to it.
  test::SignedInService env_;
  GatewayRelayService service_;
};

YORB_TEST(RelayGatewayPageStateTest)

#include "RelayGatewayPageStateTest.moc"
