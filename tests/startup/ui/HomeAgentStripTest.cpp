// The home shell's agent strip as a new user meets it, against the local service and the
// stand-in connector: the conversations tab's agent toolbar toggle hides and shows the strip, a
// chip's dialog adds an agent, which is created on the service and on the connector, and its
// private session is asked for once the agent had its moment to start.
#include "ConnectorStandIn.h"
#include "FakeProcessRunner.h"
#include "FakeTimerSource.h"
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "connector/LocalAgentAdding.h"
#include "connector/local/ConnectorController.h"
#include "connector/ui/AgentPanel.h"
#include "conversations/ConversationListController.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "startup/home/HomeController.h"
#include "startup/home/ServiceHomeBadges.h"
#include "startup/home/ui/HomeShellAgentStrip.h"
#include "startup/home/ui/HomeShellPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

class HomeAgentStripTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  // Given to both the fake process runner and the controller's setup, so the test itself decides
  // when the settle time has passed.
  FakeTimerSource timers_;
  std::unique_ptr<ConnectorStandIn> standIn_;
  // Borrowed, not owned: ensureRegistered hands it out for the registry of chat_. Cleanup clears
  // it and the next init fetches a new one.
  connector::ConnectorController* connector_ = nullptr;

  // Waits until the pointer can reach the widget, then clicks. A null widget gives false, so a
  // failed findChild can be passed in directly.
  bool press(QWidget* w) {
    if (!w) return false;
    bool reached = false;
    // On failure QTRY_VERIFY leaves its function with a plain return, which does not compile in a
    // function returning bool. The void lambda takes that return, and reached stays false when it
    // was cut short.
    [&] {
      QTRY_VERIFY(test::pointerReaches(w));
      reached = true;
    }();
    return reached && test::clickAsUser(w);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(), qPrintable(chat_.error()));
    chat_.addSessionService();
    chat_.putChatService();
    core::ServiceRegistry* registry = chat_.registry.get();
    registry->put(new agents::AgentService)->bindAuth(chat_.binder());
    startup::registerHomeBadges(*registry);
    // The factory looks up ImService when it runs, not here, so the list controller is built on
    // the chat service of this test's registry.
    registry->lazyPut<conversations::ConversationListController>(
        [registry]() -> conversations::ConversationListController* {
          return new conversations::ConversationListController(*registry,
                                                               *registry->find<im::ImService>());
        });
    // One live agent named claude-1 and one installed client: the starting state behind the later
    // count of two agents and the proposed name claude-2.
    standIn_ = std::make_unique<ConnectorStandIn>(Json{
        {"agents", Json::array({{{"name", "claude-1"},
                                 {"agentId", "ag_c1"},
                                 {"clientType", "claude"},
                                 {"alive", true}}})},
        {"installed_clients",
         Json::array({{{"client_type", "claude"}, {"command", "claude"}, {"installed", true}}})}});
    QVERIFY2(standIn_->isRunning(), qPrintable(standIn_->errorString()));
    connector::ConnectorController::Setup setup;
    setup.endpoints =
        connector::ConnectorEndpoints::onPorts(standIn_->healthPort(), standIn_->apiPort());
    setup.runner = std::make_shared<FakeProcessRunner>(timers_);
    setup.timers = &timers_;
    connector_ = connector::ConnectorController::ensureRegistered(*registry, std::move(setup));
    // Signing in comes last, when the services and the connector are already in the registry.
    QVERIFY(chat_.signInAndConnect());
  }

  void cleanup() {
    chat_.stop();
    standIn_.reset();
    connector_ = nullptr;
  }

  void toggleHidesTheStripAndAChipAddsAnAgent() {
    test::ToastCapture toasts;
    startup::HomeShellPage shell(*chat_.registry);
    shell.resize(1280, 800);
    shell.show();
    // The dialogs opened further down are searched for among the shell's children, so the overlay
    // host is installed on the shell itself.
    core::OverlayHost::install(&shell);
    auto* strip = shell.findChild<startup::HomeShellAgentStrip*>();
    QVERIFY(strip);
    QVERIFY(awaitDone(connector_->checkHealth()));
    QVERIFY(awaitDone(connector_->probeAll(true)));
    QTRY_VERIFY(strip->panel()->isVisible());
    QCOMPARE(strip->panel()->chips().size(), 1);

    auto* toggle =
        shell.findChild<core::IconButton*>(QStringLiteral("conversationsAgentToolbarToggle"));
    QVERIFY(toggle);
    QVERIFY(press(toggle));
    // Hiding is checked at once, on the strip and on the controller's flag; showing it again below
    // is given time.
    QVERIFY(!strip->isVisible());
    QVERIFY(!shell.controller()->agentToolbarVisible());
    QVERIFY(press(toggle));
    QTRY_VERIFY(strip->isVisible());

    QVERIFY(press(strip->panel()->chips().first()));
    QPushButton* add = nullptr;
    // The lookup is part of the retried condition: it is repeated until the dialog's button exists
    // and is visible, and add then holds the last one found.
    QTRY_VERIFY((add = shell.findChild<QPushButton*>(QStringLiteral("agentClientTypeAdd"))) &&
                add->isVisible());
    QVERIFY(press(add));
    QLineEdit* name = nullptr;
    QTRY_VERIFY((name = shell.findChild<QLineEdit*>(QStringLiteral("addAgentName"))) &&
                name->isVisible());
    QCOMPARE(name->text(), QStringLiteral("claude-2"));
    QVERIFY(press(shell.findChild<QPushButton*>(QStringLiteral("addAgentCreate"))));

    QTRY_COMPARE(chat_.service->requests(QStringLiteral("/agents/create")).size(), size_t(1));
    QTRY_VERIFY(!standIn_->requests(QStringLiteral("/api/agents")).empty());
    const Json sent = standIn_->requests(QStringLiteral("/api/agents")).back()["body"];
    QCOMPARE(sent["name"], Json("claude-2"));
    QCOMPARE(sent["client_type"], Json("claude"));
    // Nobody has advanced the fake timers yet, so a request here would mean that the session was
    // asked for without waiting.
    QVERIFY(chat_.service->requests(QStringLiteral("/sessions/open_latest")).empty());
    // The connector took the agent: its 3 s start now.
    QTRY_COMPARE(toasts.size(), 1);
    timers_.advance(connector::kLocalAgentSettleMs);
    QTRY_COMPARE(chat_.service->requests(QStringLiteral("/sessions/open_latest")).size(),
                 size_t(1));
    // The retry above saw exactly one request, so index 0 is the one this agent caused.
    const Json open = chat_.service->requests(QStringLiteral("/sessions/open_latest"))[0]["body"];
    QCOMPARE(open["peer_type"], Json(2));
    // A missing peer_id falls back to an empty string and fails here too.
    QVERIFY(!open.value("peer_id", "").empty());
    QTRY_VERIFY(!strip->panel()->creating());
    QCOMPARE(connector_->agents.value().size(), 2);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // One size on each side of 768 px, where the shell changes from the side rail to the bottom
      // bar.
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        startup::HomeShellPage shell(*chat_.registry);
        QVERIFY(awaitDone(connector_->checkHealth()));
        QVERIFY(awaitDone(connector_->probeAll(true)));
        QVERIFY(!test::grabScreen(&shell, QStringLiteral("startup"),
                                  test::screenName(QStringLiteral("home-agent-strip"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
    // The look outlives this function, so the default one is put back.
    test::applyScreenLook({});
  }
};

YORB_TEST(HomeAgentStripTest)
#include "HomeAgentStripTest.moc"
