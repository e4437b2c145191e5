// The chat's agent target (a group's one mentioned agent, a private chat's agent peer before its
// bound agent), the chat service's group target, the delegation panel's value, the turn audit
// switch with its load and write order, and the answered approvals with their pruning.
#include "ChatTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentService.h"
#include "cards/ChatCardMessageContent.h"
#include "chat/ChatAgentDelegate.h"
#include "chat/ConversationAuditStore.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/RecentBoundDirectoryStore.h"
#include "core/async/Awaiters.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Member type 1 is a user and 2 an agent. The role is the same for all, so only the type and the
// id can affect which member becomes the target.
Json member(const char* id, int type) {
  return Json{{"member_id", id}, {"member_type", type}, {"role", 1}};
}

// The id is always s1. Publishing a second list therefore presents the same session with another
// type or peer, which the group target test uses.
im::SessionModel session(const char* type, const char* peer, qint64 peerType) {
  im::SessionModel s;
  s.sessionId = QStringLiteral("s1");
  s.type = QString::fromLatin1(type);
  s.peerId = QString::fromLatin1(peer);
  s.peerType = peerType;
  return s;
}

agents::Agent agent(const char* id) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  return a;
}

// Builds the link an agent posts as a status. The approval_id in it is what ties the status to an
// approval card, and ordered_json keeps the keys in the order written.
QString execStatus(const char* id, const char* status) {
  return cards::buildCardUri(
      cards::ChatMessageCardType::execStatus,
      nlohmann::ordered_json{{"status", status}, {"summary", "x"}, {"approval_id", id}});
}

// The id is taken as given, spaces included, so callers can check that padded ids are treated like
// trimmed ones.
cards::ChatExecApprovalCard approval(const char* id) {
  cards::ChatExecApprovalCard card;
  card.approvalId = QString::fromLatin1(id);
  return card;
}

} // namespace

// Every test function and data row gets its own fixture from init, so services put into the
// registry and answered approvals do not reach the next one.
class ChatAgentTargetTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // A group with agents a1, a2 (known), a3 (not known to the agent lists) and user u2.
  chat::ChatController& openGroup() {
    // The session has to be listed as a group before the chat on it is opened and its members are
    // loaded.
    f_->h.im->publishSessionList({session("group", "", 0)});
    // The registry takes ownership and hands back a plain pointer, used here to fill both lists.
    // a1 is in the user's agents, a2 in the shared ones, and a3 in neither.
    auto* agents = f_->h.registry.put(std::make_unique<agents::AgentService>());
    agents->agents = QList<agents::Agent>{agent("a1")};
    agents->sharedAgents = QList<agents::Agent>{agent("a2")};
    // Answers the request for the group's details, so it must be set before the refresh below. All
    // five members are in it, a3 too, which makes a3 a member that no agent list knows.
    f_->detail = [](const QString&) -> std::optional<Json> {
      return Json{{"session_type", 2},
                  {"members", Json::array({member("1001", 1), member("u2", 1), member("a1", 2),
                                           member("a2", 2), member("a3", 2)})}};
    };
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    // QVERIFY returns without a value on failure, which does not compile in a function that
    // returns a reference, hence the lambda. Waiting here ensures the members are known before a
    // test resolves mentions.
    [&] { QVERIFY(awaitDone(c.refreshGroupInfo(true))); }();
    return c;
  }

private Q_SLOTS:
  void init() {
    // With an empty table a toast shows the translation key itself, which is what the approval
    // test compares with.
    i18n::setTranslationTable({});
    f_ = std::make_unique<ChatFixture>();
    QVERIFY(f_->h.connectAndAuthenticate());
  }
  void cleanup() { f_.reset(); }

  void theMentionedAgentBecomesTheTarget_data() {
    QTest::addColumn<QStringList>("mentioned");
    QTest::addColumn<QString>("target");
    // The padded id also shows that mentions are trimmed before they are looked up.
    QTest::newRow("one agent") << QStringList{" a1 "} << "a1";
    QTest::newRow("a shared agent") << QStringList{"a2"} << "a2";
    QTest::newRow("two agents") << QStringList{"a1", "a2"} << "";
    // A second mention rules out a target even if it is a person: a1 alone would be chosen, a1
    // with u2 gives none.
    QTest::newRow("agent and user") << QStringList{"a1", "u2"} << "";
    QTest::newRow("a user") << QStringList{"u2"} << "";
    // Being an agent member of the group is not enough; the id must also be in one of the two
    // agent lists.
    QTest::newRow("an agent nobody lists") << QStringList{"a3"} << "";
    QTest::newRow("nobody") << QStringList{} << "";
  }
  void theMentionedAgentBecomesTheTarget() {
    QFETCH(QStringList, mentioned);
    QFETCH(QString, target);
    chat::ChatController& c = openGroup();
    // Working out the target comes first and is checked on its own. Applying it must then give the
    // same id in the controller and in the composer's state.
    QCOMPARE(c.agent().targetFromMentions(mentioned), target);
    c.agent().applyMentionedTarget(mentioned);
    QCOMPARE(c.targetAgentId(), target);
    QCOMPARE(c.composerState().groupTargetAgentId(), target);
  }

  void theChatServiceKeepsTheGroupTarget() {
    f_->h.connection().lastPongAtMs = 0;
    f_->h.im->publishSessionList({session("group", "", 0)});
    im::ImService& im = *f_->h.im;
    // Counts the toolbar requests sent so far, so a test can see whether setting a target asked
    // the server again.
    const auto asked = [this] { return f_->h.record().sent("agent_toolbar_get").size(); };
    im.setGroupTargetAgent(QStringLiteral("s1"), QStringLiteral(" a1 "));
    QCOMPARE(im.toolbarTargetAgentId(QStringLiteral("s1")), QStringLiteral("a1"));
    QCOMPARE(asked(), size_t(1));
    // The same agent again (every keystroke sets it) asks for nothing.
    im.setGroupTargetAgent(QStringLiteral("s1"), QStringLiteral("a1"));
    QCOMPARE(asked(), size_t(1));
    // Put into the state by hand, as if the toolbar's answer had come. It names the same session
    // and agent as the target set above.
    agentrun::AgentToolbarSnapshot bound;
    bound.sessionId = QStringLiteral("s1");
    bound.agentId = QStringLiteral("a1");
    im.state().agentRuns.toolbarSnapshots =
        QHash<QString, agentrun::AgentToolbarSnapshot>{{QStringLiteral("s1"), bound}};
    QCOMPARE(im.sessionBoundAgent(QStringLiteral("s1"))->agentId, QStringLiteral("a1"));
    // An empty id removes the target together with everything kept for it: the bound agent and the
    // session's toolbar snapshot, which would otherwise still describe a1.
    im.setGroupTargetAgent(QStringLiteral("s1"), QString());
    QVERIFY(im.toolbarTargetAgentId(QStringLiteral("s1")).isEmpty());
    QVERIFY(!im.sessionBoundAgent(QStringLiteral("s1")));
    QVERIFY(!im.toolbarSnapshots().contains(QStringLiteral("s1")));
    // Only a listed group has a target.
    im.publishSessionList({session("private", "a9", 2)});
    // The session s1 is now listed as private, so this call leaves no target behind, though the
    // same call worked while it was a group.
    im.setGroupTargetAgent(QStringLiteral("s1"), QStringLiteral("a1"));
    QVERIFY(im.toolbarTargetAgentId(QStringLiteral("s1")).isEmpty());
  }

  void aPrivateChatTargetsItsAgentPeerBeforeItsBoundAgent_data() {
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QString>("target");
    // The snapshot binds b7 in every row, so getting a9 here shows that an agent peer goes first.
    QTest::newRow("agent peer") << qint64(2) << false << "a9";
    QTest::newRow("visitor chat, bound agent") << qint64(1) << true << "b7";
    // The bound agent b7 is there as well but counts only in a visitor chat, so a chat with a
    // person has no target.
    QTest::newRow("person") << qint64(1) << false << "";
  }
  void aPrivateChatTargetsItsAgentPeerBeforeItsBoundAgent() {
    QFETCH(qint64, peerType);
    QFETCH(bool, visitor);
    im::SessionModel s = session("private", "a9", peerType);
    s.isVisitor = visitor;
    f_->h.im->publishSessionList({s});
    agentrun::AgentToolbarSnapshot bound;
    bound.sessionId = QStringLiteral("s1");
    bound.agentId = QStringLiteral(" b7 ");
    f_->h.im->state().agentRuns.toolbarSnapshots =
        QHash<QString, agentrun::AgentToolbarSnapshot>{{QStringLiteral("s1"), bound}};
    chat::ChatController& c = f_->open();
    QTEST(c.targetAgentId(), "target");
    // The agent whose audit switch applies follows the same rule as the target, so both are
    // checked against one column.
    QTEST(c.auditAgentIdFor(QStringLiteral("s1")), "target");
  }

  void theDelegationPanelFollowsTheService() {
    chat::ChatController& c = f_->open();
    f_->h.clock->advance(0);
    im::ImDelegateEntry entry;
    entry.agentId = QStringLiteral("a1");
    // A limit of 0 from the service stands for no usable value, and the panel shows 10 instead.
    entry.maxConsecutiveReplies = 0;
    f_->h.im->state().delegateStates = im::ImDelegateStates{{QStringLiteral("s1"), entry}};
    QCOMPARE(c.maxConsecutiveReplies(), 10);
    QCOMPARE(c.boundAgentId(), QStringLiteral("a1"));
    c.editMaxConsecutiveReplies(20);
    entry.maxConsecutiveReplies = 15; // not yet the edited value: the edit stays
    f_->h.im->state().delegateStates = im::ImDelegateStates{{QStringLiteral("s1"), entry}};
    QVERIFY(c.maxRepliesEdited());
    QCOMPARE(c.maxConsecutiveReplies(), 20);
    // The service now reports the 20 the user entered, so the edit is over and later values come
    // from the service again.
    entry.maxConsecutiveReplies = 20;
    f_->h.im->state().delegateStates = im::ImDelegateStates{{QStringLiteral("s1"), entry}};
    QVERIFY(!c.maxRepliesEdited());
    c.setDelegationPanelOpen(true);
    // Removing the session's entry while the panel is open closes it and brings the limit back to
    // 10.
    f_->h.im->state().delegateStates = im::ImDelegateStates();
    QCOMPARE(c.maxConsecutiveReplies(), 10);
    QVERIFY(!c.delegationPanelOpen());
  }

  // A load that finishes after a write of its key leaves the written value.
  void aLateLoadDoesNotUndoAWrite() {
    QTemporaryDir dir;
    auto prefs = core::Preferences::openFile(dir.filePath(QStringLiteral("a.ini"))).store;
    prefs->setBool(QStringLiteral("conversation_audit_enabled.u1.a1"), true);
    HeldPreferences held(prefs);
    // Set before the store is opened, so that its first load is held too and the test decides when
    // each access goes on.
    held.holding = true;
    auto store = chat::ConversationAuditStore::opening(held.source());
    // Observing a switch for the first time starts its load, which is the one access waiting on
    // the next line.
    core::Observable<bool>& on = store->observeEnabled(QStringLiteral("a1"), QStringLiteral("u1"));
    QCOMPARE(held.waiting(), 1);
    const QString key = QStringLiteral("conversation_audit_enabled.u1.a1");
    QCOMPARE(store->writeCount(key), 0);
    // The write is counted and the switch changes at once, before anything is stored. The task is
    // kept so that the test can wait for the storing later.
    core::Task<void> write = store->setEnabled(QStringLiteral("a1"), QStringLiteral("u1"), false);
    QCOMPARE(store->writeCount(key), 1);
    QVERIFY(!on.value());
    held.release(0); // the load reads the stored true
    // The count went from 0 to 1 while the load was held, so its true is out of date and must not
    // replace the false the user chose.
    QVERIFY(!on.value());
    // The load has left the queue, so index 0 is now the write.
    held.release(0);
    QVERIFY(awaitDone(write));
    QCOMPARE(prefs->getBool(key), std::optional<bool>(false));
    // A fresh store loads what was written; a toggle waits for the load.
    held.holding = false;
    auto fresh = chat::ConversationAuditStore::opening(held.source());
    // The stored value is false, so the toggle must give true. Toggling before the load ended
    // would start from a value that was not read from storage.
    QVERIFY(awaitDone(fresh->toggleEnabled(QStringLiteral("a1"), QStringLiteral("u1"))));
    QVERIFY(fresh->observeEnabled(QStringLiteral("a1"), QStringLiteral("u1")).value());
    // Counts belong to a store and not to the file, so the new store begins at 0 and the toggle
    // makes it 1.
    QCOMPARE(fresh->writeCount(key), 1);
  }

  void theTurnAuditNeedsTheFlagAndTheSwitch_data() {
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("audited");
    QTest::newRow("flag and switch") << true << true << true;
    QTest::newRow("switch without the flag") << false << true << false;
    QTest::newRow("flag without the switch") << true << false << false;
  }
  void theTurnAuditNeedsTheFlagAndTheSwitch() {
    QFETCH(bool, flag);
    QFETCH(bool, on);
    auto* flags = f_->h.registry.put(std::make_unique<core::FeatureFlagService>());
    if (flag) flags->bindableFeatures().setValue(QStringList{QStringLiteral("conversation_audit")});
    QTemporaryDir dir;
    auto prefs = core::Preferences::openFile(dir.filePath(QStringLiteral("a.ini"))).store;
    auto* store = f_->h.registry.put(
        std::make_unique<chat::ConversationAuditStore>([prefs] { return prefs; }));
    // Not awaited, as the switch takes its new value before it is stored. a9 is the private chat's
    // agent peer and so the agent whose switch counts.
    store->setEnabled(QStringLiteral("a9"), QStringLiteral("1001"), on);
    f_->h.im->publishSessionList({session("private", "a9", 2)});
    chat::ChatController& c = f_->open();
    QTEST(c.isTurnAuditOn(), "audited");
    f_->type(QStringLiteral("hi"));
    f_->h.clock->advance(0);
    QVERIFY(c.submitComposer());
    std::vector<Json> sent;
    // The condition assigns at each poll, so sent holds the recorded frames once the wait ends. It
    // is declared outside the macro to stay usable below.
    QTRY_VERIFY_WITH_TIMEOUT(!(sent = f_->h.record().sent("send_msg")).empty(), 5000);
    // value() returns a copy whose life the const reference extends. The empty object as default
    // lets contains() work when the message has no extra at all.
    const Json& extra = sent[0]["payload"].value("extra", Json::object());
    QFETCH(bool, audited);
    QCOMPARE(extra.contains("audit"), audited);
    // Read only when the key is expected, because indexing a const Json by a missing key is not
    // allowed.
    if (audited) QCOMPARE(extra["audit"], (Json{{"enabled", true}, {"scope", "turn"}}));
  }

  void answeredApprovalsArePrunedWhenTheyEnd() {
    chat::ChatController& c = f_->open();
    f_->h.clock->advance(0);
    ToastCapture toasts;
    for (const char* id : {"p1", "p2", "p3"})
      QVERIFY(c.beginApprovalSubmit(approval(id)));
    // Spaces around the id do not make it a new approval: " p1 " is p1, already claimed above, so
    // it is refused with the only toast of this test.
    QVERIFY(!c.beginApprovalSubmit(approval(" p1 ")));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(),
             QStringLiteral("chat_message_card_exec_approval_already_submitted"));
    im::MessageModel denied;
    denied.msgId = QStringLiteral("m1");
    denied.senderType = 2;
    denied.content = execStatus(" p1 ", "resolved-deny");
    // Copied to keep the agent as sender; only the id and the status differ, which leaves the
    // status as the reason why p1 goes and p2 stays.
    im::MessageModel running = denied;
    running.msgId = QStringLiteral("m2");
    running.content = execStatus("p2", "running");
    f_->add(denied);
    f_->add(running);
    // Forgets only approvals whose status says they ended. p1 was denied and goes, p2 is still
    // running, and p3 has no status message, so both remain answered.
    c.pruneAnsweredApprovals();
    QVERIFY(!c.isApprovalSubmitted(QStringLiteral("p1")));
    QVERIFY(c.isApprovalSubmitted(QStringLiteral("p2")));
    QVERIFY(c.isApprovalSubmitted(QStringLiteral("p3")));
    // Marks without asking for a claim first, and trims the id as well, so p1 counts as answered
    // again.
    c.markApprovalSubmitted(approval(" p1"));
    QVERIFY(c.isApprovalSubmitted(QStringLiteral("p1")));
  }

  void trailingSeparators_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("windows") << "C:\\work\\"
                             << "C:\\work";
    // Removes the outer spaces and every trailing slash, not just the last one.
    QTest::newRow("doubled") << " /srv/app// "
                             << "/srv/app";
    // The root is nothing but a separator, and trimming it would leave an empty path, so it stays
    // as it is.
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("blank") << "  "
                           << "";
  }
  void trailingSeparators() {
    QFETCH(QString, path);
    QTEST(chat::trimTrailingPathSeparators(path), "trimmed");
  }
};

YORB_TEST(ChatAgentTargetTest)
#include "ChatAgentTargetTest.moc"
