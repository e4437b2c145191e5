// The working-session dialog against the local service stand-in, reached as a user reaches it:
// alice opens her empty chat with her coding agent, presses the toolbar's session list button,
// sees the agent's sessions grouped by directory (the one bound to a chat she no longer has left
// out), binds an unbound one and the service now lists it bound to her chat; a bind the agent is
// still busy with is told in a message bar and leaves the dialog open.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agentrun/ui/AgentSessionListDialog.h"
#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ui/AgentToolbarRow.h"
#include "chat/ui/ChatPage.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// One working session as the service lists it. An empty chat id means it is not bound to a chat,
// and updatedAt is in milliseconds.
Json workingSession(const char* id, const char* chat, const char* cwd, const char* status,
                    const char* title, qint64 updatedAt) {
  Json s{{"agentSessionId", id},
         {"yorbSessionId", chat},
         {"cwd", cwd},
         {"workerStatus", status},
         {"updatedAt", updatedAt}};
  // An empty title leaves the key out altogether. cs_fix relies on this: having no title of its
  // own, it must show that of its chat, "Fix the build".
  if (*title) s["title"] = title;
  return s;
}

// alice's coding agent "a_code" with five working sessions, and her empty chat with it.
QByteArray seed() {
  // Adds to a parsed copy of the default seed, so the other accounts stay as they are.
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    // The times set the order expected in the list. In the api directory cs_fix (…70000000) comes
    // before cs_docs (…60000000) and cs_old (…50000000). cs_gone is the newest of all, so it would
    // lead the list if it were not left out.
    Json sessions = Json::array(
        {workingSession("cs_fix", "s_code_fix", "/home/alice/api", "busy", "", 1766270000000),
         workingSession("cs_docs", "", "/home/alice/api", "inactive", "API reference",
                        1766260000000),
         workingSession("cs_old", "", "/home/alice/api", "deleted", "Old migration", 1766250000000),
         workingSession("cs_gone", "s_not_mine", "/home/alice/api", "inactive", "Gone",
                        1766280000000),
         workingSession("cs_site", "", "/home/alice/site", "inactive", "Landing page",
                        1766240000000)});
    account["agents"].push_back(Json{{"id", "a_code"},
                                     {"agent_name", "Coder"},
                                     {"provider_type", 3},
                                     {"agent_client_type", "codex"},
                                     {"working_sessions", sessions}});
    // s_code is the chat the test opens, without a title; s_code_fix exists so that cs_fix is
    // bound to a chat alice does have.
    for (const char* id : {"s_code", "s_code_fix"})
      account["sessions"].push_back(
          Json{{"session_id", id},
               {"type", "private"},
               {"title", std::string(id) == "s_code" ? "" : "Fix the build"},
               {"peer_id", "a_code"},
               {"peer_type", 2},
               {"peer_nickname", "Coder"},
               {"updated_at", 1766200000000}});
  }
  return QByteArray::fromStdString(doc.dump());
}

// Null both without an overlay and when no entry holds the dialog. The waits call it again and
// again, so it searches afresh each time and keeps no pointer to a view that may be gone.
agentrun::AgentSessionListView* shownDialog() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (auto* view = entry->findChild<agentrun::AgentSessionListView*>()) return view;
  return nullptr;
}

// In the order of the view's rows, so comparing the list checks the sorting as well as the titles.
QStringList rowTitles(const agentrun::AgentSessionListView* view) {
  QStringList titles;
  for (const agentrun::AgentSessionEntryRow* row : view->entryRows())
    titles << row->text();
  return titles;
}

} // namespace

class AgentSessionBindingDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  // Borrowed: init puts the service into the registry of chat_, and cleanup clears the pointer
  // once chat_ has stopped.
  im::ImService* im_ = nullptr;
  // The controller's environment holds its address, so it is declared before controller_ and
  // outlives it.
  core::RouteInstance route_;
  // The page inside root_ works on this controller, so root_ has to go first. The order of
  // declaration gives the same result if cleanup does not get that far.
  std::unique_ptr<chat::ChatController> controller_;
  std::unique_ptr<QWidget> root_;

  // alice's empty chat with the agent on a window with an overlay, its toolbar shown.
  chat::AgentToolbarRow* openChat() {
    // Each step needs the one before it, and the first that fails ends the method with null, which
    // the tests check. The waits last up to ten seconds each because sign-in, socket and lists run
    // in real time.
    if (!chat_.signIn()) return nullptr;
    im_->reconnectIfConfigured();
    if (!QTest::qWaitFor([this] { return im_->isAuthenticated(); }, 10000)) return nullptr;
    // Being authenticated does not yet mean that the sessions have arrived, and the controller is
    // about to open this one by its id.
    if (!QTest::qWaitFor([this] { return im_->findSession(QStringLiteral("s_code")).has_value(); },
                         10000))
      return nullptr;
    // Awaited before the controller exists, so that the agent behind the chat is already known
    // when the page is built.
    auto* agents = chat_.registry->find<agents::AgentService>();
    if (!awaitDone(agents->refreshAgents())) return nullptr;
    route_.name = route_.path = QStringLiteral("/chat");
    route_.arguments =
        QVariantMap{{"session_id", "s_code"}, {"title", "Coder"}, {"type", "private"}};
    chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route_;
    controller_ = std::make_unique<chat::ChatController>(std::move(env));
    controller_->onInit();
    controller_->onReady();
    root_ = std::make_unique<QWidget>();
    // The dialog appears as an entry of this overlay, which is where shownDialog looks for it.
    core::OverlayHost::install(root_.get());
    auto* column = new QVBoxLayout(root_.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new chat::ChatPage(*controller_, root_.get()));
    root_->resize(1280, 800);
    root_->show();
    if (!QTest::qWaitForWindowExposed(root_.get())) return nullptr;
    auto* row = root_->findChild<chat::AgentToolbarRow*>();
    // The row comes with the page, but its "sessions" button appears only once the toolbar's
    // content is there, so the wait is for the button.
    if (!row ||
        !QTest::qWaitFor([row] { return row->itemView(QStringLiteral("sessions")); }, 10000))
      return nullptr;
    return row;
  }

  // Returns the view once it has reached the listed state, not as soon as it is shown, so callers
  // can read chips and rows at once. Null when the click does not land or a wait runs out.
  agentrun::AgentSessionListView* openDialog(chat::AgentToolbarRow* row) {
    if (!clickAsUser(row->itemView(QStringLiteral("sessions")))) return nullptr;
    if (!QTest::qWaitFor([] { return shownDialog() != nullptr; }, 10000)) return nullptr;
    agentrun::AgentSessionListView* view = shownDialog();
    if (!QTest::qWaitFor(
            [view] { return view->state() == agentrun::AgentSessionListView::State::listed; },
            10000))
      return nullptr;
    return view;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    // The service starts with a new seed for each test and data row, so a bind made in one is not
    // seen by the next.
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    chat_.addSessionService();
    chat_.registry->put(new agents::AgentService)->bindAuth(chat_.binder());
    // Real time: the toolbar, the socket and the dialog's waits run as in the application.
    im::ImService::Environment env = chat_.chatEnvironment();
    env.scheduler = nullptr;
    im_ = chat_.registry->put(new im::ImService(std::move(env)));
    chat_.im = im_;
    // The cache is static and outlives the view, so a list from an earlier test could otherwise
    // show up in this one.
    agentrun::AgentSessionListView::clearCache();
  }

  void cleanup() {
    // A test may end with the dialog open, by design or after a failed check. Closing goes through
    // the route, the nearest ModalRoute among the view's parents, rather than through the view
    // itself.
    if (agentrun::AgentSessionListView* view = shownDialog())
      for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* route = qobject_cast<core::ModalRoute*>(w)) {
          route->dismiss();
          break;
        }
    // The dialog has to be gone before the window that carries its overlay is deleted.
    QTRY_VERIFY(!shownDialog());
    // Taken down from the user's side inwards: the widgets, then the controller they use, then the
    // service the controller talks to.
    root_.reset();
    if (controller_) controller_->onClose();
    controller_.reset();
    chat_.stop();
    im_ = nullptr;
  }

  void theToolbarOpensTheListAndABindGoesOut() {
    chat::AgentToolbarRow* row = openChat();
    QVERIFY(row);
    agentrun::AgentSessionListView* view = openDialog(row);
    QVERIFY(view);
    // One chip for each directory, named after the last part of its path: /home/alice/api gives
    // "api". The four api sessions share one.
    QCOMPARE(view->chips().size(), 2);
    QCOMPARE(view->chips().at(0)->text(), QStringLiteral("api"));
    QCOMPARE(view->chips().at(1)->text(), QStringLiteral("site"));
    // The chat it is bound to carries its own title; the one bound to a chat alice does not
    // have is left out.
    QCOMPARE(rowTitles(view), (QStringList{"Fix the build", "API reference", "Old migration"}));
    // cs_old has the worker status "deleted": it is still listed but cannot be chosen.
    QVERIFY(!view->entryRows().at(2)->isEnabled());

    // Once the dialog has slid in, the pointer reaches its rows.
    QTRY_VERIFY(pointerReaches(view->entryRows().at(1)));
    QVERIFY(clickAsUser(view->entryRows().at(1)));
    // Waits for the frame to reach the service, since the click returns before the socket has sent
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(
        chat_.service->receivedFrames(QStringLiteral("agent_session_bind")).size() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownDialog(), 10000);
    const Json sent = chat_.service->receivedFrames(QStringLiteral("agent_session_bind"));
    QCOMPARE(sent.size(), 1u);
    // The bind names both sides, the chat s_code and the working session cs_docs, along with the
    // directory and title of the row that was clicked.
    const Json payload = sent[0]["frame"]["payload"];
    QCOMPARE(payload["agent_id"], Json("a_code"));
    QCOMPARE(payload["session_id"], Json("s_code"));
    QCOMPARE(payload["cwd"], Json("/home/alice/api"));
    QCOMPARE(payload["agent_session_id"], Json("cs_docs"));
    QCOMPARE(payload["title"], Json("API reference"));

    // Opened again: the list is asked afresh and shows the session bound to this chat.
    view = openDialog(row);
    QVERIFY(view);
    // One request for each of the two openings, so the second list does not rest on the cached one
    // alone.
    QCOMPARE(chat_.service->receivedFrames(QStringLiteral("agent_session_bindings_list")).size(),
             2u);
    // Bound just now: the newest of its directory.
    QCOMPARE(view->entryRows().at(0)->binding().agentSessionId, QStringLiteral("cs_docs"));
    QCOMPARE(view->entryRows().at(0)->binding().yorbSessionId, QStringLiteral("s_code"));
  }

  void aPendingBindIsToldAndTheDialogStays_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    // This message is a translation key; the test turns it into the shown text. The other row's is
    // compared as it stands, the code and the error joined by a colon.
    QTest::newRow("binding pending") << "binding_pending"
                                     << "the agent is still binding"
                                     << "session_list_binding_pending";
    QTest::newRow("an agent error") << "agent_offline"
                                    << "no worker"
                                    << "agent_offline: no worker";
  }
  void aPendingBindIsToldAndTheDialogStays() {
    QFETCH(QString, code);
    QFETCH(QString, error);
    QFETCH(QString, message);
    // Translated in the test body, where the row's key is told from plain text by its prefix.
    if (message.startsWith(u"session_list_")) message = i18n::tr(message);
    // Set up before the chat opens, so the count of one below also covers bars shown on the way
    // there.
    SnackbarCapture bars;
    chat::AgentToolbarRow* row = openChat();
    QVERIFY(row);
    agentrun::AgentSessionListView* view = openDialog(row);
    QVERIFY(view);
    // Has to be scripted before the click, as it replaces the service's own answer to the bind.
    QVERIFY(chat_.service->scriptSocketReply(
        QStringLiteral("agent_session_bind"),
        Json{{"cmd", "agent_session_bind_resp"},
             {"payload", {{"code", code.toStdString()}, {"error", error.toStdString()}}}}));
    // The create button sends a bind as well, so this covers the way that starts from no listed
    // row.
    QTRY_VERIFY(pointerReaches(view->createButton()));
    QVERIFY(clickAsUser(view->createButton()));
    QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
    QCOMPARE(bars.last().message, message);
    QVERIFY(shownDialog());
    // The key of the running bind is cleared after the failure too, so the open dialog does not go
    // on showing one as under way.
    QTRY_VERIFY(view->bindingKey().isEmpty());
  }
};

YORB_TEST(AgentSessionBindingDevServiceTest)
#include "AgentSessionBindingDevServiceTest.moc"
