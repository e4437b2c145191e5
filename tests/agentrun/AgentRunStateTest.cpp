// The agent's run state of a session: the newest-wins gate, the stopping guard, terminal statuses,
// the answer to agent_output_get, the stop acknowledgement, the prune of stale records, the
// removal with a deleted reply, and the queries sent when a chat is entered.
#include "ImTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "records/SessionModel.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentOutputRecord;
using yorb::im::MessageModel;
using yorb::im::SessionActivity;

namespace {

// Builds an agent_output_status payload for session "s". A 0 for generation, revision or time is
// written out as 0, which the state logic treats as not given.
Json status(const std::string& state, const std::string& run, qint64 gen, qint64 rev,
            qint64 updatedAt, const std::string& stream = "") {
  Json s{{"session_id", "s"},
         {"state", state},
         {"run_id", run},
         {"agent_id", "a1"},
         {"dispatch_generation", gen},
         {"revision", rev},
         {"updated_at", updatedAt},
         {"can_stop", true}};
  // With no stream the key is left out altogether, so the record names no reply.
  if (!stream.empty()) s["stream_msg_id"] = stream;
  return s;
}

// A reply of the agent still streaming in session "s", as the stream lane leaves it.
MessageModel streamingPlaceholder(const QString& id) {
  MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s");
  m.senderId = QStringLiteral("a1");
  m.senderType = 2;
  m.msgType = 4;
  m.createdAt = 1766300000000;
  return m;
}

// Actor and executor are the same agent, so a test can vary which of the two types is filled in.
SessionActivity composing(const QString& actorType, const QString& executorType) {
  SessionActivity a;
  a.sessionId = QStringLiteral("s");
  a.kind = QStringLiteral("composing");
  a.active = true;
  a.actorId = QStringLiteral("a1");
  a.actorType = actorType;
  a.executorId = QStringLiteral("a1");
  a.executorType = executorType;
  return a;
}

} // namespace

// Most tests call the handlers directly on a harness that is never connected, because the run
// state does not need the socket; the test of the entry queries connects by itself. Time comes
// from the fake clock, so prune delays can be checked to the millisecond.
class AgentRunStateTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  // Reads the state afresh on each call and is empty once the record is gone. Dereference it only
  // where a record must exist; tests that allow for a removal check it first.
  std::optional<AgentOutputRecord> record() { return im().agentOutputState(QStringLiteral("s")); }
  // A reply counts as streaming through two pieces of state, the id in the set and the tracked
  // message. Both are set here because a stop has to clear both.
  void startStreaming(const QString& id) {
    im().state().messages.streamingMessageIds.insert(id);
    im().trackStreamingMessage(streamingPlaceholder(id));
  }

private Q_SLOTS:
  void init() {
    // The stop tests compare the fallback toast with this text. The table is not part of the
    // harness, so cleanup() has to empty it again for later tests.
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_agent_output_stop_failed"), QStringLiteral("Stop failed")}});
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    h_.reset();
    yorb::i18n::setTranslationTable({});
  }

  // The rows follow the order of the gate: generation first, then run, then revision, and the time
  // where neither side has a generation. The state "next" is merely a marker that shows which
  // status won.
  void theNewestStatusWins_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<Json>("incoming");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char* name, Json stored, Json incoming, bool accepted) {
      QTest::newRow(name) << stored << incoming << accepted;
    };
    row("lower generation", status("running", "a", 3, 0, 0), status("next", "a", 2, 0, 0), false);
    row("no generation after one", status("running", "a", 3, 0, 0), status("next", "a", 0, 0, 0),
        false);
    // Generation 4 beats 3 by itself, although its revision (1 against 9) and time (10 against
    // 5000) are lower.
    row("higher generation, lower revision and time", status("running", "a", 3, 9, 5000),
        status("next", "a", 4, 1, 10), true);
    // Within one generation the stored run cannot be displaced by another, while a record without
    // a run id takes the first one that comes.
    row("another run of the generation", status("running", "a", 5, 0, 0),
        status("next", "b", 5, 0, 0), false);
    row("a run once the stored one has none", status("running", "", 5, 0, 0),
        status("next", "b", 5, 0, 0), true);
    // An equal revision counts as a duplicate. A revision of 0 carries no order and is let
    // through, even against a stored 7.
    row("equal revision", status("running", "a", 5, 7, 0), status("next", "a", 5, 7, 0), false);
    row("higher revision", status("running", "a", 5, 7, 0), status("next", "a", 5, 8, 0), true);
    row("revision 0 skips the test", status("running", "a", 5, 7, 0), status("next", "a", 5, 0, 0),
        true);
    // Times are compared strictly: 999 loses to 1000, an equal time passes, and a time of 0 skips
    // the test.
    row("older time without generations", status("running", "a", 0, 0, 1000),
        status("next", "a", 0, 0, 999), false);
    row("equal time without generations", status("running", "a", 0, 0, 1000),
        status("next", "a", 0, 0, 1000), true);
    row("no time without generations", status("running", "a", 0, 0, 1000),
        status("next", "a", 0, 0, 0), true);
  }
  void theNewestStatusWins() {
    QFETCH(Json, stored);
    QFETCH(Json, incoming);
    QFETCH(bool, accepted);
    im().applyAgentOutputStatus(stored);
    // The first status must have been stored, otherwise a rejected second one would prove nothing.
    QCOMPARE(record()->state, QStringLiteral("running"));
    im().applyAgentOutputStatus(incoming);
    QCOMPARE(record()->state, accepted ? QStringLiteral("next") : QStringLiteral("running"));
    // The accepted revision is stored as it came, so a 0 overwrites a stored 7.
    if (accepted) QCOMPARE(record()->toJson()["revision"], incoming["revision"]);
  }

  void aStoppingRecordHoldsAgainstStaleStatuses_data() {
    QTest::addColumn<qint64>("storedRevision");
    QTest::addColumn<Json>("incoming");
    QTest::addColumn<QString>("stateAfter"); // empty: no record
    QTest::addColumn<bool>("guardLogged");
    // A late "running" of the same run must not undo a stop the user has asked for. A status
    // without a run id might belong to that run and is held off too, while one that names another
    // run replaces the record.
    QTest::newRow("same run") << qint64(0) << status("running", "a", 0, 0, 0)
                              << QStringLiteral("stopping") << true;
    QTest::newRow("another run") << qint64(0) << status("running", "b", 0, 0, 0)
                                 << QStringLiteral("running") << false;
    QTest::newRow("no run id") << qint64(0) << status("running", "", 0, 0, 0)
                               << QStringLiteral("stopping") << true;
    QTest::newRow("the run completed")
        << qint64(0) << status("completed", "a", 0, 0, 0) << QString() << false;
    // The gate drops this one before the guard is reached, hence no guard message. In the next row
    // revision 4 against 3 shows the status to be newer than the stop, and the guard lets it
    // through.
    QTest::newRow("duplicate revision, dropped by the gate")
        << qint64(3) << status("running", "a", 0, 3, 0) << QStringLiteral("stopping") << false;
    QTest::newRow("newer revision")
        << qint64(3) << status("running", "a", 0, 4, 0) << QStringLiteral("running") << false;
  }
  void aStoppingRecordHoldsAgainstStaleStatuses() {
    QFETCH(qint64, storedRevision);
    QFETCH(Json, incoming);
    QFETCH(QString, stateAfter);
    QFETCH(bool, guardLogged);
    // This stopping status names no reply and is stored straight away, without anything streaming.
    im().applyAgentOutputStatus(status("stopping", "a", 0, storedRevision, 0));
    QCOMPARE(record()->state, QStringLiteral("stopping"));
    LogCapture log;
    im().applyAgentOutputStatus(incoming);
    // An empty string stands for a missing record, which is what the completed run leaves behind.
    QCOMPARE(record() ? record()->state : QString(), stateAfter);
    QCOMPARE(log.count(QStringLiteral(
                 "⚠️ agent_output_status ignored by stopping guard session=s run_id=")),
             guardLogged ? 1 : 0);
  }

  void aStoppingStatusTakesItsReplyOffTheScreen() {
    im().applyAgentOutputStatus(status("running", "a", 1, 1, 0, "m1"));
    // Its reply is not streaming (any more): nothing changes.
    im().applyAgentOutputStatus(status("stopping", "a", 1, 2, 0, "m1"));
    QCOMPARE(record()->state, QStringLiteral("running"));

    startStreaming(QStringLiteral("m1"));
    QVERIFY(im().hasStreamingAgentReply(QStringLiteral("s")));
    // The same revision 2 is accepted now. So the ignored status left revision 1 in the record;
    // had it stored its own, the gate would drop this one as a duplicate.
    im().applyAgentOutputStatus(status("stopping", "a", 1, 2, 0, "m1"));
    QCOMPARE(record()->state, QStringLiteral("stopping"));
    // The stop has to clear both the id in the streaming set and the live message itself.
    QVERIFY(!im().state().messages.streamingMessageIds.contains(QStringLiteral("m1")));
    QVERIFY(!im().findLiveMessage(QStringLiteral("m1")));
  }

  void aTerminalStatusEndsOnlyItsOwnRun() {
    startStreaming(QStringLiteral("m2"));
    // The activity names its actor as an agent and leaves the executor type empty; that is enough
    // for the end of the run to clear it.
    im().applySessionActivity(composing(QStringLiteral("agent"), QString()));
    im().applyAgentOutputStatus(status("running", "b", 1, 1, 0, "m2"));
    // Run a is not the stored run, so its end touches neither the record nor the reply of b. Its
    // revision 2 is not stored either, which lets the real end of b pass below with the same
    // number.
    im().applyAgentOutputStatus(status("completed", "a", 1, 2, 0));
    QCOMPARE(record()->runId, QStringLiteral("b"));
    QVERIFY(im().hasStreamingAgentReply(QStringLiteral("s")));

    im().applyAgentOutputStatus(status("completed", "b", 1, 2, 0));
    QVERIFY(!record());
    QVERIFY(!im().hasStreamingAgentReply(QStringLiteral("s")));
    // The end of a run takes three things with it: the record, the streaming reply and the
    // "composing" activity.
    QVERIFY(!im().sessionActivities().contains(QStringLiteral("s")));
  }

  void theAnswerToAgentOutputGet_data() {
    QTest::addColumn<Json>("reply");
    QTest::addColumn<bool>("localRun");
    QTest::addColumn<bool>("recordKept");
    QTest::addColumn<bool>("streamKept");
    // Generation 2 is above the stored 1, so the gate accepts this status as it would one that was
    // pushed.
    const Json active = status("running", "a", 2, 1, 7000);
    QTest::newRow("an active run is applied")
        << Json{{"session_id", "s"}, {"active", true}, {"status", active}} << false << true << true;
    // The status is a string and not an object, so the answer counts as "no run" in spite of
    // active being true, and record and stream are cleared.
    QTest::newRow("active without a status object has no run")
        << Json{{"session_id", "s"}, {"active", true}, {"status", "running"}} << false << false
        << false;
    // The answer was resolved at 5000 and the record is from 6000, so the run may have started
    // after the service looked; the answer is ignored. A time of 0 cannot be compared, and the
    // next answer therefore clears.
    QTest::newRow("an answer older than the record")
        << Json{{"session_id", "s"}, {"active", false}, {"resolved_at", 5000}} << false << true
        << true;
    QTest::newRow("an answer without a time")
        << Json{{"session_id", "s"}, {"active", false}, {"resolved_at", 0}} << false << false
        << false;
    // The record goes, but the stream may belong to the local run, which the service knows nothing
    // of, so it is left alone.
    QTest::newRow("a local inference run keeps its streams")
        << Json{{"session_id", "s"}, {"active", false}} << true << false << true;
  }
  void theAnswerToAgentOutputGet() {
    QFETCH(Json, reply);
    QFETCH(bool, localRun);
    QFETCH(bool, recordKept);
    QFETCH(bool, streamKept);
    startStreaming(QStringLiteral("m3"));
    im().applyAgentOutputStatus(status("running", "a", 1, 1, 6000, "m3"));
    if (localRun) {
      // The relay takes the session from a hint of a local model server.
      im().startLocalInference(Json{{"session_id", "s"},
                                    {"endpoint", "http://127.0.0.1:9"},
                                    {"model_name", "m"},
                                    {"agent_id", "a1"},
                                    {"trigger_msg_id", "u1"}},
                               QStringLiteral("u1"));
      // The local run is registered asynchronously. Without this wait the answer could be handled
      // first and clear the stream.
      QTRY_VERIFY_WITH_TIMEOUT(im().hasLocalInferenceRun(QStringLiteral("s")), 5000);
    }
    im().handleAgentOutputGetResp(reply);
    QCOMPARE(record().has_value(), recordKept);
    QCOMPARE(im().state().messages.streamingMessageIds.contains(QStringLiteral("m3")), streamKept);
  }

  void theStopAcknowledgement_data() {
    QTest::addColumn<Json>("ack");
    QTest::addColumn<QString>("stream"); // of the stored record
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("stateAfter"); // empty: no record
    const Json refused{{"session_id", "s"}, {"accepted", false}, {"msg", ""}};
    // The reply named in the record is no longer streaming, so a refused stop means the run is
    // over and the record is dropped. While the reply streams on, or when no reply is named, the
    // record stays.
    QTest::newRow("refused, its reply ended")
        << refused << "m4" << false << "Stop failed" << QString();
    QTest::newRow("refused while its reply streams on") << refused << "m4" << true << "Stop failed"
                                                        << "running";
    // The message of the service is trimmed and shown; the blank one in the rows above falls back
    // to the translated text.
    QTest::newRow("refused, no reply named")
        << Json{{"session_id", "s"}, {"accepted", false}, {"msg", " busy "}} << "" << false
        << "busy"
        << "running";
    // The acknowledgement names another run, yet the stored record is marked as stopping.
    QTest::newRow("accepted") << Json{{"session_id", "s"},
                                      {"accepted", true},
                                      {"run_id", "other"},
                                      {"updated_at", 9000}}
                              << "m4" << true << QString() << "stopping";
  }
  void theStopAcknowledgement() {
    QFETCH(Json, ack);
    QFETCH(QString, stream);
    QFETCH(bool, streaming);
    QFETCH(QString, toast);
    QFETCH(QString, stateAfter);
    if (streaming) startStreaming(stream);
    im().applyAgentOutputStatus(status("running", "a", 1, 1, 6000, stream.toStdString()));
    ToastCapture toasts;
    im().handleAgentOutputStopAck(ack);
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QCOMPARE(record() ? record()->state : QString(), stateAfter);
    if (stateAfter == u"stopping") {
      // A stop that was accepted must not be offered again, and the record takes over the time of
      // the acknowledgement.
      QVERIFY(!record()->canStop);
      QCOMPARE(record()->updatedAt, qint64(9000));
    }
  }

  void anAcceptedStopWithoutARecordOnlyLogs() {
    LogCapture log;
    // There is nothing to mark, so no record is made up for the session; the skip is just logged.
    im().handleAgentOutputStopAck(Json{{"session_id", "s"}, {"accepted", true}});
    QCOMPARE(log.count(QStringLiteral(
                 "⚠️ agent_output_stop local mark skipped session=s reason=no_active_state")),
             1);
    QVERIFY(!record());
  }

  void staleRecordsArePruned() {
    const qint64 now = h_->clock->nowMs();
    auto& runs = *h_->im;
    // A record without a time never arms the timer.
    runs.applyAgentOutputStatus(Json{{"session_id", "z"}, {"state", "running"}});
    QVERIFY(runs.agentOutputState("z"));
    // Nothing is connected here, so a count of 0 shows that the record without a time has armed no
    // timer.
    QCOMPARE(h_->clock->pendingTimers(), 0);

    // The record is 30 s old already, so it reaches the limit of 90 s after another 60 s: still
    // there at 59999 ms, gone 1 ms later.
    runs.applyAgentOutputStatus(status("running", "a", 1, 1, now - 30000));
    h_->clock->advance(59999);
    QVERIFY(record());
    LogCapture log;
    h_->clock->advance(1);
    // Both go: the timed one is 90 s old, the untimed one has nothing to keep it.
    QVERIFY(!record());
    QVERIFY(!runs.agentOutputState("z"));
    QCOMPARE(log.count(QStringLiteral("🧹 pruned stale agent output state session=")), 2);
    // With no record left the timer is not armed again.
    QCOMPARE(h_->clock->pendingTimers(), 0);
  }

  void thePruneDelayIsBounded_data() {
    QTest::addColumn<qint64>("age");
    QTest::addColumn<qint64>("delay");
    // The time left until 90 s is held between 1 s and 90 s. An age of 200000 ms gives -110000,
    // raised to 1000; a time 50000 ms ahead gives 140000, cut to 90000.
    QTest::newRow("long past") << qint64(200000) << qint64(1000);
    QTest::newRow("in the future") << qint64(-50000) << qint64(90000);
  }
  void thePruneDelayIsBounded() {
    QFETCH(qint64, age);
    QFETCH(qint64, delay);
    startStreaming(QStringLiteral("m5")); // keeps the record through the passes
    im().applyAgentOutputStatus(status("running", "a", 1, 1, h_->clock->nowMs() - age, "m5"));
    LogCapture log;
    h_->clock->advance(delay - 1);
    // No prune message may appear up to 1 ms before the expected delay.
    QCOMPARE(log.count(QStringLiteral("🧹")), 0);
    // With the set emptied the reply no longer protects the record, so the pass at the next
    // millisecond decides by age alone.
    im().state().messages.streamingMessageIds.clear();
    h_->clock->advance(1);
    // After 90000 ms the record dated 50000 ms ahead is just 40000 ms old and stays; the old one
    // goes.
    QCOMPARE(record().has_value(), age < 0);
  }

  void aDeletedReplyEndsItsRecord_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("removed");
    QTest::newRow("its reply") << "running"
                               << "m6"
                               << "m6" << true;
    QTest::newRow("another message") << "running"
                                     << "m6"
                                     << "m7" << false;
    // A stopping record without a reply cannot be matched by id, so the deletion of another
    // message in the session ends it. A running one is kept, as its reply may still come.
    QTest::newRow("stopping without a reply") << "stopping"
                                              << ""
                                              << "m7" << true;
    QTest::newRow("running without a reply") << "running"
                                             << ""
                                             << "m7" << false;
  }
  void aDeletedReplyEndsItsRecord() {
    QFETCH(QString, state);
    QFETCH(QString, stream);
    QFETCH(QString, deleted);
    QFETCH(bool, removed);
    im().applyAgentOutputStatus(status(state.toStdString(), "a", 1, 1, 0, stream.toStdString()));
    // The session id is passed with blanks around it and must still find the record of "s".
    im().clearAgentOutputForStream(deleted, QStringLiteral(" s "));
    QCOMPARE(!record(), removed);
  }

  void whichSessionsMayHaveAToolbar_data() {
    QTest::addColumn<QString>("type"); // empty: not in the list
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    // A session that is not in the list yet is allowed, since nothing known speaks against it.
    QTest::newRow("unknown session") << QString() << qint64(0) << false << QString() << true;
    QTest::newRow("private with an agent") << "private" << qint64(2) << false << QString() << true;
    QTest::newRow("private with a person") << "Private" << qint64(1) << false << QString() << false;
    // The visitor flag outweighs the peer type, which alone would refuse the toolbar as in the row
    // before.
    QTest::newRow("visitor session") << "private" << qint64(1) << true << QString() << true;
    // A group needs to know which agent is meant, and a blank target counts as none.
    QTest::newRow("group without a target") << "GROUP" << qint64(0) << false << " " << false;
    QTest::newRow("group with a target") << "group" << qint64(0) << false << "a1" << true;
    // Neither an agent's peer type nor a target helps a session that is neither private nor a
    // group.
    QTest::newRow("another type") << "channel" << qint64(2) << false << "a1" << false;
  }
  void whichSessionsMayHaveAToolbar() {
    QFETCH(QString, type);
    QFETCH(qint64, peerType);
    QFETCH(bool, visitor);
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    // For the row without a type the list stays empty, which makes "s" an unknown session.
    if (!type.isEmpty()) {
      yorb::im::SessionModel s;
      s.sessionId = QStringLiteral("s");
      s.type = type;
      s.peerType = peerType;
      s.isVisitor = visitor;
      im().sessionList().append(s);
    }
    QCOMPARE(im().canRequestAgentToolbar(QStringLiteral(" s "), target), allowed);
    // A blank id is refused in each row, unlike an id that is merely unknown.
    QVERIFY(!im().canRequestAgentToolbar(QStringLiteral(" "), target));
  }

  void theEntryQueriesGoOutOnlyAuthenticated() {
    // Without a connection the request is dropped: it neither opens a channel nor waits for one.
    im().requestAgentOutput(QStringLiteral("s"));
    QVERIFY(h_->channels.empty());
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    // The caller of the toolbar request passes just the session; the target agent of a group is
    // looked up here and trimmed, so " a9 " is sent as "a9".
    im().state().agentRuns.groupTargetAgents = QHash<QString, QString>{{"g", " a9 "}};
    yorb::im::SessionModel group;
    group.sessionId = QStringLiteral("g");
    group.type = QStringLiteral("group");
    im().sessionList().append(group);
    im().requestAgentOutput(QStringLiteral(" s "));
    im().requestQueueSnapshot(QStringLiteral("s"));
    im().requestAgentToolbar(QStringLiteral("g"));
    im().requestAgentOutput(QStringLiteral(" "));
    const auto& r = h_->record();
    // Two requests were made since the connection, but the blank session id sends nothing, so one
    // frame is recorded.
    QCOMPARE(r.sent("agent_output_get").size(), size_t(1));
    QCOMPARE(r.sent("agent_output_get")[0]["payload"], Json({{"session_id", "s"}}));
    // The seq of the frame is the current time in milliseconds; the fake clock has not moved
    // since, so it can be compared exactly.
    QCOMPARE(r.sent("agent_output_get")[0]["seq"], Json(h_->clock->nowMs()));
    QCOMPARE(r.sent("queue_snapshot_query")[0]["payload"], Json({{"session_id", "s"}}));
    QCOMPARE(r.sent("agent_toolbar_get")[0]["payload"],
             Json({{"session_id", "g"}, {"target_agent_id", "a9"}}));
  }
};

YORB_TEST(AgentRunStateTest)
#include "AgentRunStateTest.moc"
