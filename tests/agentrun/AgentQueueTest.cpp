// The agent's queue of a session: snapshots in their three shapes, event states, the queue order,
// renumbering, the result frames, and the keyed hold and edit requests with their 5 s time-out,
// their replacement by a newer request of the key and the snapshot asked for after a failed hold
// (fake clock, scripted socket).
#include "ImTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agentrun/ImAgentQueue.h"
#include "records/agentrun/AgentQueueEvent.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::agentrun::AgentQueueEvent;
using yorb::agentrun::QueueOpResult;

namespace {

// "id state position [actions] preview|content held:reason" per event, in queue order.
QStringList describe(const QList<AgentQueueEvent>& events) {
  // The lines come out in the order the service keeps its events, so a comparison with a list
  // checks the sorting as well as the fields.
  QStringList out;
  // Chained arg() calls fill the lowest place numbers still open, so the calls must stay in the
  // order of the numbers. Text put in by an earlier call is scanned again by the later ones, so a
  // test id or state must not contain a marker such as %4.
  for (const AgentQueueEvent& e : events)
    out << QStringLiteral("%1 %2 %3 [%4] %5|%6 %7:%8")
               .arg(e.eventId, e.state)
               .arg(e.queuePosition)
               .arg(e.actions.join(u','), e.contentPreview, e.content,
                    e.held ? QStringLiteral("held") : QStringLiteral("free"), e.heldReason);
  return out;
}

// An event with content but no preview: queued("a", 2) is described as "a queued 2 [cancel] |a
// text free:". Two events built with the default time tie on updated_at, so at an equal position
// their ids decide the order.
Json queued(const std::string& id, qint64 position, qint64 updatedAt = 100) {
  return Json{{"event_id", id},          {"session_id", "s"},
              {"state", "queued"},       {"queue_position", position},
              {"updated_at", updatedAt}, {"content", id + " text"},
              {"actions", {"cancel"}}};
}

} // namespace

// Each test works the service from both ends: seed() and deliver() bring in what the server says,
// queue() reads the resulting order back and sent() shows what the client put on the socket. The
// harness is rebuilt for each test and each data row, so the clock, the queue and the recorded
// frames start afresh and absolute counts of sent frames can be compared.
class AgentQueueTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  QStringList queue(const QString& session = QStringLiteral("s")) {
    return describe(im().queueEventsForSession(session));
  }
  // Copies the payloads of the frames recorded for this command since the harness was made. Tests
  // take back() for the latest request and size() to show that no further one went out.
  std::vector<Json> sent(const std::string& cmd) {
    std::vector<Json> out;
    for (const Json& f : h_->record().sent(cmd))
      out.push_back(f["payload"]);
    return out;
  }
  // Sends a server frame through the scripted channel and waits for the main lane, so the caller
  // can check the outcome on its next line. The seq is the same for each frame, so nothing here
  // can be paired by it. A failing QVERIFY leaves just this helper: the test is marked as failed,
  // but its body runs on.
  void deliver(const std::string& cmd, const Json& payload) {
    h_->channel().deliver(Json{{"cmd", cmd}, {"seq", 1}, {"payload", payload}});
    QVERIFY(h_->settleMainLane());
  }
  // Calls the snapshot handler directly instead of going through the channel, so the queue is in
  // place on return with nothing to settle.
  void seed(std::initializer_list<Json> items) {
    im().handleQueueSnapshot(Json{{"session_id", "s"}, {"items", Json(items)}});
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ImHarness>();
    // When this check fails, Qt Test does not run the test function that would follow, so the
    // tests may rely on an authenticated connection.
    QVERIFY(h_->connectAndAuthenticate());
  }
  void cleanup() { h_.reset(); }

  void aSnapshotReplacesTheQueue_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QStringList>("expected");
    // The blank id in "running" is dropped and the number 7 becomes the id "7", while the position
    // "2" is read from a string. Without actions of their own, queued events get cancel and
    // running ones stop. For q2 the summary serves as both preview and content; q1 keeps its
    // content " x " untrimmed.
    QTest::newRow("running with its preview, after the queued ones")
        << Json{{"session_id", "s"},
                {"running", {"e1", " ", 7}},
                {"running_items", {{{"event_id", "e1"}, {"title", "T"}}}},
                {"queued",
                 {{{"event_id", "q2"}, {"position", "2"}, {"summary", "two"}},
                  {{"event_id", "q1"}, {"position", 1}, {"content", " x "}, {"title", "one"}}}}}
        << QStringList{"q1 queued 1 [cancel] one| x  free:", "q2 queued 2 [cancel] two|two free:",
                       "7 running 0 [stop] | free:", "e1 running 0 [stop] T| free:"};
    // Event b stays in the queue of "s" although it names another session. Its blank content gives
    // way to the preview "B", the string "true" does not count as held, and its actions collapse
    // to one cancel because the repeated and the blank type are dropped. Skipped are c (terminal),
    // d (no state) and 5 (not an object).
    QTest::newRow("full events: terminal and unreadable ones skipped, own session kept")
        << Json{{"session_id", "s"},
                {"items",
                 {queued("a", 2),
                  {{"event_id", "b"},
                   {"session_id", "other"},
                   {"state", "queued"},
                   {"queue_position", 1},
                   {"content", "   "},
                   {"content_preview", "B"},
                   {"held", "true"},
                   {"actions", {{{"type", "cancel"}}, {{"type", "cancel"}}, {{"type", " "}}}}},
                  {{"event_id", "c"}, {"state", "completed"}},
                  {{"event_id", "d"}},
                  5}}}
        << QStringList{"b queued 1 [cancel] B|B free:", "a queued 2 [cancel] |a text free:"};
    // "events" and "queued" are read together here. For h the blank title is present, so the
    // summary "S" is not tried and both preview and content end up empty.
    QTest::newRow("events when items is absent; a blank preview stops the search")
        << Json{{"session_id", "s"},
                {"events", {queued("a", 1)}},
                {"queued",
                 {{{"event_id", "h"},
                   {"position", 3},
                   {"title", " "},
                   {"summary", "S"},
                   {"held", true},
                   {"held_reason", "manual"},
                   {"actions", {"stop", "cancel"}}}}}}
        << QStringList{"a queued 1 [cancel] |a text free:",
                       "h queued 3 [stop,cancel] | held:manual"};
    QTest::newRow("all terminal: no entry")
        << Json{{"session_id", "s"}, {"items", {{{"event_id", "c"}, {"state", "failed"}}}}}
        << QStringList{};
  }
  void aSnapshotReplacesTheQueue() {
    QFETCH(Json, payload);
    QFETCH(QStringList, expected);
    // The event "old" is in none of the expected lists, so each row also shows that a snapshot
    // replaces the queue and does not merge with it.
    seed({queued("old", 1)});
    deliver("queue_snapshot", payload);
    QCOMPARE(queue(), expected);
    // A queue left without events must lose its key in the map, not stay there as an empty list.
    QCOMPARE(im().agentQueues().contains(QStringLiteral("s")), !expected.isEmpty());
  }

  void eventStatesChangeOneEvent() {
    LogCapture log;
    seed({queued("a", 1), queued("b", 2), queued("c", 3)});
    deliver("event_state", queued("d", 2, 50)); // same place, earlier: before b
    QCOMPARE(
        queue(),
        (QStringList{"a queued 1 [cancel] |a text free:", "d queued 2 [cancel] |d text free:",
                     "b queued 2 [cancel] |b text free:", "c queued 3 [cancel] |c text free:"}));
    // Equal place and time: by event id.
    deliver("event_state", queued("0", 3));
    // The order is now a, d, b, 0, c: the new event shares place 3 and time 100 with c, and "0"
    // sorts before "c".
    QCOMPARE(im().queueEventsForSession("s").at(3).eventId, QStringLiteral("0"));
    Json canceled = queued("b", 2);
    canceled["state"] = "canceled";
    deliver("event_state", canceled);
    QStringList ids;
    // Id and place are joined without a separator, so "03" is the event "0" at place 3.
    for (const AgentQueueEvent& e : im().queueEventsForSession("s"))
      ids << QStringLiteral("%1%2").arg(e.eventId).arg(e.queuePosition);
    QCOMPARE(ids, (QStringList{"a1", "d2", "03", "c3"})); // not renumbered
    // The event is already gone, so a repeated terminal state changes nothing and is logged as
    // ignored.
    deliver("event_state", canceled);
    QCOMPARE(log.count(QStringLiteral(
                 "[queue-debug] front event_state session=s event=b state=canceled terminal=true "
                 "not_in_queue ignored")),
             1);
    // An event without a state cannot be read; it is logged and not queued.
    deliver("event_state", Json{{"event_id", "x"}, {"session_id", "s"}});
    QCOMPARE(log.count(QStringLiteral("[queue-debug] front event_state parse_failed payload=")), 1);
  }

  // The running turn has no place before or after: it is never numbered among the queued ones.
  void aSuccessfulCancelRenumbers() {
    Json running = queued("r", 0, 10);
    running["state"] = "running";
    seed({queued("a", 1), queued("b", 2), queued("c", 5), running});
    ToastCapture toasts;
    deliver("event_cancel_result",
            Json{{"session_id", "s"}, {"event_id", "b"}, {"ok", false}, {"msg", "gone"}});
    // A refused cancel leaves the four events in place and shows its message.
    QCOMPARE(im().queueEventsForSession("s").size(), 4);
    QCOMPARE(toasts.size(), 1);
    // The success is reported as "accepted" here, where the refusal above used "ok"; both
    // spellings must be understood.
    deliver("event_cancel_result",
            Json{{"session_id", "s"}, {"event_id", "b"}, {"accepted", true}});
    QStringList ids;
    for (const AgentQueueEvent& e : im().queueEventsForSession("s"))
      ids << QStringLiteral("%1%2").arg(e.eventId).arg(e.queuePosition);
    // With b gone, c moves from place 5 to 2, which closes the old gap too, while the running
    // event keeps 0 and stays last.
    QCOMPARE(ids, (QStringList{"a1", "c2", "r0"}));
    // The list of canceled ids is empty, yet the whole queue goes, the running event included.
    deliver("queue_clear_result", Json{{"session_id", "s"}, {"canceled_event_ids", Json::array()}});
    QVERIFY(!im().agentQueues().contains(QStringLiteral("s")));
  }

  void anOrderIsAppliedAtOnce() {
    Json running = queued("r", 0, 10);
    running["state"] = "running";
    seed({queued("a", 1), queued("b", 2), queued("c", 3), running});
    h_->clock->advance(1000);
    const qint64 now = h_->clock->nowMs();
    // The session and event ids are trimmed and the empty id is dropped before the frame is built,
    // so the request names just b and a.
    im().reorderQueue(QStringLiteral(" s "),
                      {QStringLiteral(" b "), QString(), QStringLiteral("a")});
    QCOMPARE(sent("queue_reorder").back(),
             (Json{{"session_id", "s"}, {"ordered_event_ids", {"b", "a"}}}));
    QStringList seen;
    for (const AgentQueueEvent& e : im().queueEventsForSession("s"))
      seen << QStringLiteral("%1%2%3")
                  .arg(e.eventId)
                  .arg(e.queuePosition)
                  .arg(e.updatedAt == now ? QStringLiteral("*") : QString());
    // The new order shows before any answer arrives. The named events take places 1 and 2 and the
    // current time, marked by the star; c keeps place 3 and its old time, and the running event
    // stays at 0.
    QCOMPARE(seen, (QStringList{"b1*", "a2*", "c3", "r0"}));
    // A refused reorder keeps the local order and shows the message; a result with an empty list
    // of applied ids is a success that applies nothing.
    ToastCapture toasts;
    deliver("queue_reorder_result", Json{{"session_id", "s"}, {"ok", false}, {"msg", "busy"}});
    deliver("queue_reorder_result",
            Json{{"session_id", "s"}, {"ok", false}, {"applied_event_ids", Json::array()}});
    QCOMPARE(toasts.size(), 1);
    // The empty id is skipped and c, the one applied id, goes to the front. The running event must
    // still be last with place 0.
    deliver("queue_reorder_result",
            Json{{"session_id", "s"}, {"success", true}, {"applied_event_ids", {"c", ""}}});
    QCOMPARE(im().queueEventsForSession("s").at(0).eventId, QStringLiteral("c"));
    QCOMPARE(im().queueEventsForSession("s").at(3).queuePosition, 0);
  }

  void holdsAreKeyedAndTimeOut() {
    seed({queued("a", 1)});
    auto first =
        im().setEventHold(QStringLiteral("s"), QStringLiteral("a"), true, QStringLiteral("manual"));
    // The hold shows in the queue at once, while its request is still open.
    QCOMPARE(queue().value(0), QStringLiteral("a queued 1 [cancel] |a text held:manual"));
    QVERIFY(!first.isFinished());
    auto second = im().setEventHold(QStringLiteral("s"), QStringLiteral("a"), true,
                                    QStringLiteral("editing"));
    // The first gave way to the second at once, and asked for the snapshot.
    QVERIFY(first.isFinished());
    // A replaced request ends with the same marker as one that timed out, so a caller cannot tell
    // the two apart by the result.
    QCOMPARE(first.result(), QueueOpResult::timedOutMarker());
    QCOMPARE(sent("queue_snapshot_query").size(), size_t(1));
    QCOMPARE(sent("event_hold").back(),
             (Json{{"session_id", "s"}, {"event_id", "a"}, {"hold", true}, {"reason", "editing"}}));
    // The result pairs by key alone: it completes the newer request.
    deliver("event_hold_result",
            Json{{"session_id", "s"}, {"event_id", "a"}, {"ok", true}, {"held", false}});
    QVERIFY(second.isFinished());
    QCOMPARE(second.result(), (QueueOpResult{true, false, QString(), false}));
    // The answer has the last word: "held" was false, so the hold set locally is taken back.
    QCOMPARE(queue().value(0), QStringLiteral("a queued 1 [cancel] |a text free:"));
    // A successful result asks for no snapshot; the count is still the one from the replaced
    // request.
    QCOMPARE(sent("queue_snapshot_query").size(), size_t(1));

    auto silent = im().setEventHold(QStringLiteral("s"), QStringLiteral("a"), false, QString());
    // The time-out is checked on both sides of its limit: still open after 4999 ms, finished at
    // 5000 ms.
    h_->clock->advance(4999);
    QVERIFY(!silent.isFinished());
    h_->clock->advance(1);
    QVERIFY(silent.isFinished());
    QVERIFY(silent.result()->timedOut);
    QCOMPARE(sent("queue_snapshot_query").size(), size_t(2));
    // The key is the session id and the event id joined by "|". The time-out must release it, or
    // the hold would go on being reported as pending.
    QVERIFY(!im().part<yorb::agentrun::ImAgentQueue>()->isHoldPending(QStringLiteral("s|a")));
  }

  void editsThatGoNowhere_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank content") << "a"
                                   << "  "
                                   << "empty_content";
    QTest::newRow("no event") << " "
                              << "new"
                              << "bad_request";
  }
  // Such requests must finish before the call returns, with an error and without a frame, since no
  // answer would ever come to complete them.
  void editsThatGoNowhere() {
    QFETCH(QString, event);
    QFETCH(QString, content);
    QFETCH(QString, error);
    auto edit = im().editQueuedEvent(QStringLiteral("s"), event, content);
    QVERIFY(edit.isFinished());
    QCOMPARE(edit.result()->error, error);
    // The session is empty in both rows, so the hold is refused whatever the event is.
    auto hold = im().setEventHold(QString(), event, true, QString());
    QCOMPARE(hold.result(), QueueOpResult::badRequest());
    QVERIFY(sent("queue_edit").empty());
    QVERIFY(sent("event_hold").empty());
  }

  void anEditWaitsForItsResult() {
    auto edit =
        im().editQueuedEvent(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral(" T "));
    // The event is not in the local queue, yet the edit goes out: the service is left to decide.
    // The content is sent untrimmed, although content of blanks alone is refused.
    QCOMPARE(sent("queue_edit").back(),
             (Json{{"session_id", "s"}, {"event_id", "a"}, {"content", " T "}}));
    deliver("queue_edit_result",
            Json{{"session_id", "s"}, {"event_id", "a"}, {"ok", false}, {"error", "started"}});
    QVERIFY(edit.isFinished());
    // The service's error text is handed to the caller unchanged.
    QCOMPARE(edit.result(), (QueueOpResult{false, false, QStringLiteral("started"), false}));
    // No snapshot after a failed edit.
    QVERIFY(sent("queue_snapshot_query").empty());
  }
};

// The class has Q_OBJECT and is defined in a source file, so the moc output has to be included
// after it; without that include its meta-object code would be missing at link time.
YORB_TEST(AgentQueueTest)
#include "AgentQueueTest.moc"
