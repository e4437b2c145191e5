// The agent skills panel's rules and flows without a window: ordering and lookup of commands,
// what a row offers, and the enable, disable, upload, guide and refresh flows over a scripted
// chat socket on a fake clock, with the panel's questions answered by the test.
#include "ImTestSupport.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "connector/skills/ChatSkillsPanelState.h"
#include "core/i18n/Translations.h"
#include "im/ImService.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using connector::ChatSkillsPanelState;
using connector::LibraryTrailing;
using connector::SyncTrailing;
using LS = agentrun::LibrarySkillScopeState;

// Needed for the Json column of commandsForItem_data, whose cells QTest keeps in metatype storage.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Without the last two arguments a command has no sync state and is not managed, and its row then
// offers nothing to upload.
agentrun::AgentToolbarCommand command(const char* id, const char* name, const char* exec,
                                      std::optional<agentrun::SkillSyncState> sync = {},
                                      bool managed = false) {
  agentrun::AgentToolbarCommand c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name);
  c.exec = QString::fromUtf8(exec);
  c.syncState = sync;
  c.managed = managed;
  return c;
}

// The default owner "7" stands for an ordinary user. Owner "0" makes the skill the system's, which
// takes away its buttons and its guide.
agentrun::LibrarySkill skill(const char* name, LS global, LS project, const char* owner = "7") {
  agentrun::LibrarySkill s;
  s.name = QString::fromUtf8(name);
  s.ownerId = QString::fromUtf8(owner);
  s.globalScope = global;
  s.projectScope = project;
  return s;
}

// The coroutine waits for nothing, so the tests can look at the sent frames right after the call
// that asked. The answer is passed by value and does not change if the fixture's scope is set anew
// later.
core::Task<std::optional<QString>> answerScope(std::optional<QString> scope) {
  co_return scope;
}
core::Task<bool> answerConfirm(bool yes) {
  co_return yes;
}

QStringList names(const QList<agentrun::AgentToolbarCommand>& commands) {
  QStringList out;
  for (const auto& c : commands)
    out << c.name;
  return out;
}

// A panel's state on a scripted, signed-in chat socket, the user's answers set by the test.
struct PanelFixture {
  // Declared before state, so it is destroyed after it: the panel's state holds a plain pointer to
  // the harness's chat service.
  ImHarness h;
  // The answer to the scope question: "global", "project", or nothing when the user dismisses it.
  std::optional<QString> scope;
  bool confirms = true;
  // Counts the confirmations only. The scope question does not raise it.
  int asked = 0;
  QStringList messages;
  QStringList inserted;
  QList<agentrun::AgentToolbarCommand> chosen;
  std::unique_ptr<ChatSkillsPanelState> state;

  // Returns false when the sign-in fails, and state is then still null, so callers must check the
  // result before they use it. The callbacks capture this, so the fixture must not be moved
  // afterwards.
  bool start(QList<agentrun::AgentToolbarCommand> commands, QList<agentrun::LibrarySkill> library) {
    if (!h.connectAndAuthenticate()) return false;
    connector::ChatSkillsPanelInputs inputs;
    inputs.title = QStringLiteral("Skills");
    inputs.commands = std::move(commands);
    inputs.librarySkills = std::move(library);
    // The item and agent ids here are the ones the snapshot in the refresh test carries.
    inputs.itemId = QStringLiteral("skills");
    inputs.agentId = QStringLiteral("a1");
    inputs.sessionId = QStringLiteral("s1");
    inputs.im = h.im.get();
    inputs.insertText = [this](const QString& text) { inserted << text; };
    inputs.onCommandChosen = [this](const agentrun::AgentToolbarCommand& c) { chosen << c; };
    connector::ChatSkillsPanelHooks hooks;
    hooks.chooseScope = [this](agentrun::LibrarySkill, bool) { return answerScope(scope); };
    hooks.confirm = [this](QString, QString, QString, QString) {
      ++asked;
      return answerConfirm(confirms);
    };
    hooks.message = [this](const QString& text) { messages << text; };
    state = std::make_unique<ChatSkillsPanelState>(std::move(inputs), std::move(hooks));
    return true;
  }

  std::vector<Json> sent(const char* cmd) { return h.record().sent(cmd); }
  // Answers the latest request of that command: it copies the request's seq and adds _resp to the
  // command name. At least one such request must have been sent, because back() needs a non-empty
  // list. Payload members such as "error" decide whether the flow takes it as a failure.
  void reply(const char* cmd, const Json& payload) {
    const Json seq = h.record().sent(cmd).back()["seq"];
    h.channel().deliver(
        Json{{"cmd", std::string(cmd) + "_resp"}, {"seq", seq}, {"payload", payload}});
    // Runs what the reply has queued, so that callers can check the new state at once.
    h.settleMainLane();
  }
};

// Expected messages are built from the same translations the panel uses, so a change of wording
// does not break the tests.
QString trName(QStringView key, const QString& name) {
  return i18n::tr(key, {{QStringLiteral("name"), name}});
}

} // namespace

class ChatSkillsPanelStateTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { installShippedTranslations(QStringLiteral("en_US")); }
  // Runs before each test and each data row, so preferences stored by one cannot reach the next.
  void init() { core::Preferences::resetForTesting(); }

  // The text of a command is its exec, else its id, else its name. Usage is looked up by that
  // text, so the order below can be tested with commands that have just a name.
  void commandTextAndUsageOrder() {
    QCOMPARE(connector::commandText(command("id", "name", "exec")), QStringLiteral("exec"));
    QCOMPARE(connector::commandText(command("id", "name", "")), QStringLiteral("id"));
    QCOMPARE(connector::commandText(command("", "name", "")), QStringLiteral("name"));
    QStringList recent;
    for (int i = 0; i < 50; ++i)
      recent << QStringLiteral("old%1").arg(i);
    // With "c" put in front and "a" put at index 2, the list begins c, old0, a, old1. It then has
    // 52 entries, so "past-fifty" lands at index 52.
    recent.prepend(QStringLiteral("c"));
    recent.insert(2, QStringLiteral("a"));
    recent << QStringLiteral("past-fifty");
    QCOMPARE(connector::skillUsageRank(QStringLiteral("c"), recent), 0);
    QCOMPARE(connector::skillUsageRank(QStringLiteral("a"), recent), 2);
    // An entry too far down the list ranks the same as a text that is not ranked at all, such as
    // the empty one on the next line: both give 51.
    QCOMPARE(connector::skillUsageRank(QStringLiteral("past-fifty"), recent), 51);
    QCOMPARE(connector::skillUsageRank(QString(), recent), 51);
    const QList<agentrun::AgentToolbarCommand> commands = {
        command("", "x", ""), command("", "a", ""), command("", "y", ""), command("", "c", "")};
    // "c" has rank 0 and "a" rank 2. "x" and "y" tie at 51 and keep the order they had, so the
    // sort must be stable.
    QCOMPARE(names(connector::orderCommandsByUsage(commands, &recent)),
             QStringList({"c", "a", "x", "y"}));
    // Without the usage service the toolbar's order stays.
    QCOMPARE(names(connector::orderCommandsByUsage(commands, nullptr)),
             QStringList({"x", "a", "y", "c"}));
  }

  void commandsForItem_data() {
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<Json>("items");
    QTest::addColumn<QStringList>("commands");
    const auto item = [](const char* id, const char* action, const char* local, const char* cmd) {
      return Json{{"item_id", id},
                  {"action_id", action},
                  {"local_action", local},
                  {"commands", {{{"name", cmd}}}}};
    };
    // The item found through its action stands after "other", so the second row can tell a match
    // by action from a plain pick of the first list.
    const Json all = {item("other", "", "client:command_list", "first"),
                      item("mine", "", "client:command_list", "mine"),
                      item("x", "skills", "client:command_list", "by-action"),
                      item("mine2", "", "show_queue", "not-a-list")};
    // The blanks around the id are trimmed before the search.
    QTest::newRow("the item by id") << " mine " << all << QStringList{"mine"};
    QTest::newRow("then the skills item") << "gone" << all << QStringList{"by-action"};
    QTest::newRow("then the first command list")
        << "" << Json{all[0], all[3]} << QStringList{"first"};
    // The id does match, but the item's local action is show_queue, so its commands are not
    // offered.
    QTest::newRow("an item that is no command list does not count")
        << "mine2" << Json{all[3]} << QStringList{};
  }
  void commandsForItem() {
    QFETCH(QString, itemId);
    QFETCH(Json, items);
    QFETCH(QStringList, commands);
    const auto snapshot = agentrun::AgentToolbarSnapshot::fromJson(Json{{"items", items}});
    QCOMPARE(names(connector::commandsForItem(snapshot, itemId)), commands);
  }

  void libraryRowsOffer_data() {
    // The states and the trailing are carried as int, which spares the enums a metatype
    // declaration. The test casts them back.
    QTest::addColumn<int>("global");
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("trailing");
    QTest::addColumn<bool>("disable");
    // A broken link counts as held, just like a whole one, so there is something to disable.
    QTest::newRow("link + broken: both buttons")
        << int(LS::link) << int(LS::broken) << "7" << int(LibraryTrailing::buttons) << true;
    QTest::newRow("none + none: enable only")
        << int(LS::none) << int(LS::none) << "7" << int(LibraryTrailing::buttons) << false;
    QTest::newRow("both unavailable: the guide") << int(LS::unavailable) << int(LS::unavailable)
                                                 << "7" << int(LibraryTrailing::guide) << false;
    // The owner outweighs the states: none in both scopes would otherwise give buttons, as two
    // rows above.
    QTest::newRow("owner 0 is the system's")
        << int(LS::none) << int(LS::none) << "0" << int(LibraryTrailing::system) << false;
  }
  void libraryRowsOffer() {
    QFETCH(int, global);
    QFETCH(int, project);
    QFETCH(QString, owner);
    QFETCH(int, trailing);
    QFETCH(bool, disable);
    PanelFixture f;
    // The temporary bytes live until the end of this statement, and skill() copies them into a
    // QString before that.
    auto s = skill("x", LS(global), LS(project), owner.toUtf8().constData());
    QVERIFY(f.start({}, {s}));
    QCOMPARE(int(f.state->libraryRowTrailing(s)), trailing);
    QCOMPARE(ChatSkillsPanelState::offersDisable(s), disable);
    // The two loops do not depend on the row. Together they pin the seven states: three can be
    // enabled, and the other four, an existing link among them, cannot.
    for (LS state : {LS::none, LS::unmanaged, LS::broken})
      QVERIFY(connector::canEnableInScope(state));
    for (LS state : {LS::link, LS::conflict, LS::blocked, LS::unavailable})
      QVERIFY(!connector::canEnableInScope(state));
  }

  // The query is trimmed and compared without case against names and descriptions. One query
  // filters both tabs, and an empty one brings all entries back.
  void searchFindsBothTabsInAnyCase() {
    PanelFixture f;
    agentrun::AgentToolbarCommand deploy = command("d", "Deploy", "deploy");
    deploy.description = QStringLiteral("Ship it");
    auto review = skill("code-review", LS::none, LS::none);
    review.description = QStringLiteral("Looks at DIFFS");
    QVERIFY(
        f.start({deploy, command("t", "test", "test")}, {review, skill("x", LS::none, LS::none)}));
    f.state->setQuery(QStringLiteral("  DEPLOY "));
    QCOMPARE(names(f.state->filteredCommands()), QStringList{"Deploy"});
    QVERIFY(f.state->filteredLibrary().isEmpty());
    f.state->setQuery(QStringLiteral("diffs"));
    QCOMPARE(f.state->filteredLibrary().size(), 1);
    f.state->setQuery(QString());
    QCOMPARE(f.state->filteredCommands().size(), 2);
  }

  // An unmanaged folder in the chosen scope would be replaced, so the flow asks first. A refusal
  // sends nothing, while consent sends the request with force set to replace_with_link.
  void enableAsksTheScopeAndReplacesAnUnmanagedFolder() {
    PanelFixture f;
    QVERIFY(f.start({}, {skill("review", LS::unmanaged, LS::none)}));
    f.scope = QStringLiteral("global");
    f.confirms = false;
    // The skill is read from the list again for each call, because a successful reply changes the
    // list's entry.
    f.state->enableSkill(f.state->libraryList().at(0));
    QCOMPARE(f.asked, 1);
    QVERIFY(f.sent("agent_skill_enable").empty());

    f.confirms = true;
    f.state->enableSkill(f.state->libraryList().at(0));
    QCOMPARE(f.sent("agent_skill_enable").size(), size_t(1));
    QCOMPARE(f.sent("agent_skill_enable")[0]["payload"]["force"], Json("replace_with_link"));
    // Until the reply comes the row shows progress in place of its buttons.
    QCOMPARE(f.state->libraryRowTrailing(f.state->libraryList().at(0)), LibraryTrailing::progress);
    f.reply("agent_skill_enable", Json::object());
    // The chosen scope turns to link without a refresh, and the other scope is left as it was.
    QCOMPARE(f.state->libraryList().at(0).globalScope, LS::link);
    QCOMPARE(f.state->libraryList().at(0).projectScope, LS::none);
    // The blank after the name is part of the inserted text, so the user can type on directly.
    QCOMPARE(f.inserted, QStringList{"/review "});
    QCOMPARE(f.messages, QStringList{trName(u"chat_skill_library_enable_success", "review")});
  }

  // Each row puts its state into the project scope, the one the test chooses. A broken link is
  // replaced without the question an unmanaged folder needs.
  void enableInOtherStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<bool>("asks");
    QTest::newRow("broken: no question, no force") << int(LS::broken) << true << false;
    QTest::newRow("conflict: a message only") << int(LS::conflict) << false << false;
    QTest::newRow("blocked: nothing") << int(LS::blocked) << false << false;
  }
  void enableInOtherStates() {
    QFETCH(int, state);
    QFETCH(bool, sends);
    QFETCH(bool, asks);
    PanelFixture f;
    QVERIFY(f.start({}, {skill("review", LS::none, LS(state))}));
    f.scope = QStringLiteral("project");
    f.state->enableSkill(f.state->libraryList().at(0));
    QCOMPARE(f.asked > 0, asks);
    const auto frames = f.sent("agent_skill_enable");
    QCOMPARE(!frames.empty(), sends);
    // The list of frames is empty in the rows that send nothing, so the first frame is read only
    // behind this condition.
    if (sends) QVERIFY(!frames[0]["payload"].contains("force"));
    if (LS(state) == LS::conflict)
      QCOMPARE(f.messages, QStringList{trName(u"chat_skill_library_conflict_blocked", "review")});
  }

  void aSilentHostEndsTheEnableWithTheTimeOut() {
    PanelFixture f;
    QVERIFY(f.start({}, {skill("review", LS::none, LS::none)}));
    f.scope = QStringLiteral("project");
    f.state->enableSkill(f.state->libraryList().at(0));
    QCOMPARE(f.sent("agent_skill_enable").size(), size_t(1));
    // The fake clock moves past the wait, so no real time is spent. No reply was delivered, and
    // the flow has to end by itself.
    f.h.clock->advance(15000);
    QCOMPARE(f.messages, QStringList{i18n::tr(u"chat_skill_library_enable_failed",
                                              {{QStringLiteral("error"),
                                                QStringLiteral("Exception: 启用请求超时")}})});
    // The failure must release the row and leave the scope as it was, or the skill could not be
    // tried again from a true state.
    QVERIFY(f.state->busySkillKeys().isEmpty());
    QCOMPARE(f.state->libraryList().at(0).projectScope, LS::none);
    QVERIFY(f.inserted.isEmpty());
  }

  // "both" has a link in one scope and a broken one in the other, so the scope must be asked, and
  // a dismissal sends nothing. "one" is held by the project alone and goes out with that scope
  // although the fixture's answer is still empty.
  void disableAsksTheScopeOnlyWhenBothHoldIt() {
    PanelFixture f;
    QVERIFY(f.start({}, {skill("both", LS::link, LS::broken), skill("one", LS::none, LS::link)}));
    f.scope = std::nullopt; // dismissed
    f.state->chooseDisableScope(f.state->libraryList().at(0));
    QVERIFY(f.sent("agent_skill_disable").empty());
    f.state->chooseDisableScope(f.state->libraryList().at(1));
    QCOMPARE(f.sent("agent_skill_disable").at(0)["payload"]["scope"], Json("project"));
    // The busy key is made of name, action and scope, so other actions and scopes of the same
    // skill have keys of their own.
    QVERIFY(f.state->busySkillKeys().contains(QStringLiteral("one:disable:project")));
    f.reply("agent_skill_disable", Json::object());
    QCOMPARE(f.state->libraryList().at(1).projectScope, LS::none);
    QCOMPARE(f.messages, QStringList{trName(u"chat_skill_library_disable_success", "one")});
  }

  void uploadAsksForModifiedAndShowsSyncedAfterwards() {
    using SS = agentrun::SkillSyncState;
    PanelFixture f;
    const auto modified = command("m", "mod", "", SS::modified);
    const auto unsynced = command("u", "uns", "", SS::unsynced);
    const auto managed = command("g", "man", "", SS::modified, true);
    QVERIFY(f.start({modified, unsynced, managed, command("n", "none", "")}, {}));
    // A managed command offers no upload although its state is modified, and a command without a
    // sync state offers none either.
    QCOMPARE(f.state->syncStatusTrailing(managed), SyncTrailing::nothing);
    QCOMPARE(f.state->syncStatusTrailing(command("n", "none", "")), SyncTrailing::nothing);
    QCOMPARE(f.state->syncStatusTrailing(modified), SyncTrailing::needsUpload);

    // An unsynced skill goes up without a question, whereas the modified one further down needs a
    // confirmation.
    f.state->uploadSkill(unsynced);
    QCOMPARE(f.asked, 0);
    QCOMPARE(f.sent("agent_skill_upload").size(), size_t(1));
    QCOMPARE(f.state->syncStatusTrailing(unsynced), SyncTrailing::progress);
    // The reply did arrive, but its error member makes it a failure. The row returns to
    // needsUpload, so the upload can be repeated.
    f.reply("agent_skill_upload", Json{{"error", "disk full"}});
    QCOMPARE(f.state->syncStatusTrailing(unsynced), SyncTrailing::needsUpload);
    QCOMPARE(f.messages.last(),
             i18n::tr(u"chat_skill_upload_failed",
                      {{QStringLiteral("error"), QStringLiteral("Exception: disk full")}}));

    f.state->uploadSkill(modified);
    QCOMPARE(f.asked, 1);
    // The failed upload is still in the record, so the new request is the second one, at index 1.
    QCOMPARE(f.sent("agent_skill_upload").size(), size_t(2));
    QCOMPARE(f.sent("agent_skill_upload")[1]["payload"]["name"], Json("mod"));
    f.reply("agent_skill_upload", Json::object());
    // Tracked by its id (no exec): synced while the panel lives, though its own state is not.
    QVERIFY(f.state->uploadedCommands().contains(QStringLiteral("m")));
    QCOMPARE(f.state->syncStatusTrailing(modified), SyncTrailing::synced);
    QVERIFY(!f.state->canUploadCommand(modified));
  }

  // Skills that are unavailable in both scopes cannot be enabled from here. Both calls put a guide
  // text into the composer instead and send nothing to the host.
  void theGuideGoesIntoTheComposer() {
    PanelFixture f;
    auto far = skill("gpu", LS::unavailable, LS::unavailable);
    // The path in the guide uses the folder when there is one and the name otherwise: "gpu" gives
    // gpu-skill, and "plain", which has none, gives plain.
    far.dir = QStringLiteral("gpu-skill");
    far.description = QStringLiteral("Profiles kernels");
    auto plain = skill("plain", LS::unavailable, LS::unavailable);
    QVERIFY(f.start({}, {far, plain, skill("sys", LS::unavailable, LS::unavailable, "0")}));
    // A tap on the row (enable) gives the guide as well.
    f.state->enableSkill(far);
    f.state->showSkillGuide(plain);
    f.state->showSkillGuide(f.state->libraryList().at(2)); // system: nothing
    QCOMPARE(f.inserted.size(), 2);
    QVERIFY(f.inserted[0].contains(QStringLiteral("~/.yorb/skills/gpu-skill")));
    QVERIFY(f.inserted[0].contains(QStringLiteral("Profiles kernels")));
    // The description takes a line of its own: three line breaks with it, two for the skill that
    // has none.
    QCOMPARE(f.inserted[0].count(QLatin1Char('\n')), 3);
    QVERIFY(f.inserted[1].contains(QStringLiteral("~/.yorb/skills/plain")));
    QCOMPARE(f.inserted[1].count(QLatin1Char('\n')), 2);
    QVERIFY(f.sent("agent_skill_enable").empty());
    // One message for each guide given. The system's skill adds neither a text nor a message.
    QCOMPARE(f.messages.size(), 2);
  }

  void refreshReplacesTheListsAndFailsAfterClosingWithAToast() {
    PanelFixture f;
    QVERIFY(f.start({command("", "old", "")}, {skill("old", LS::none, LS::none)}));
    f.state->refreshSkills();
    // The reply carries a whole snapshot, and both lists are replaced by it rather than merged:
    // neither "old" entry survives.
    f.reply("agent_skill_refresh", Json{{"snapshot",
                                         {{"agent_id", "a1"},
                                          {"items",
                                           {{{"item_id", "skills"},
                                             {"local_action", "client:command_list"},
                                             {"commands", {{{"name", "new"}}}}}}},
                                          {"library_skills", {{{"name", "lib"}}}}}}});
    QCOMPARE(names(f.state->enabledList()), QStringList{"new"});
    QCOMPARE(f.state->libraryList().size(), 1);
    QCOMPARE(f.state->libraryList().at(0).name, QStringLiteral("lib"));

    // Created after the first refresh, so it catches just what the second one shows.
    ToastCapture toasts;
    f.state->refreshSkills();
    // The request is still open when the state is destroyed. The flow must outlive the panel
    // without touching it, and its failure is shown as a toast because the panel's message hook is
    // gone with it.
    f.state.reset(); // the panel closes
    // Long enough for the refresh to run into its time-out, as no reply was delivered.
    f.h.clock->advance(20000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(),
             i18n::tr(u"chat_skill_refresh_failed",
                      {{QStringLiteral("error"), QStringLiteral("Exception: 刷新请求超时")}}));
    QVERIFY(toasts[0][1].toBool());
  }
};

YORB_TEST(ChatSkillsPanelStateTest)
#include "ChatSkillsPanelStateTest.moc"
