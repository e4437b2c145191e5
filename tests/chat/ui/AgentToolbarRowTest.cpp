/*
 * Works the agent toolbar inside a chat page as a user would, and checks both what the row shows
 * and what it sends. The open method signs the fixture in, applies a toolbar snapshot and then
 * builds the window; after a change of state, rebuildNow brings the row up to date without
 * waiting. A click ends in a recorded agent_toolbar_action frame, in something opened over the
 * page, or in a changed audit setting. The last test takes pictures of the row in each screen
 * look.
 */
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ConversationAuditStore.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ToolbarSelectSheet.h"
#include "chat/ui/AgentToolbarRow.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/CountdownRing.h"
#include "chat/ui/UsageDetailCard.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Ids run from m0 and labels from "Model 0", so an option's position can be read from its id:
// options(10) ends with m9.
Json options(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(
        {{"option_id", "m" + std::to_string(i)}, {"label", "Model " + std::to_string(i)}});
  return list;
}

// The demo agent's toolbar: a button asking nothing, a select of ten options and one of three, a
// rate-limit ring, the thread's ring and the queue.
Json demoToolbar(qint64 revision = 1) {
  // Two hours from now, worked out on each call, so the limit's reset lies in the future whenever
  // the test runs.
  const std::string reset =
      QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate).toStdString();
  return Json{{"session_id", "s1"},
              {"agent_id", "a7"},
              {"toolbar_id", "agent-toolbar:demo:v1"},
              {"revision", revision},
              {"visible", true},
              {"items",
               {{{"item_id", "stop_output"},
                 {"kind", "button"},
                 {"action_id", "stop_output"},
                 {"label", "Stop"},
                 {"icon", "stop"},
                 {"variant", "danger"}},
                {{"item_id", "show_queue"},
                 {"kind", "button"},
                 {"local_action", "show_queue"},
                 {"icon", "status"},
                 {"label", "Queue"}},
                {{"item_id", "model"},
                 {"group_id", "session"},
                 {"kind", "select"},
                 {"action_id", "select_model"},
                 {"icon", "cpu"},
                 {"label", "Model"},
                 {"value", "m2"},
                 {"options", options(10)}},
                {{"item_id", "mode"},
                 {"group_id", "session"},
                 {"kind", "select"},
                 {"label", "Mode"},
                 {"value", "fast"},
                 {"options", options(7)}},
                {{"item_id", "rate_limit_5h"},
                 {"group_id", "usage"},
                 {"kind", "progress"},
                 {"local_action", "get_rate_limits"},
                 {"center_text", "5h"},
                 {"percent", 42},
                 {"progress_desc", "5-hour usage limit"},
                 {"progress_detail", reset}},
                {{"item_id", "ctx"},
                 {"group_id", "usage"},
                 {"kind", "progress"},
                 {"local_action", "thread_compact"},
                 {"center_text", "压缩"},
                 {"percent", 63.4}}}}};
}

// The last entry is the one on top. Null when there is none, and also when the top entry is not a
// ModalRoute, so a test reads null as "no question is open".
core::ModalRoute* topRoute() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay || overlay->entries().isEmpty()) return nullptr;
  return qobject_cast<core::ModalRoute*>(overlay->entries().last());
}

// Searches the entries from the bottom up and returns the first match, or null when there is no
// overlay or no T in it.
template <class T> T* inOverlay() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (overlay)
    for (QWidget* e : overlay->entries())
      if (auto* found = e->findChild<T*>()) return found;
  return nullptr;
}

// A window with an overlay and the chat page. The page is a child of root and goes with it, and
// the controller passed in must outlive the whole window.
struct RowWindow {
  QWidget root;
  chat::ChatPage* page;
  explicit RowWindow(chat::ChatController& c) {
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    page = new chat::ChatPage(c, &root);
    column->addWidget(page);
  }
  // Searched on each call, and null if the page has no such row.
  chat::AgentToolbarRow* row() const { return page->findChild<chat::AgentToolbarRow*>(); }
};

} // namespace

class AgentToolbarRowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Its page uses the controller in f_, so it is declared later and reset first.
  std::unique_ptr<RowWindow> w_;

  // Needs a fresh f_ from init. Services that the page should find have to be registered before
  // this call. Null means that the connection failed or the window never became visible; the
  // callers check for it before they use the row.
  chat::AgentToolbarRow* open(QSize size = {1280, 800}) {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->open();
    if (!f_->h.connectAndAuthenticate()) return nullptr;
    // Applied before the page exists, so the row has its content from the start.
    f_->h.im->applyAgentToolbarSnapshot(demoToolbar());
    w_ = std::make_unique<RowWindow>(*f_->c);
    // Sized before it is shown, because the row picks its measures by the window's width.
    w_->root.resize(size);
    w_->root.show();
    if (!QTest::qWaitForWindowExposed(&w_->root)) return nullptr;
    w_->row()->rebuildNow();
    return w_->row();
  }

  // The frames in the order they were sent, so index 0 is the first action of the test and the
  // size tells whether a click sent anything.
  std::vector<Json> actions() { return f_->h.record().sent("agent_toolbar_action"); }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    w_.reset();
    f_.reset();
  }

  void rowFollowsTheWindowWidth() {
    chat::AgentToolbarRow* row = open();
    QVERIFY(row && row->isVisible());
    QVERIFY(w_->page->composerArea()->toolbarHost()->isVisible());
    // Six items make four groups: the two buttons have no group_id and stand alone, model and mode
    // share "session", and the two rings share "usage".
    QCOMPARE(row->groups().size(), 4); // stop, queue, session, usage
    QCOMPARE(row->groups()[2]->objectName(), QStringLiteral("chat_agent_toolbar_group_session"));
    QCOMPARE(row->metrics().rowHeight, 36.0);
    QCOMPARE(row->metrics().itemMaxWidth, 240.0);
    auto* model = qobject_cast<chat::ToolbarItemButton*>(row->itemView(QStringLiteral("model")));
    QVERIFY(model);
    // The snapshot's value is "m2", and the button shows that option's label instead of its own
    // "Model".
    QCOMPARE(model->labelText(), QStringLiteral("Model 2")); // the value's option
    QVERIFY(model->height() >= 36);
    auto* ring =
        qobject_cast<chat::TimedUsageRing*>(row->itemView(QStringLiteral("rate_limit_5h")));
    QVERIFY(ring);
    // Five hours, 18,000,000 ms, the span this ring counts down over.
    QCOMPARE(ring->window(), std::chrono::milliseconds(5 * 3600 * 1000));
    auto* ctx = qobject_cast<chat::CountdownRing*>(row->itemView(QStringLiteral("ctx")));
    // The percentage of 63.4 is shown without its fraction, and takes the place of the item's
    // center_text.
    QCOMPARE(ctx->label(), QStringLiteral("63"));
    // The narrow layout below 420.
    w_->root.resize(400, 800);
    // Retried, since the new measures arrive with the resize event: a row height of 34 instead of
    // 36 and an item width of at most 164 instead of 240.
    QTRY_COMPARE(row->metrics().rowHeight, 34.0);
    QCOMPARE(row->metrics().itemMaxWidth, 164.0);
    // Looked up again, as the change of layout may have replaced the button held in model.
    QTRY_VERIFY(row->itemView(QStringLiteral("model")));
    QCOMPARE(row->itemView(QStringLiteral("model"))->height(), 34);
    // Another session's snapshot, or none: no row.
    f_->h.im->applyAgentToolbarSnapshot(Json{{"session_id", "s1"},
                                             {"agent_id", "a7"},
                                             {"toolbar_id", "t"},
                                             {"revision", 2},
                                             {"visible", false},
                                             {"items", Json::array()}});
    row->rebuildNow();
    QVERIFY(!row->isVisible());
    // The host around the row hides along with it, so no empty strip stays above the composer.
    QVERIFY(!w_->page->composerArea()->toolbarHost()->isVisible());
  }

  // A click goes out with a fresh id and keeps the button busy until the acknowledgement.
  void buttonSendsClickAndStaysBusy() {
    chat::AgentToolbarRow* row = open();
    QVERIFY(row);
    QVERIFY(clickAsUser(row->itemView(QStringLiteral("stop_output"))));
    QTRY_COMPARE(actions().size(), std::size_t(1));
    const Json payload = actions()[0]["payload"];
    QCOMPARE(payload["event"], Json("click"));
    QCOMPARE(payload["item_id"], Json("stop_output"));
    // A button has no options, yet the field is sent, as an empty string.
    QCOMPARE(payload["option_id"], Json(""));
    const QString id = QString::fromStdString(payload["client_action_id"].get<std::string>());
    // The id must be a random UUID, version 4, so that each click can be told from the others.
    QVERIFY(QUuid::fromString(id).version() == QUuid::Random);
    row->rebuildNow();
    auto* stop =
        qobject_cast<chat::ToolbarItemButton*>(row->itemView(QStringLiteral("stop_output")));
    // The pending action shows in three places: the item's data, the button's own state and the
    // widget, which no longer takes input.
    QVERIFY(stop->item().loading && stop->isInactive() && !stop->isEnabled());
    // Either the click does not land on the disabled button, or it lands and sends nothing more;
    // both are accepted.
    QVERIFY(!clickAsUser(stop) || actions().size() == 1);
    // The session's next snapshot ends the pending mark.
    f_->h.im->applyAgentToolbarSnapshot(demoToolbar(2));
    row->rebuildNow();
    // Fetched again because the rebuild may have made new buttons.
    stop = qobject_cast<chat::ToolbarItemButton*>(row->itemView(QStringLiteral("stop_output")));
    QVERIFY(!stop->item().loading && stop->isEnabled());
  }

  // Ten options open the search sheet, seven the menu; either sends "select" without asking.
  void selectsSendTheChosenOption() {
    chat::AgentToolbarRow* row = open();
    QVERIFY(row);
    QVERIFY(clickAsUser(row->itemView(QStringLiteral("model"))));
    chat::ToolbarSelectSheet* sheet = nullptr;
    QTRY_VERIFY((sheet = inOverlay<chat::ToolbarSelectSheet>()) && sheet->isVisible());
    // All ten options are rows, in the order of the snapshot, so a row's index is also the number
    // in its id.
    QCOMPARE(sheet->rows().size(), 10);
    // A model picker: its search field speaks of no skills.
    QCOMPARE(sheet->searchField()->placeholderText(), QStringLiteral("chat_select_search_hint"));
    // Row 2 belongs to "m2", the item's present value.
    QVERIFY(sheet->rows().at(2)->isCurrent());
    // The sheet may still be moving when it first counts as visible, so the click waits until the
    // pointer reaches the row.
    QTRY_VERIFY(pointerReaches(sheet->rows().at(5)));
    QVERIFY(clickAsUser(sheet->rows().at(5)));
    QTRY_COMPARE(actions().size(), std::size_t(1));
    QCOMPARE(actions()[0]["payload"]["event"], Json("select"));
    QCOMPARE(actions()[0]["payload"]["option_id"], Json("m5"));

    // The choice just sent is still pending. Clearing it stands in for the service's next
    // snapshot, so that the second select can be used.
    f_->h.im->clearPendingToolbarAction(QStringLiteral("s1"));
    row->rebuildNow();
    QVERIFY(clickAsUser(row->itemView(QStringLiteral("mode"))));
    QTRY_VERIFY(row->openMenu() && row->openMenu()->isVisible());
    QCOMPARE(row->openMenu()->actions().size(), 7);
    // Triggered directly instead of with the pointer. Index 3 is the option "m3".
    row->openMenu()->actions().at(3)->trigger();
    QTRY_COMPARE(actions().size(), std::size_t(2));
    QCOMPARE(actions()[1]["payload"]["option_id"], Json("m3"));
    // Triggering an action from code does not close a menu, so it is closed here.
    row->openMenu()->close();
  }

  // The thread's ring always asks first; the rate-limit ring opens the usage card.
  void ringsAskOrExplain() {
    chat::AgentToolbarRow* row = open();
    QVERIFY(row);
    QVERIFY(clickAsUser(row->itemView(QStringLiteral("ctx"))));
    QTRY_VERIFY(topRoute());
    topRoute()->dismiss();
    QTRY_VERIFY(!topRoute());
    // Dismissing the question must send nothing.
    QCOMPARE(actions().size(), std::size_t(0));
    QVERIFY(clickAsUser(row->itemView(QStringLiteral("rate_limit_5h"))));
    // The card is found as a widget in the overlay, whatever kind of entry carries it.
    QTRY_VERIFY(inOverlay<chat::UsageDetailCard>() != nullptr);
  }

  // Switching the audit on asks first; cancelled, it stays off; confirmed, the next message asks
  // for the audit. Switching off asks nothing.
  void auditSwitchAsksBeforeSwitchingOn() {
    auto* flags = f_->h.registry.put(std::make_unique<core::FeatureFlagService>());
    // The audit switch depends on this feature, so it is turned on before open builds the row.
    flags->bindableFeatures().setValue(QStringList{QStringLiteral("conversation_audit")});
    QTemporaryDir dir;
    // Kept in a file of this test's own directory. The store gets it through a function, and the
    // test keeps it too, to read the saved value directly.
    auto prefs = core::Preferences::openFile(dir.filePath(QStringLiteral("audit.ini"))).store;
    auto* store = f_->h.registry.put(
        std::make_unique<chat::ConversationAuditStore>([prefs] { return prefs; }));
    // Makes s1 a chat with the agent a7. The audit needs an agent to be stored under, and
    // auditAgentIdFor must find one for this session.
    im::SessionModel agentChat;
    agentChat.sessionId = QStringLiteral("s1");
    agentChat.peerId = QStringLiteral("a7");
    agentChat.peerType = 2;
    f_->h.im->sessionList().append(agentChat);
    chat::AgentToolbarRow* row = open();
    QVERIFY(row);
    const QString agent = f_->c->auditAgentIdFor(QStringLiteral("s1"));
    QVERIFY(!agent.isEmpty());
    const QString audit = QStringLiteral("conversation_audit_toggle");
    // The toolbar snapshot has no such item; the client adds the switch to the row by itself.
    QVERIFY(row->itemView(audit));
    QVERIFY(clickAsUser(row->itemView(audit)));
    QTRY_VERIFY(topRoute());
    topRoute()->dismiss();
    QTRY_VERIFY(!topRoute());
    // Kept per agent and user, here a7's chat and the user 1001 whom open signs in.
    QVERIFY(!store->observeEnabled(agent, QStringLiteral("1001")).value());
    QVERIFY(clickAsUser(row->itemView(audit)));
    QTRY_VERIFY(topRoute());
    QPushButton* confirm = nullptr;
    // Found by its translated label, so the test does not depend on the order of the buttons. No
    // match leaves confirm null and fails the next check.
    for (QPushButton* b : topRoute()->findChildren<QPushButton*>())
      if (b->text() == i18n::tr(u"chat_toolbar_audit_enable_dialog_confirm")) confirm = b;
    QVERIFY(confirm);
    QVERIFY(clickAsUser(confirm));
    QTRY_VERIFY(store->observeEnabled(agent, QStringLiteral("1001")).value());
    // Read past the store, to show that the choice was saved and not just held in memory.
    QCOMPARE(prefs->getBool(*chat::ConversationAuditStore::preferenceKey(agent, "1001")), true);
    // The controller has taken up the change as well; it is what decides whether the next message
    // asks for the audit.
    QVERIFY(f_->c->isTurnAuditOn());
    row->rebuildNow();
    auto* on = qobject_cast<chat::ToolbarItemButton*>(row->itemView(audit));
    QVERIFY(on->item().selected);
    // The confirmed dialog has to be gone first: it would catch the next click, and the final
    // check for no open question would find it.
    QTRY_VERIFY(!topRoute());
    QVERIFY(clickAsUser(on));
    QTRY_VERIFY(!store->observeEnabled(agent, QStringLiteral("1001")).value());
    QVERIFY(!topRoute());
  }

  void screens() {
    // The registry is process-wide, so another test may have registered this service already; then
    // that one is used instead of putting in a second.
    auto* fonts = core::ServiceRegistry::instance().isRegistered<core::ChatFontSizeService>()
                      ? core::ServiceRegistry::instance().find<core::ChatFontSizeService>()
                      : core::ServiceRegistry::instance().put(new core::ChatFontSizeService);
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      // Called by hand because the test framework runs them once around the whole function, while
      // each look needs a new fixture and a window built after the look was applied.
      cleanup();
      init();
      chat::AgentToolbarRow* row = open();
      QVERIFY(row);
      // The row is rebuilt before each picture so that a new font level or width shows in it. A
      // failed check inside is recorded but leaves only this function, and the loop goes on.
      const auto shot = [&](const QString& name, QSize size) {
        row->rebuildNow();
        QVERIFY(
            !grabScreen(&w_->root, QStringLiteral("chat"), screenName(name, look), size, look.dark)
                 .isEmpty());
      };
      shot(QStringLiteral("agent-toolbar"), {1280, 800});
      shot(QStringLiteral("agent-toolbar-narrow"), {400, 800});
      fonts->setLevel(core::ChatFontSizeLevel::small);
      shot(QStringLiteral("agent-toolbar-small"), {1280, 800});
      fonts->setLevel(core::ChatFontSizeLevel::large);
      shot(QStringLiteral("agent-toolbar-large"), {1280, 800});
      // Back to medium before the sheet's picture, and so that the next look starts from the same
      // level.
      fonts->setLevel(core::ChatFontSizeLevel::medium);
      w_->root.resize(1280, 800);
      row->rebuildNow();
      QVERIFY(clickAsUser(row->itemView(QStringLiteral("model"))));
      // Reaching the sheet needs the model's ten options; the picture is taken of the whole
      // window, with the sheet over the page.
      QTRY_VERIFY(inOverlay<chat::ToolbarSelectSheet>());
      QVERIFY(!grabScreen(&w_->root, QStringLiteral("chat"),
                          screenName(QStringLiteral("agent-toolbar-select-sheet"), look),
                          {1280, 800}, look.dark)
                   .isEmpty());
      topRoute()->dismiss();
    }
    // Restores the default look, which would otherwise stay on for tests that run later in the
    // same process.
    applyScreenLook({});
  }
};

YORB_TEST(AgentToolbarRowTest)
#include "AgentToolbarRowTest.moc"
