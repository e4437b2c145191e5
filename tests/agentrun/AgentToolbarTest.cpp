// The toolbar a service pushes for a session: its lenient records, which snapshots are stored
// (and which leave the store untouched), the pending action, the acknowledgement of an action,
// the action a tap sends with its busy mark, the group's chosen agent, and the snapshot a session
// still shows.
#include "ImTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agentrun/ImAgentToolbar.h"
#include "records/SessionModel.h"

#include <QRegularExpression>
#include <QtTest/QtTest>
#include <cmath>

using namespace yorb::test;
using yorb::agentrun::AgentToolbarSnapshot;
using yorb::agentrun::LibrarySkillScopeState;

namespace {

// Feeds toolbar snapshots, acknowledgements and taps to an ImService and checks what ends up in
// its store, its pending marks and its sent frames. Snapshots enter as JSON, are parsed into
// records, and are then stored or refused according to the session's kind and the group's chosen
// agent. A tap marks a session as pending, and an applied snapshot or a refused action clears that
// mark. The cases share a JSON builder whose second item is \"stop\", so code that reads item 1
// depends on that order.
Json snapshot(const std::string& session, const std::string& agent, qint64 revision,
              const std::string& label = "Stop") {
  return Json{{"session_id", session},
              {"agent_id", agent},
              {"toolbar_id", "agent-toolbar:codex:v1"},
              {"revision", revision},
              {"visible", true},
              {"items",
               {{{"item_id", "show_queue"}, {"kind", "button"}, {"badge_text", "2"}},
                {{"item_id", "stop"}, {"kind", "button"}, {"label", label}}}}};
}

} // namespace

// Each case gets its own harness. The pending action is kept in two maps keyed by session id, one
// for the item and one for the action id, and the two have to change together.
class AgentToolbarTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  // Appends without looking for an existing entry, so a case should list each id once. The type,
  // peer type and visitor flag are what decide whether a toolbar is accepted or shown.
  void listSession(const QString& id, const QString& type, qint64 peerType, bool visitor = false) {
    yorb::im::SessionModel s;
    s.sessionId = id;
    s.type = type;
    s.peerType = peerType;
    s.isVisitor = visitor;
    im().sessionList().append(s);
  }
  // Assigns whole new maps, so a mark set earlier for another session is lost.
  void setPending(const QString& session) {
    im().state().agentRuns.pendingToolbarItems = QHash<QString, QString>{{session, "stop"}};
    im().state().agentRuns.pendingToolbarActionIds = QHash<QString, QString>{{session, "uuid"}};
  }
  // Looks at the item map only; a case that cares about the action id has to check the other map
  // itself.
  bool pending(const QString& session) {
    return im().state().agentRuns.pendingToolbarItems.value().contains(session);
  }
  QString storedLabel(const QString& session) {
    const auto it = im().toolbarSnapshots().constFind(session);
    // Reads the \"stop\" item. value(1) gives a default item when the list is shorter, so an empty
    // result can mean no snapshot, too few items or an empty label.
    return it == im().toolbarSnapshots().constEnd() ? QString() : it->items.value(1).label;
  }

private Q_SLOTS:
  void init() { h_ = std::make_unique<ImHarness>(); }
  void cleanup() { h_.reset(); }

  void theRecordsReadLeniently() {
    // Mixes wrong types, padded text, unknown names and unusable entries in one payload, to show
    // which of them are converted, replaced by a default or dropped.
    const Json raw{
        {"session_id", " s "},
        {"revision", "12"},
        {"visible", "true"},
        {"updated_at", 12.7},
        {"items",
         {{{"item_id", 7},
           {"percent", " 42.5 "},
           {"options", {{{"option_id", "o"}, {"disabled", 1}}}},
           {"commands",
            {{{"id", "c1"}, {"sync_state", "Synced"}}, {{"id", "c2"}, {"sync_state", "synced"}}}}},
          {{"item_id", "b"}}}},
        {"library_skills",
         {{{"name", "a"}, {"enable_scopes", {{"global", "link"}, {"project", "Broken"}}}},
          5,
          {{"name", " "}}}}};
    const AgentToolbarSnapshot s = AgentToolbarSnapshot::fromJson(raw);
    QCOMPARE(s.sessionId, QStringLiteral("s"));
    QCOMPARE(s.revision, qint64(12));
    // The fraction is cut off: 12.7 gives 12.
    QCOMPARE(s.updatedAt, qint64(12));
    // The text \"true\" is not taken as a boolean, although the text \"12\" is taken as a number
    // for the revision.
    QVERIFY(!s.visible);
    QCOMPARE(s.items.size(), 2);
    // A numeric id is turned into text, so 7 becomes \"7\".
    QCOMPARE(s.items[0].itemId, QStringLiteral("7"));
    QCOMPARE(s.items[0].percent, 42.5);
    // A missing percent reads as 0.
    QCOMPARE(s.items[1].percent, 0.0);
    // The number 1 does not count as true.
    QVERIFY(!s.items[0].options[0].disabled);
    // State names are case-sensitive: \"Synced\" gives no state, \"synced\" does.
    QVERIFY(!s.items[0].commands[0].syncState);
    QVERIFY(s.items[0].commands[1].syncState == yorb::agentrun::SkillSyncState::synced);
    // Three entries go in; the bare 5 and the one with a blank name are skipped, leaving only
    // \"a\".
    QCOMPARE(s.librarySkills.size(), 1);
    QVERIFY(s.librarySkills[0].globalScope == LibrarySkillScopeState::link);
    // An unknown scope name falls back to none instead of failing the record.
    QVERIFY(s.librarySkills[0].projectScope == LibrarySkillScopeState::none);
    QCOMPARE(AgentToolbarSnapshot::fromJson(Json{{"revision", "x"}}).revision, qint64(0));
    // Parsing the same input twice must give equal records, because storing relies on equality to
    // skip unchanged snapshots.
    QVERIFY(AgentToolbarSnapshot::fromJson(raw) == s);
    Json nan = raw;
    nan["items"][0]["percent"] = std::nan("");
    // NaN is unequal to itself, so two records read from the same input differ once a percent is
    // NaN.
    QVERIFY(!(AgentToolbarSnapshot::fromJson(nan) == AgentToolbarSnapshot::fromJson(nan)));
  }

  void whichSnapshotsAreStored_data() {
    QTest::addColumn<QString>("type"); // empty: not listed
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Json>("payload");
    QTest::addColumn<bool>("stored");
    QTest::newRow("agent chat") << "private" << qint64(2) << QString() << snapshot("s", "a1", 1)
                                << true;
    // The payload may wrap the toolbar in a \"snapshot\" object, which is then read in place of
    // the payload.
    QTest::newRow("nested under snapshot") << "private" << qint64(2) << QString()
                                           << Json{{"snapshot", snapshot("s", "a1", 1)}} << true;
    // The wrapper only counts when it is an object; with text under that key, the toolbar fields
    // beside it are used.
    QTest::newRow("a text snapshot key: the payload itself") << "private" << qint64(2) << QString()
                                                             <<
        [] {
          Json p = snapshot("s", "a1", 1);
          p["snapshot"] = "text";
          return p;
        }() << true;
    // Differs from the first row only in the peer type, 1 instead of 2, and that alone gets the
    // snapshot refused.
    QTest::newRow("chat with a person")
        << "private" << qint64(1) << QString() << snapshot("s", "a1", 1) << false;
    // A snapshot for a session that is not listed is kept; the refusals need a listed session to
    // judge by.
    QTest::newRow("unknown session")
        << QString() << qint64(0) << QString() << snapshot("s", "a1", 1) << true;
    // The agent id is trimmed before the comparison, so \" a1 \" matches the chosen \"a1\".
    QTest::newRow("group, its chosen agent")
        << "group" << qint64(0) << "a1" << snapshot("s", " a1 ", 1) << true;
    QTest::newRow("group, another agent")
        << "group" << qint64(0) << "a1" << snapshot("s", "b2", 1) << false;
    // The blank id \" \" trims to nothing, which leaves no key to store the snapshot under.
    QTest::newRow("no session id")
        << "private" << qint64(2) << QString() << snapshot(" ", "a1", 1) << false;
  }
  void whichSnapshotsAreStored() {
    QFETCH(QString, type);
    QFETCH(qint64, peerType);
    QFETCH(QString, target);
    QFETCH(Json, payload);
    QFETCH(bool, stored);
    // An empty type stands for a session missing from the list, so its row's peer type goes
    // unused.
    if (!type.isEmpty()) listSession(QStringLiteral("s"), type, peerType);
    if (!target.isEmpty())
      im().state().agentRuns.groupTargetAgents = QHash<QString, QString>{{"s", target}};
    // Set before applying, so that a refused snapshot can be seen to leave the mark alone.
    setPending(QStringLiteral("s"));
    im().applyAgentToolbarSnapshot(payload);
    QCOMPARE(im().toolbarSnapshots().contains(QStringLiteral("s")), stored);
    // Only an applied snapshot ends the pending action.
    QCOMPARE(pending(QStringLiteral("s")), !stored);
    // The lookup trims its argument, so \" s \" finds the entry stored under \"s\".
    QCOMPARE(im().toolbarSnapshotFor(QStringLiteral(" s ")).has_value(), stored);
  }

  void anEqualSnapshotChangesNothingAndAnyOtherReplaces() {
    im().applyAgentToolbarSnapshot(snapshot("s", "a1", 9));
    int notified = 0;
    // The notifier unregisters when it is destroyed, so it must stay in a named variable. It is
    // added after the first snapshot, so only later changes are counted.
    const QPropertyNotifier watch =
        im().bindableToolbarSnapshots().addNotifier([&notified] { ++notified; });
    setPending(QStringLiteral("s"));
    im().applyAgentToolbarSnapshot(snapshot("s", "a1", 9));
    QCOMPARE(notified, 0);
    // An equal snapshot does not touch the store, yet it still counts as applied and ends the
    // pending action.
    QVERIFY(!pending(QStringLiteral("s")));
    // Revision 7 arrives after 9 and still wins: the revision is stored but not used to turn away
    // older snapshots.
    im().applyAgentToolbarSnapshot(snapshot("s", "a1", 7, "Halt"));
    QCOMPARE(notified, 1);
    QCOMPARE(storedLabel(QStringLiteral("s")), QStringLiteral("Halt"));
    QCOMPARE(im().toolbarSnapshots().value(QStringLiteral("s")).revision, qint64(7));
  }

  void anUnreadableSnapshotKeepsTheOldOne() {
    im().applyAgentToolbarSnapshot(snapshot("s", "a1", 1));
    setPending(QStringLiteral("s"));
    Json broken = snapshot("s", "a1", 2, "Other");
    // A non-object among the items makes the whole snapshot unreadable, unlike the stray 5 among
    // the library skills, which is skipped.
    broken["items"].push_back(5);
    QVERIFY_THROWS_EXCEPTION(yorb::im::ImFrameError, im().applyAgentToolbarSnapshot(broken));
    Json notAList = snapshot("s", "a1", 2, "Other");
    // Text where a list is expected is also an error, even deep inside a single item.
    notAList["items"][0]["options"] = "x";
    QVERIFY_THROWS_EXCEPTION(yorb::im::ImFrameError, im().applyAgentToolbarSnapshot(notAList));
    QCOMPARE(storedLabel(QStringLiteral("s")), QStringLiteral("Stop"));
    // Both failures leave the old label and the pending mark, so a snapshot must be parsed
    // completely before any state changes.
    QVERIFY(pending(QStringLiteral("s")));
  }

  // Each row gives an acknowledgement and its three effects: whether the mark stays, whether the
  // toolbar is requested again, and which toast appears, with empty meaning none.
  void theActionAcknowledgement_data() {
    QTest::addColumn<Json>("ack");
    QTest::addColumn<bool>("stillPending");
    QTest::addColumn<bool>("reRequested");
    QTest::addColumn<QString>("toast");
    QTest::newRow("accepted keeps the item busy")
        << Json{{"session_id", "s"}, {"accepted", true}} << true << false << QString();
    // The code is a general failure; it is the message \"Toolbar item not found\" that leads to a
    // new request instead of a toast.
    QTest::newRow("toolbar not found: asked again, no toast")
        << Json{{"session_id", "s"},
                {"accepted", false},
                {"code", "ACTION_FAILED"},
                {"msg", "Toolbar item not found"}}
        << false << true << QString();
    // The code is trimmed before it is compared, and here it is enough without a message.
    QTest::newRow("mismatch code")
        << Json{{"session_id", "s"}, {"accepted", false}, {"code", " toolbar_mismatch "}} << false
        << true << QString();
    QTest::newRow("failed with a message") << Json{{"session_id", "s"},
                                                   {"accepted", false},
                                                   {"code", "action_failed"},
                                                   {"msg", "timed out"}}
                                           << false << false << "timed out";
    // The mark is cleared even though there is no text to show.
    QTest::newRow("failed without a message")
        << Json{{"session_id", "s"}, {"accepted", false}, {"code", "action_failed"}} << false
        << false << QString();
    // Without a session id there is no mark to clear, and the message \"boom\" is not shown
    // either.
    QTest::newRow("no session id")
        << Json{{"accepted", false}, {"msg", "boom"}} << true << false << QString();
  }
  void theActionAcknowledgement() {
    QFETCH(Json, ack);
    QFETCH(bool, stillPending);
    QFETCH(bool, reRequested);
    QFETCH(QString, toast);
    // The connection is needed for a renewed request to show up in the record as a sent frame.
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    setPending(QStringLiteral("s"));
    // Must exist before the acknowledgement is handled, or the toast would be missed.
    ToastCapture toasts;
    im().handleAgentToolbarActionAck(ack);
    QCOMPARE(pending(QStringLiteral("s")), stillPending);
    QCOMPARE(h_->record().sent("agent_toolbar_get").size(), size_t(reRequested ? 1 : 0));
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) QCOMPARE(toasts[0], (QVariantList{toast, true}));
  }

  void aTapSendsTheActionAndKeepsTheItemBusy() {
    QVERIFY(h_->connectAndAuthenticate());
    // The padded agent id \" a1 \" is trimmed while parsing and goes out below as target_agent_id
    // \"a1\".
    const AgentToolbarSnapshot toolbar = AgentToolbarSnapshot::fromJson(snapshot("s", " a1 ", 4));
    yorb::agentrun::AgentToolbarItem item = toolbar.items.value(1);
    // The builder's items carry no action id, so one is set here to be found again in the frame.
    item.actionId = QStringLiteral("stop_output");
    im().sendAgentToolbarAction(QStringLiteral("click"), item, QStringLiteral(" s "), toolbar);
    // Sent while the first action is still pending: the busy mark does not hold back a second
    // action.
    im().sendAgentToolbarAction(QStringLiteral("select"), item, QStringLiteral("s"), toolbar,
                                QStringLiteral("opt2"));
    const auto sent = h_->record().sent("agent_toolbar_action");
    QCOMPARE(sent.size(), size_t(2));
    Json first = sent[0]["payload"];
    const QString actionId = QString::fromStdString(first["client_action_id"].get<std::string>());
    // Accepts a lowercase version 4 UUID without braces: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(v4.match(actionId).hasMatch(), qPrintable(actionId));
    // The id is different on each run, so it is removed to let the remaining payload be compared
    // exactly. That comparison also shows that a tap without an option sends an empty option_id
    // instead of leaving it out.
    first.erase("client_action_id");
    QCOMPARE(first, (Json{{"session_id", "s"},
                          {"target_agent_id", "a1"},
                          {"toolbar_id", "agent-toolbar:codex:v1"},
                          {"revision", 4},
                          {"item_id", "stop"},
                          {"action_id", "stop_output"},
                          {"event", "click"},
                          {"option_id", ""}}));
    // Every action has its own id; the newest one is the pending one.
    const Json second = sent[1]["payload"];
    QCOMPARE(second["option_id"], Json("opt2"));
    QVERIFY(second["client_action_id"] != sent[0]["payload"]["client_action_id"]);
    QCOMPARE(im().state().agentRuns.pendingToolbarActionIds.value().value("s"),
             QString::fromStdString(second["client_action_id"].get<std::string>()));
    QCOMPARE(im().state().agentRuns.pendingToolbarItems.value().value("s"), QStringLiteral("stop"));
    // Busy until the acknowledgement of an accepted action is followed by a snapshot.
    im().handleAgentToolbarActionAck(Json{{"session_id", "s"}, {"accepted", true}});
    QVERIFY(pending(QStringLiteral("s")));
    im().applyAgentToolbarSnapshot(snapshot("s", "a1", 5));
    QVERIFY(!pending(QStringLiteral("s")));
  }

  void anActionThatCannotGoOut() {
    const AgentToolbarSnapshot toolbar = AgentToolbarSnapshot::fromJson(snapshot("s", "a1", 1));
    const yorb::agentrun::AgentToolbarItem item = toolbar.items.value(1);
    // Not connected: the item is busy all the same, and nothing is retried.
    im().sendAgentToolbarAction(QStringLiteral("click"), item, QStringLiteral("s"), toolbar);
    QVERIFY(pending(QStringLiteral("s")));
    // Connecting afterwards would reveal a queued action, since it would then appear in the
    // record.
    QVERIFY(h_->connectAndAuthenticate());
    QCOMPARE(h_->record().sent("agent_toolbar_action").size(), size_t(0));
    // Without a toolbar id or an item id nothing happens at all.
    AgentToolbarSnapshot noId = toolbar;
    noId.toolbarId.clear();
    // Uses session \"t\" because \"s\" is still pending from the step above and would hide the
    // result.
    im().sendAgentToolbarAction(QStringLiteral("click"), item, QStringLiteral("t"), noId);
    yorb::agentrun::AgentToolbarItem nameless = item;
    nameless.itemId.clear();
    im().sendAgentToolbarAction(QStringLiteral("click"), nameless, QStringLiteral("t"), toolbar);
    QVERIFY(!pending(QStringLiteral("t")));
    QCOMPARE(h_->record().sent("agent_toolbar_action").size(), size_t(0));
  }

  void aGroupsChosenAgent() {
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    listSession(QStringLiteral("g"), QStringLiteral("group"), 0);
    listSession(QStringLiteral("p"), QStringLiteral("private"), 1);
    // Choosing an agent trims the id, stores it and at once requests that agent's toolbar for the
    // group.
    im().setGroupTargetAgent(QStringLiteral("g"), QStringLiteral(" a1 "));
    QCOMPARE(im().toolbarTargetAgentId(QStringLiteral("g")), QStringLiteral("a1"));
    const auto asked = h_->record().sent("agent_toolbar_get");
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0]["payload"], (Json{{"session_id", "g"}, {"target_agent_id", "a1"}}));
    // Only a group chat has a chosen agent.
    im().setGroupTargetAgent(QStringLiteral("p"), QStringLiteral("a1"));
    QVERIFY(im().toolbarTargetAgentId(QStringLiteral("p")).isEmpty());
    // The count is still 1, so the refused choice for the private chat sent no request.
    QCOMPARE(h_->record().sent("agent_toolbar_get").size(), size_t(1));

    im().applyAgentToolbarSnapshot(snapshot("g", "a1", 1));
    QVERIFY(im().toolbarSnapshotFor(QStringLiteral("g")));
    setPending(QStringLiteral("g"));
    // An empty agent id withdraws the choice. The stored snapshot and both pending entries go with
    // it; otherwise the group would keep a toolbar and a busy item of an agent it no longer uses.
    im().setGroupTargetAgent(QStringLiteral("g"), QString());
    QVERIFY(im().toolbarTargetAgentId(QStringLiteral("g")).isEmpty());
    QVERIFY(!im().toolbarSnapshots().contains(QStringLiteral("g")));
    QVERIFY(!pending(QStringLiteral("g")));
    QVERIFY(!im().state().agentRuns.pendingToolbarActionIds.value().contains(QStringLiteral("g")));
  }

  void theSnapshotASessionStillShows() {
    // Applied while \"g\" is still unlisted, so it is stored without a check of the session's
    // kind. Listing it as a group afterwards shows that the lookup applies its own rules to what
    // is stored.
    im().applyAgentToolbarSnapshot(snapshot("g", "a1", 1));
    listSession(QStringLiteral("g"), QStringLiteral("group"), 0);
    QVERIFY(!im().toolbarSnapshotFor(QStringLiteral("g")));
    im().state().agentRuns.groupTargetAgents = QHash<QString, QString>{{"g", "a1"}};
    QVERIFY(im().toolbarSnapshotFor(QStringLiteral("g")));
    // Writes the state directly, because setGroupTargetAgent also sends requests and can change
    // the store. The snapshot of a1 stays stored and is only hidden while b2 is chosen.
    im().state().agentRuns.groupTargetAgents = QHash<QString, QString>{{"g", "b2"}};
    QVERIFY(!im().toolbarSnapshotFor(QStringLiteral("g")));

    im().applyAgentToolbarSnapshot(snapshot("v", "a1", 1));
    // Peer type 1 is the value refused for an ordinary chat in the table above; with the visitor
    // flag set, the toolbar is shown.
    listSession(QStringLiteral("v"), QStringLiteral("private"), 1, true);
    QVERIFY(im().toolbarSnapshotFor(QStringLiteral("v")));
    QVERIFY(!im().toolbarSnapshotFor(QStringLiteral("none")));
    // An empty id gives no snapshot, just like an id with nothing stored.
    QVERIFY(!im().toolbarSnapshotFor(QString()));
  }
};

YORB_TEST(AgentToolbarTest)
#include "AgentToolbarTest.moc"
