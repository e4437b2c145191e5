// The skills panel, the skill library sheet and the skill editor as a user drives them: through
// the window with the pointer and the keyboard, against a scripted chat socket and the local
// service, and their pictures for the screens gallery.
#include "ImTestSupport.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "SnackbarCapture.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/ui/ChatSkillsPanel.h"
#include "connector/ui/SkillEditorSheet.h"
#include "connector/ui/SkillLibraryPage.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "im/ImService.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The demo host's toolbar snapshot: commands in every sync state and library skills in every
// scope state.
Json demoSnapshot() {
  // All library skills share one owner and differ in their two scope states: g for global and p
  // for project.
  const auto libSkill = [](const char* name, const char* desc, const char* g, const char* p) {
    return Json{{"name", name},
                {"description", desc},
                {"owner_id", "1001"},
                {"enable_scopes", {{"global", g}, {"project", p}}}};
  };
  // Built like the others, then given another owner id, which is all that sets it apart in form.
  Json system = libSkill("yorb-basics", "How to work in Yorb chats", "link", "link");
  system["owner_id"] = "0";
  // A single toolbar item, which the tests read as items.at(0). The draft-post and lint commands
  // leave out exec and description, so the parser also meets entries with only some of their
  // fields.
  return Json{
      {"session_id", "s1"},
      {"agent_id", "a1"},
      {"items",
       {{{"item_id", "skills"},
         {"local_action", "client:command_list"},
         {"label", "Skills"},
         {"commands",
          {{{"id", "code-review"},
            {"name", "code-review"},
            {"exec", "code-review"},
            {"description", "Review a diff for bugs and style"},
            {"sync_state", "synced"}},
           {{"id", "summarize"},
            {"name", "summarize"},
            {"exec", "summarize"},
            {"description", "Summarize the conversation so far, with the decisions taken and "
                            "the questions still open, in a few short paragraphs"},
            {"sync_state", "modified"}},
           {{"id", "draft-post"}, {"name", "draft-post"}, {"sync_state", "unsynced"}},
           {{"id", "lint"}, {"name", "lint"}, {"managed", true}, {"sync_state", "modified"}}}}}}},
      {"library_skills",
       {libSkill("code-review", "Review a diff for bugs and style", "link", "none"),
        libSkill("release-notes", "Draft release notes from merged changes", "unmanaged", "none"),
        libSkill("translate", "Translate documents", "link", "broken"),
        libSkill("db-migrate", "Plan a database migration", "conflict", "blocked"),
        libSkill("gpu-profiler", "Profile GPU kernels", "unavailable", "unavailable"), system}}};
}

// The last overlay entry is the one on top. The result is null when there is no overlay, when it
// is empty, or when its last entry is not a modal route, so callers can poll it while a route
// opens or closes.
core::ModalRoute* topRoute() {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay || overlay->entries().isEmpty()) return nullptr;
  return qobject_cast<core::ModalRoute*>(overlay->entries().last());
}

// Searches only the topmost route, so a widget of the same name in a route beneath is not found.
// Null while no route is open, which lets QTRY_VERIFY wait on it. An empty name matches the first
// child of type T.
template <class T> T* inTopRoute(const QString& name = {}) {
  core::ModalRoute* route = topRoute();
  return route ? route->findChild<T*>(name) : nullptr;
}

// Dismisses from the top down and lets events run, so that each route can leave the overlay. If
// the same route is still on top after that, the loop stops instead of spinning for ever. The old
// pointer is only compared by then, never followed.
void closeAllRoutes() {
  while (core::ModalRoute* route = topRoute()) {
    route->dismiss();
    QCoreApplication::processEvents();
    if (route == topRoute()) break;
  }
}

} // namespace

class SkillScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window_;

private Q_SLOTS:
  // Each test gets a new window with its own overlay, made after the look is reset so that it
  // starts in the default one.
  void init() {
    core::Preferences::resetForTesting();
    applyScreenLook({});
    window_ = overlayHostWindow({1280, 800});
  }
  void cleanup() {
    // The routes stand on the window's overlay, so they are closed while the window still exists.
    closeAllRoutes();
    window_.reset();
  }

  // Follows one skill from the library tab to the text field: enable, choose a scope, confirm the
  // replacement, send the frame, take the answer, insert the text. Then it picks a command through
  // the search.
  void thePanelEnablesReplacesAndInserts() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    SnackbarCapture bars;
    // The snapshot goes through the parser, so the panel gets what a message from the host would
    // give it.
    const auto snapshot = agentrun::AgentToolbarSnapshot::fromJson(demoSnapshot());
    QStringList inserted;
    QList<agentrun::AgentToolbarCommand> chosen;
    connector::ChatSkillsPanelInputs inputs;
    inputs.title = QStringLiteral("Skills");
    inputs.commands = snapshot.items.at(0).commands;
    inputs.librarySkills = snapshot.librarySkills;
    inputs.itemId = QStringLiteral("skills");
    inputs.agentId = QStringLiteral("a1");
    inputs.sessionId = QStringLiteral("s1");
    inputs.im = h.im.get();
    // Both callbacks write to locals of this test by reference, so they must not be called once it
    // has returned.
    inputs.insertText = [&inserted](const QString& text) { inserted << text; };
    inputs.onCommandChosen = [&chosen](const agentrun::AgentToolbarCommand& c) { chosen << c; };
    connector::ChatSkillsPanel* panel = connector::showChatSkillsPanel(window_.get(), inputs);
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(panel->width() <= connector::kSkillsPanelMaxWidth);
    QVERIFY(panel->list()->findChild<QWidget*>(QStringLiteral("chatSkillCommand_summarize")));

    // The library tab, through the tab bar.
    QTabBar* tabs = panel->tabs();
    QVERIFY(clickAsUser(tabs, tabs->tabRect(1).center()));
    // The panel hands out another list after the tab change, so list() is asked again each time
    // and its object name tells when the switch has happened.
    QTRY_VERIFY(panel->list()->objectName() == u"chatSkillsLibraryList");
    auto* notes =
        panel->list()->findChild<QWidget*>(QStringLiteral("chatSkillLibrary_release-notes"));
    QVERIFY(notes);
    // Looked up inside the release-notes row, because the button's name does not say which skill
    // it belongs to.
    auto* enable = notes->findChild<QAbstractButton*>(QStringLiteral("chatSkillEnable"));
    QVERIFY(enable && pointerReaches(enable));
    QVERIFY(clickAsUser(enable));
    QWidget* global = nullptr;
    // The global scope of release-notes is "unmanaged" in the snapshot. It can be chosen, but
    // choosing it must lead to a second question before anything is sent.
    QTRY_VERIFY((global = inTopRoute<QWidget>(QStringLiteral("skillChoice_global"))));
    QVERIFY(global->isEnabled());
    QVERIFY(clickAsUser(global));
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = inTopRoute<QPushButton>(QStringLiteral("confirmButton"))));
    QCOMPARE(confirm->text(), i18n::tr(u"chat_skill_library_replace_dir_confirm"));
    QVERIFY(clickAsUser(confirm));
    QTRY_COMPARE(h.record().sent("agent_skill_enable").size(), size_t(1));
    const Json frame = h.record().sent("agent_skill_enable").at(0);
    // The confirmed replacement has to travel in the request itself, together with the chosen
    // scope.
    QCOMPARE(frame["payload"]["force"], Json("replace_with_link"));
    QCOMPARE(frame["payload"]["scope"], Json("global"));
    // The answer carries the seq of the request, which ties the two together. The insert and the
    // message are checked only after it has been delivered.
    h.channel().deliver(Json{
        {"cmd", "agent_skill_enable_resp"}, {"seq", frame["seq"]}, {"payload", Json::object()}});
    // A slash, the skill's name and a trailing space, so the user can go on typing right after it.
    QTRY_COMPARE(inserted, QStringList{"/release-notes "});
    QTRY_VERIFY(bars.size() == 1);
    QCOMPARE(bars.last().durationMs, 4000);
    QVERIFY(bars.last().atBottom);

    // The search filters both tabs; a command row hands its command back and closes the panel.
    QVERIFY(clickAsUser(tabs, tabs->tabRect(0).center()));
    panel->searchField()->setFocus();
    // Typed in capitals to show that case does not matter: "SUMM" keeps summarize and drops
    // code-review.
    QTest::keyClicks(panel->searchField(), QStringLiteral("SUMM"));
    QTRY_VERIFY(
        !panel->list()->findChild<QWidget*>(QStringLiteral("chatSkillCommand_code-review")));
    // Looked up only after the filter has taken effect, so the press goes to the row the filtered
    // list shows.
    auto* summarize =
        panel->list()->findChild<QWidget*>(QStringLiteral("chatSkillCommand_summarize"));
    QVERIFY(summarize);
    QTRY_VERIFY(pointerReaches(summarize, {20, 12}));
    QVERIFY(clickAsUser(summarize, {20, 12}));
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0].name, QStringLiteral("summarize"));
    // No route is left, so choosing the command has closed the panel without a further press.
    QTRY_VERIFY(!topRoute());
  }

  // Both tabs at two sizes in each look. The item, agent and session ids are left out, as nothing
  // is enabled or inserted here.
  void panelPictures() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const auto snapshot = agentrun::AgentToolbarSnapshot::fromJson(demoSnapshot());
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      connector::ChatSkillsPanelInputs inputs;
      inputs.title = QStringLiteral("Skills");
      inputs.commands = snapshot.items.at(0).commands;
      inputs.librarySkills = snapshot.librarySkills;
      inputs.im = h.im.get();
      // Opened after the look is applied and closed at the end of each round, so no panel carries
      // over from one look to the next.
      connector::ChatSkillsPanel* panel = connector::showChatSkillsPanel(window_.get(), inputs);
      QVERIFY(panel);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // The round for the first size ends on the library tab, so the first tab has to be set
        // again for the second.
        panel->tabs()->setCurrentIndex(0);
        QVERIFY(!grabScreen(window_.get(), QStringLiteral("connector"),
                            screenName(QStringLiteral("skills-panel-enabled"), look), size,
                            look.dark)
                     .isEmpty());
        panel->tabs()->setCurrentIndex(1);
        QVERIFY(!grabScreen(window_.get(), QStringLiteral("connector"),
                            screenName(QStringLiteral("skills-panel-library"), look), size,
                            look.dark)
                     .isEmpty());
      }
      closeAllRoutes();
    }
    applyScreenLook({});
  }

  // One sheet taken through its whole life: edit a skill, view a system skill, create one, delete
  // it. The steps build on each other, and the counts of four and then three skills rest on the
  // service starting with three.
  void theLibraryCreatesEditsAndOpensSystemSkillsReadOnly() {
    SignedInService signedIn;
    QVERIFY(signedIn.ready());
    SnackbarCapture bars;
    core::ServiceRegistry registry;
    auto* controller = new connector::SkillLibraryController(signedIn.service.baseUrl().toString());
    // The client is bound to the signed-in service, and the controller put into the registry,
    // before the sheet opens, so that the page finds this one.
    signedIn.binder()(controller->client());
    registry.put(controller);
    connector::SkillLibraryPage* page = connector::openLibrarySheet(window_.get(), registry);
    QVERIFY(page);
    // Compares addresses: the registry must give back the controller made here and not a second
    // one.
    QCOMPARE(&connector::SkillLibraryController::in(registry), controller);
    // The list may not exist yet while the skills load, so it is tested for before it is searched.
    QTRY_VERIFY(page->list() &&
                page->list()->findChild<QWidget*>(QStringLiteral("skillLibraryRow_sk_review")));

    // A listed skill without content is fetched before its editor opens.
    auto* review = page->list()->findChild<QWidget*>(QStringLiteral("skillLibraryRow_sk_review"));
    QVERIFY(clickAsUser(review, {30, 12}));
    QTRY_VERIFY(page->editor());
    connector::SkillEditorSheet* editor = page->editor();
    QVERIFY(editor->contentField()->toPlainText().startsWith(QStringLiteral("# Code review")));
    QVERIFY(editor->saveButton());
    // With the old name selected, typing replaces it. The spaces around the new name must be gone
    // from the request, which carries just "review".
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), QStringLiteral("  review  "));
    QVERIFY(clickAsUser(editor->saveButton()));
    QTRY_VERIFY(!page->editor());
    QTRY_VERIFY(signedIn.service.requests(QStringLiteral("/skills/sk_review")).size() == 1);
    QCOMPARE(signedIn.service.requests(QStringLiteral("/skills/sk_review"))[0]["body"]["name"],
             Json("review"));

    // A system skill opens read-only: no save button, no delete button on its row.
    // The list shown after the reload: the save's reload is over and its rebuild has run, so the
    // row pressed below is the one on screen.
    QTRY_VERIFY(!controller->loading.value());
    QCoreApplication::processEvents();
    // Calling processEvents without a running event loop does not carry out deferred deletions.
    // Sending them here removes rows dropped by the rebuild, which findChild could still return.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A QPointer turns null when the row is deleted, so a rebuild cannot leave it pointing at a
    // dead widget.
    QPointer<QWidget> system;
    QTRY_VERIFY((system = page->list()->findChild<QWidget*>(
                     QStringLiteral("skillLibraryRow_sys_yorb_basics"))) &&
                pointerReaches(system, {30, 12}));
    QVERIFY(!system->findChild<QWidget*>(QStringLiteral("skillLibraryDelete")));
    QVERIFY(page->isVisible());
    // Read before the click, so that a failed press reports the class of the widget that was under
    // the pointer at that moment.
    QWidget* under = widgetUnderPointer(system, {30, 12});
    const QString pressed =
        under ? QString::fromLatin1(under->metaObject()->className()) : QString();
    QVERIFY2(clickAsUser(system, {30, 12}), qPrintable(pressed));
    QTRY_VERIFY(page->editor());
    QVERIFY(page->editor()->isReadOnly() && !page->editor()->saveButton());
    QVERIFY(page->editor()->nameField()->isReadOnly());
    // With no save button to press, the editor is closed through its route, which is on top of the
    // library's.
    topRoute()->dismiss();
    QTRY_VERIFY(!page->editor());

    // A new skill: a blank content sends nothing; then it is created and listed.
    QVERIFY(clickAsUser(page->newButton()));
    QTRY_VERIFY(page->editor());
    // The earlier pointer belongs to an editor that has closed, so it is taken anew.
    editor = page->editor();
    QVERIFY(!editor->isReadOnly());
    QTest::keyClicks(editor->nameField(), QStringLiteral("notes"));
    QTest::keyClicks(editor->contentField(), QStringLiteral("   "));
    QVERIFY(clickAsUser(editor->saveButton()));
    // Gives work queued by the press a chance to run before the requests are counted.
    QCoreApplication::processEvents();
    QVERIFY(signedIn.service.requests(QStringLiteral("/skills")).size() >= 1);
    // The same path also serves the list, so the total number of requests proves nothing; only the
    // POSTs show a creation. Each match adds 1, as the comparison is a bool.
    const auto posts = [&] {
      int n = 0;
      for (const Json& r : signedIn.service.requests(QStringLiteral("/skills")))
        n += r["method"] == Json("POST");
      return n;
    };
    QCOMPARE(posts(), 0);
    // Typed into the same editor, which the refused save must have left open.
    QTest::keyClicks(editor->contentField(), QStringLiteral("Take notes."));
    QVERIFY(clickAsUser(editor->saveButton()));
    QTRY_VERIFY(!page->editor());
    QCOMPARE(posts(), 1);
    QTRY_VERIFY(controller->skills.value().size() == 4);

    // Deleting asks first; the row goes after the reload.
    const QString id = controller->skills.value().last().id;
    QAbstractButton* remove = nullptr;
    QTRY_VERIFY((remove = page->list()->findChild<QAbstractButton*>(
                     QStringLiteral("skillLibraryDelete"))) &&
                page->list()->findChild<QWidget*>(QStringLiteral("skillLibraryRow_") + id));
    // The first lookup only waited for a delete button to exist, and it may have found that of
    // another row. This one searches inside the new skill's row, so the right skill is deleted.
    remove = page->list()
                 ->findChild<QWidget*>(QStringLiteral("skillLibraryRow_") + id)
                 ->findChild<QAbstractButton*>(QStringLiteral("skillLibraryDelete"));
    QTRY_VERIFY(pointerReaches(remove));
    QVERIFY(clickAsUser(remove));
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = inTopRoute<QPushButton>(QStringLiteral("confirmButton"))));
    QVERIFY(clickAsUser(confirm));
    QTRY_VERIFY(controller->skills.value().size() == 3);
    // The controller's list shrinks first and the rows follow, so the row's removal gets a wait of
    // its own.
    QTRY_VERIFY(!page->list()->findChild<QWidget*>(QStringLiteral("skillLibraryRow_") + id));
    // Counts from the start of the test: neither the saves, the blank one included, nor the
    // deletion may show a message.
    QCOMPARE(bars.size(), 0);
  }

  // Pictures of the library and of an editor over it. One controller serves all looks, while the
  // sheet is opened anew for each.
  void libraryPictures() {
    SignedInService signedIn;
    QVERIFY(signedIn.ready());
    core::ServiceRegistry registry;
    auto* controller = new connector::SkillLibraryController(signedIn.service.baseUrl().toString());
    signedIn.binder()(controller->client());
    registry.put(controller);
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      connector::SkillLibraryPage* page = connector::openLibrarySheet(window_.get(), registry);
      QVERIFY(page);
      // The controller keeps its skills between looks, so from the second look on the count alone
      // could be right while a reload is still running; loading has to be over too.
      QTRY_VERIFY(controller->skills.value().size() == 3 && !controller->loading.value());
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)})
        QVERIFY(!grabScreen(window_.get(), QStringLiteral("connector"),
                            screenName(QStringLiteral("skill-library"), look), size, look.dark)
                     .isEmpty());
      auto* review = page->list()->findChild<QWidget*>(QStringLiteral("skillLibraryRow_sk_review"));
      QVERIFY(review);
      // Opened directly on the second listed skill, without a press. The returned task is kept in
      // a variable so that it lives on while the editor opens and is pictured.
      auto opening = page->openEditor(controller->skills.value().at(1));
      QTRY_VERIFY(page->editor());
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)})
        QVERIFY(!grabScreen(window_.get(), QStringLiteral("connector"),
                            screenName(QStringLiteral("skill-editor"), look), size, look.dark)
                     .isEmpty());
      // Closes the editor and then the library beneath it, so the next look starts from an empty
      // overlay.
      closeAllRoutes();
    }
    applyScreenLook({});
  }
};

YORB_TEST(SkillScreensTest)
#include "SkillScreensTest.moc"
