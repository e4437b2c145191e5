// The agent panel over the stand-in connector, pressed as a user: the strip shows a chip per
// client type with its badge, a chip's dialog lists the deployed agents with their probe details,
// remove asks first and the list shows the result after the probe, and add offers the next free
// name and registers the new agent. The card, the strip and both dialogs go to the gallery.
#include "ConnectorTestSupport.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "connector/ui/AgentClientTypeDialog.h"
#include "connector/ui/AgentPanel.h"
#include "core/ui/IconButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

Json agentEntry(const char* name, const char* type, bool busy = false) {
  return Json{{"name", name},
              {"agentId", std::string("ag_") + name},
              {"clientType", type},
              {"alive", true},
              {"busy", busy},
              {"adapterType", "cli"},
              {"pool", {{"ready", 1}, {"total", 1}}}};
}

// Two claude agents, one codex agent, a missing gemini client and the connector's own sentry.
Json seed() {
  return Json{
      {"agents",
       Json::array({agentEntry("claude-1", "claude"), agentEntry("claude-2", "claude"),
                    agentEntry("codex-1", "codex", true), agentEntry("sentry", "claude")})},
      {"installed_clients",
       Json::array({{{"client_type", "claude"}, {"command", "claude"}, {"installed", true}},
                    {{"client_type", "codex"}, {"command", "codex"}, {"installed", true}},
                    {{"client_type", "gemini"}, {"command", "gemini"}, {"installed", false}}})}};
}

core::Task<std::optional<agents::Agent>> madeAgent(QString name) {
  agents::Agent agent;
  agent.id = QStringLiteral("ag_made_") + name;
  agent.apiKey = QStringLiteral("sk-made");
  agent.apiEndpoint = QStringLiteral("wss://agents.yorb.test/v1/agent-api");
  co_return agent;
}

core::Task<void> nothing() {
  co_return;
}

} // namespace

class AgentPanelTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::ConnectorFixture> f_;
  std::unique_ptr<QWidget> window_;
  QStringList opened_;

  AgentPanelActions actions() {
    AgentPanelActions a;
    a.services = [] {
      LocalAgentAddServices s;
      s.createAgent = [](http::JsonBody body) {
        return madeAgent(QString::fromStdString(body.value("agent_name", std::string())));
      };
      return s;
    };
    a.openChat = [this](QString id, QString) {
      opened_ << id;
      return nothing();
    };
    return a;
  }
  AgentPanel* showPanel(bool strip, QSize size = {1280, 800}) {
    window_ = test::overlayHostWindow(size);
    auto* panel = new AgentPanel(f_->controller.get(), strip, actions(), window_.get());
    static_cast<QVBoxLayout*>(window_->layout())->insertWidget(1, panel);
    // The card shows at once; the strip shows itself once it has chips.
    if (!strip) panel->show();
    return panel;
  }
  void bringUp() {
    QVERIFY(test::finish(f_->controller->checkHealth()));
    QVERIFY(test::finish(f_->controller->probeAll(true)));
  }
  template <class W> W* waitFor(const QString& name) {
    W* found = nullptr;
    [&] { QTRY_VERIFY((found = window_->findChild<W*>(name)) && found->isVisible()); }();
    return found;
  }
  QAbstractButton* chip(AgentPanel* panel, const QString& id) {
    for (QAbstractButton* c : panel->chips())
      if (c->objectName().endsWith(u'_' + id)) return c;
    return nullptr;
  }
  bool press(QWidget* w) {
    if (!w) return false;
    bool reached = false;
    [&] {
      QTRY_VERIFY(test::pointerReaches(w));
      reached = true;
    }();
    return reached && test::clickAsUser(w);
  }

  void startConnector() {
    f_ = std::make_unique<test::ConnectorFixture>(seed());
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
    opened_.clear();
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    startConnector();
  }
  void cleanup() {
    window_.reset();
    f_.reset();
  }

  // Nothing known yet: the card says the connector is not running, the strip shows nothing; the
  // first answers bring the chips in table order, the sentry nowhere.
  void formsFollowTheController() {
    AgentPanel* card = showPanel(false);
    auto* strip = new AgentPanel(f_->controller.get(), true, actions(), window_.get());
    window_->layout()->addWidget(strip);
    auto* empty = card->findChild<QLabel*>(QStringLiteral("agentPanelEmpty"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->text(), i18n::tr(u"system_connector_not_running"));
    QVERIFY(!strip->isVisible());

    bringUp();
    QStringList ids;
    for (const AgentClientGroup& g : card->groups())
      ids << g.type.id;
    QCOMPARE(ids, (QStringList{"claude", "codex", "gemini"}));
    QVERIFY(!empty->isVisible());
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->chips().size(), 3);
    auto* claude = qobject_cast<AgentStripChip*>(chip(strip, QStringLiteral("claude")));
    QCOMPARE(claude->badgeText(), QStringLiteral("2"));
    QCOMPARE(claude->badgePointSize(), 9);
    QCOMPARE(claude->toolTip(), QStringLiteral("Claude"));
    QCOMPARE(qobject_cast<AgentStripChip*>(chip(strip, QStringLiteral("gemini")))->badgeText(),
             QString());
    auto* gemini = qobject_cast<AgentPanelChip*>(chip(card, QStringLiteral("gemini")));
    QCOMPARE(gemini->subtitle(), i18n::tr(u"system_not_installed_click_install"));
  }

  // A chip opens the type's dialog with the deployed agents and their probe details; remove
  // asks, and after the probe the agent is gone from the list.
  void removeAsksAndTheListFollows() {
    bringUp();
    AgentPanel* card = showPanel(false);
    QVERIFY(press(chip(card, QStringLiteral("claude"))));
    auto* view = waitFor<AgentClientTypeView>(QStringLiteral("agentClientTypeView"));
    QVERIFY(view);
    QCOMPARE(view->rows().size(), 2);
    AgentClientRow* first = view->rows().first();
    QCOMPARE(first->name(), QStringLiteral("claude-1"));
    QVERIFY(first->line().startsWith(u"cli · "));
    QVERIFY(!first->detailLines().isEmpty());
    QVERIFY(
        !window_->findChild<QPushButton*>(QStringLiteral("agentClientTypeInstall"))->isVisible());

    QVERIFY(press(first->removeButton()));
    auto* cancel = waitFor<QPushButton>(QStringLiteral("cancelButton"));
    QVERIFY(press(cancel));
    QTRY_VERIFY(!window_->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    QVERIFY(f_->standIn.requests(QStringLiteral("/api/agents/claude-1")).empty());

    QVERIFY(press(view->rows().first()->removeButton()));
    QVERIFY(press(waitFor<QPushButton>(QStringLiteral("confirmButton"))));
    QTRY_COMPARE(f_->standIn.requests(QStringLiteral("/api/agents/claude-1")).size(), size_t(1));
    QTRY_COMPARE(view->rows().size(), 1);
    QCOMPARE(view->rows().first()->name(), QStringLiteral("claude-2"));
  }

  // A probe that ends while a chip is held down leaves the chip in place: the click still opens
  // the type's dialog.
  void aPressOutlivesAProbe() {
    bringUp();
    AgentPanel* card = showPanel(false);
    QAbstractButton* claude = chip(card, QStringLiteral("claude"));
    QVERIFY(claude);
    QTRY_VERIFY(test::pointerReaches(claude));
    const QPoint at = claude->mapTo(window_.get(), claude->rect().center());
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(test::finish(f_->controller->probeAll(true)));
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, at);
    QVERIFY(waitFor<QPushButton>(QStringLiteral("agentClientTypeAdd")));
  }

  // Add from the dialog: the next free name, selected; create registers it with the connector
  // and, after the agent's 3 s, opens its chat.
  void addOffersTheNextNameAndRegisters() {
    test::ToastCapture toasts;
    bringUp();
    AgentPanel* card = showPanel(false);
    QVERIFY(press(chip(card, QStringLiteral("claude"))));
    QVERIFY(press(waitFor<QPushButton>(QStringLiteral("agentClientTypeAdd"))));
    auto* field = waitFor<QLineEdit>(QStringLiteral("addAgentName"));
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("claude-3"));
    QTRY_COMPARE(field->selectedText(), QStringLiteral("claude-3"));
    QTRY_VERIFY(!window_->findChild<AgentClientTypeView*>());
    auto* create = window_->findChild<QPushButton*>(QStringLiteral("addAgentCreate"));
    field->clear();
    QVERIFY(!create->isEnabled());
    QTest::keyClicks(field, QStringLiteral(" claude-9 "));
    QVERIFY(create->isEnabled());
    QVERIFY(press(create));
    QTRY_VERIFY(card->creating());
    QTRY_VERIFY(!f_->standIn.requests(QStringLiteral("/api/agents")).empty());
    const Json sent = f_->standIn.requests(QStringLiteral("/api/agents")).back()["body"];
    QCOMPARE(sent["name"], Json("claude-9"));
    QCOMPARE(sent["agent_id"], Json("ag_made_claude-9"));

    // While one add runs, a new type dialog offers no second one.
    QVERIFY(press(chip(card, QStringLiteral("codex"))));
    QVERIFY(!waitFor<QPushButton>(QStringLiteral("agentClientTypeAdd"))->isEnabled());
    QVERIFY(press(window_->findChild<QPushButton*>(QStringLiteral("agentClientTypeClose"))));

    // The connector took the agent: its 3 s start now.
    QTRY_COMPARE(toasts.size(), 1);
    f_->timers.advance(kLocalAgentSettleMs);
    QTRY_VERIFY(!card->creating());
    QCOMPARE(opened_, QStringList{"ag_made_claude-9"});
    QTRY_VERIFY(chip(card, QStringLiteral("claude")));
    QCOMPARE(card->deployedAgentsOfType(QStringLiteral("claude")).size(), 3);
  }

  // Create pressed as soon as the add dialog shows, before its first frame's work has run (as on
  // a busy machine): the press still creates the agent.
  void createPressedAsTheAddDialogShows() {
    bringUp();
    AgentPanel* card = showPanel(false);
    // Only an active window hands the focus to a pressed button.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const auto claude =
        std::find_if(card->groups().begin(), card->groups().end(),
                     [](const AgentClientGroup& g) { return g.type.id == "claude"; });
    QVERIFY(claude != card->groups().end());
    auto opening = card->openAddAgentDialog(claude->type);
    auto* create = window_->findChild<QPushButton*>(QStringLiteral("addAgentCreate"));
    QVERIFY(create && create->isEnabled());
    QVERIFY(test::pointerReaches(create));
    QVERIFY(test::clickAsUser(create));
    QTRY_VERIFY(card->creating());
    QTRY_VERIFY(!f_->standIn.requests(QStringLiteral("/api/agents")).empty());
    QCOMPARE(f_->standIn.requests(QStringLiteral("/api/agents")).back()["body"]["name"],
             Json("claude-3"));
  }

  // A missing client's dialog offers the install, which opens the install dialog.
  void aMissingClientOffersTheInstall() {
    bringUp();
    AgentPanel* card = showPanel(false);
    QVERIFY(press(chip(card, QStringLiteral("gemini"))));
    auto* view = waitFor<AgentClientTypeView>(QStringLiteral("agentClientTypeView"));
    QVERIFY(view);
    QCOMPARE(view->emptyLabel()->text(),
             i18n::tr(u"system_label_not_installed_hint",
                      {{QStringLiteral("label"), QStringLiteral("Gemini")}}));
    QVERIFY(press(waitFor<QPushButton>(QStringLiteral("agentClientTypeInstall"))));
    QVERIFY(waitFor<QPushButton>(QStringLiteral("agentClientInstallStart")));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        cleanup();
        startConnector();
        // The look's translations, not the fixture's key texts.
        test::applyScreenLook(look);
        bringUp();
        AgentPanel* card = showPanel(false, size);
        auto* strip = new AgentPanel(f_->controller.get(), true, actions(), window_.get());
        static_cast<QVBoxLayout*>(window_->layout())->insertWidget(0, strip);
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("connector"),
                                  test::screenName(QStringLiteral("agent-panel"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(press(chip(card, QStringLiteral("claude"))));
        waitFor<AgentClientTypeView>(QStringLiteral("agentClientTypeView"));
        QVERIFY(
            !test::grabScreen(window_.get(), QStringLiteral("connector"),
                              test::screenName(QStringLiteral("agent-client-type-dialog"), look),
                              size, look.dark)
                 .isEmpty());
        QVERIFY(press(window_->findChild<QPushButton*>(QStringLiteral("agentClientTypeAdd"))));
        waitFor<QLineEdit>(QStringLiteral("addAgentName"));
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("connector"),
                                  test::screenName(QStringLiteral("agent-add-dialog"), look), size,
                                  look.dark)
                     .isEmpty());
        cleanup();
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(AgentPanelTest)
#include "AgentPanelTest.moc"
