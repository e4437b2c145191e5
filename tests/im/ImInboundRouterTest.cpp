// Received frames: the pre-router, the two lanes and the dispatcher's failure and lag handling.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/connection/ImCommandTable.h"
#include "im/connection/ImRequestCompleter.h"

#include <QtTest/QtTest>

#include <stdexcept>

using namespace yorb::test;
using yorb::core::Task;
using yorb::im::ImInboundFrame;
using yorb::im::ImRequestCompleter;

// Frames go in over the harness channel after a sign-in, or straight into onInboundFrame without
// one, and the tests watch which handlers start and when. Probe entries put into the command table
// append to one shared list, and a gate holds chosen handlers open so that a lane stays busy. The
// usual course is to register the probes, feed frames, compare the list, open the gate and compare
// again. The checks follow without an event loop turn, so a handler has to start, and resume after
// the gate, inside the call that triggers it.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

QString text(const Json& frame) {
  return QString::fromStdString(frame.dump());
}

// Without a second argument the payload is an empty object, not absent. Tests that need a missing
// payload, a seq or a cmd that is no text build the Json by hand.
Json frame(const char* cmd, Json payload = Json::object()) {
  return Json{{"cmd", cmd}, {"payload", std::move(payload)}};
}

// A handler that notes its start in `order`, waits for `gate`, then notes its end.
Task<void> gatedHandler(QStringList* order, QString name, ImRequestCompleter<void> gate) {
  // Noted before the first suspension, so the name in the list means that the handler has started.
  // The name and the gate are held by value in the coroutine, but `order` is a plain pointer: the
  // list must outlive every handler still waiting.
  order->append(name);
  co_await gate;
  order->append(name + QStringLiteral(":done"));
}

// Entries of the test's own that note the frames they see; `gated` ones wait for the gate.
struct LaneProbe {
  // One list for both lanes, so the position of an entry shows how the two lanes interleaved.
  QStringList order;
  // Copies share one completion: each gated handler waits on its own copy, and completing this one
  // releases them all. It stays completed, so a gated handler that starts later runs straight
  // through.
  ImRequestCompleter<void> gate;

  void note(yorb::im::ImService& im, const char* command) {
    const QString name = QString::fromLatin1(command);
    // Also used for commands that have a built-in entry; the probe then takes its place. The
    // lambda keeps `this`, so the probe must live as long as frames can reach it.
    im.commands().add(name, [this, name](ImInboundFrame) {
      order << name;
      // An empty task counts as finished, so the lane goes on to its next frame at once.
      return Task<void>();
    });
  }
  void gated(yorb::im::ImService& im, const char* command) {
    const QString name = QString::fromLatin1(command);
    im.commands().add(name,
                      [this, name](ImInboundFrame) { return gatedHandler(&order, name, gate); });
  }
  void open() { gate.complete(yorb::core::Outcome<void>::success()); }
};

} // namespace

// Qt Test runs each private slot as a test, apart from init and the `_data` slots, which supply
// the rows for the slot of the same name. A test with rows runs once per row, each time with a new
// harness.
class ImInboundRouterTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test and each data row, so that preferences stored by one cannot decide the
  // outcome of the next.
  void init() { yorb::core::Preferences::resetForTesting(); }

  void preRouterHandlesOnReceiptWhatMustNotWait() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    LaneProbe lane;
    bool ackedFirst = false;
    h.im->commands().add(QStringLiteral("push_msg"), [&](ImInboundFrame) {
      // Sampled when the handler starts, because a check after deliver() could not tell an
      // acknowledgement sent before the handler from one sent after it.
      ackedFirst = !h.record().sent("push_ack").empty();
      return gatedHandler(&lane.order, QStringLiteral("push_msg"), lane.gate);
    });
    // The pre-router consumes call events: an entry for one is never reached.
    lane.note(*h.im, "call:ring");

    h.channel().deliver(frame("push_msg", {{"msg_id", "m1"}}));
    QVERIFY(ackedFirst);
    const auto acks = h.record().sent("push_ack");
    QCOMPARE(acks.size(), size_t(1));
    QCOMPARE(acks[0]["payload"], Json({{"msg_id", "m1"}}));

    // Everything below arrives while the main lane is busy with that frame.
    h.clock->advance(7);
    // The clock has just moved by 7 ms, so the compared time can only come from this pong and not
    // from the sign-in.
    h.channel().deliver(Json{{"cmd", "pong"}});
    QCOMPARE(h.connection().lastPongAtMs, h.clock->monotonicMs());
    ImRequestCompleter<Json> folder;
    // The response finds its request by seq 17. If it queued behind the gated frame, a handler
    // awaiting such a response on the main lane would never finish.
    h.im->pendingRequests().createFolder.insert(17, folder);
    h.channel().deliver(Json{
        {"cmd", "agent_create_folder_resp"}, {"seq", 17}, {"payload", {{"folder", {{"p", 1}}}}}});
    QVERIFY(folder.isCompleted());
    h.channel().deliver(frame("call:ring", {{"session_id", "s"}}));
    // This frame and the next two have an empty, a missing and an unreadable msg_id. None is
    // acknowledged, yet each is still queued for the handler.
    h.channel().deliver(frame("push_msg", {{"msg_id", ""}}));
    h.channel().deliver(frame("push_msg"));
    h.channel().deliver(frame("push_msg", "m2"));
    // A frame of the socket before this one.
    h.im->onSocketData(h.connection().connectionGeneration - 1,
                       text(frame("push_msg", {{"msg_id", "m3"}})));
    // Still only the acknowledgement of m1: neither the three frames without an id nor the one of
    // the older generation added another.
    QCOMPARE(h.record().sent("push_ack").size(), size_t(1));
    QCOMPARE(lane.order, QStringList{QStringLiteral("push_msg")});

    lane.open();
    // The count takes whole strings, so "push_msg:done" is left out. The four starts are m1 and
    // the three frames without an id; a fifth would be m3, which the older generation number must
    // keep out.
    QCOMPARE(lane.order.count(QStringLiteral("push_msg")), 4);
    // Checked only after the gate is open, since a call:ring queued on the busy lane would not
    // have shown up earlier.
    QVERIFY(!lane.order.contains(QStringLiteral("call:ring")));
  }

  // The pre-router hands call events, with their payload as an object, to the call link set by
  // the area beside it; the voice delegate ack stays the chat service's own.
  void callEventsGoThroughTheCallLink() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    QVERIFY(!h.im->isInActiveCall()); // the application's link without a call controller
    QStringList forwarded;
    yorb::im::ImCallLink link;
    link.forwardEvent = [&forwarded](const QString& command, const Json& payload) {
      forwarded << command + u' ' + QString::fromStdString(payload.dump());
    };
    link.hasActiveCall = [] { return true; };
    // Replaces the link that was in place, which the active-call answer shows by turning from
    // false to true.
    h.im->setCallLink(std::move(link));
    QVERIFY(h.im->isInActiveCall());

    h.channel().deliver(frame("call:ring", {{"session_id", "s"}}));
    // A payload that is no object reaches the link as {}, so the receiver can read keys without
    // checking the type first.
    h.channel().deliver(Json{{"cmd", "call:ring"}, {"payload", "x"}});
    h.channel().deliver(frame("call:voice_delegate_ack",
                              {{"session_id", "s"}, {"active", true}, {"agent_id", "a1"}}));
    // Two entries for three frames: the voice delegate ack is absent here and shows up instead as
    // agent a1 under session s.
    QCOMPARE(forwarded, (QStringList{QStringLiteral("call:ring {\"session_id\":\"s\"}"),
                                     QStringLiteral("call:ring {}")}));
    QCOMPARE(h.im->voiceDelegates().value(QStringLiteral("s")), QStringLiteral("a1"));
  }

  void streamFramesDoNotWaitForTheMainLane() {
    ImHarness h;
    LaneProbe lane;
    // Holding send_ack blocks the main lane, so whatever runs before open() did not wait for that
    // lane.
    lane.gated(*h.im, "send_ack");
    lane.note(*h.im, "push_edit");
    lane.note(*h.im, "stream_chunk");
    lane.note(*h.im, "stream_finish");
    h.im->onInboundFrame(text(frame("send_ack")));
    h.im->onInboundFrame(text(frame("push_edit")));
    h.im->onInboundFrame(text(frame("stream_chunk")));
    h.im->onInboundFrame(text(frame("stream_finish")));
    // push_edit arrived second but is missing, as it shares the lane with send_ack; both stream
    // frames have passed it.
    QCOMPARE(lane.order, QStringList({"send_ack", "stream_chunk", "stream_finish"}));
    lane.open();
    QCOMPARE(lane.order, QStringList({"send_ack", "stream_chunk", "stream_finish", "send_ack:done",
                                      "push_edit"}));
  }

  void streamLaneKeepsItsOwnOrder() {
    ImHarness h;
    LaneProbe lane;
    // The reverse case: the stream lane is held, stream_error has to wait behind the chunk, and
    // push_edit passes on the main lane.
    lane.gated(*h.im, "stream_chunk");
    lane.note(*h.im, "stream_error");
    lane.note(*h.im, "push_edit");
    h.im->onInboundFrame(text(frame("stream_chunk")));
    h.im->onInboundFrame(text(frame("stream_error")));
    h.im->onInboundFrame(text(frame("push_edit")));
    QCOMPARE(lane.order, QStringList({"stream_chunk", "push_edit"}));
    lane.open();
    QCOMPARE(lane.order,
             QStringList({"stream_chunk", "push_edit", "stream_chunk:done", "stream_error"}));
  }

  void unusableFramesAreLoggedAndTheLaneGoesOn_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("error"); // empty: ignored without any log line
    // 300 balanced brackets are valid JSON, so only the depth limit of 256 can reject the frame.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    QTest::newRow("not JSON") << "not json at all"
                              << "parse error";
    QTest::newRow("not an object") << "[1,2]"
                                   << "the frame is a JSON array, not an object";
    QTest::newRow("nested too deep")
        << QString::fromStdString("{\"cmd\":\"probe\",\"payload\":" + deep + "}")
        << "JSON nested deeper than 256 levels";
    QTest::newRow("cast without payload")
        << text(Json{{"cmd", "relay_local_stream_start_ack"}})
        << "payload is null, not a map\n    at ImService.processFrame "
           "cmd=relay_local_stream_start_ack";
    QTest::newRow("cast with text payload")
        << text(frame("session_history_reset_sync", "x")) << "payload is string, not a map";
    QTest::newRow("keyed handler with list payload")
        << text(frame("delegate_ack", Json::array({1}))) << "payload is array, not a map";
    QTest::newRow("failing handler") << text(frame("probe_throws")) << "the handler failed";
    QTest::newRow("unknown command") << text(frame("no_such_command")) << "";
    QTest::newRow("call event outside the table") << text(frame("call:other")) << "";
    QTest::newRow("command that is no text") << text(Json{{"cmd", 5}}) << "";
    // The same text payload is an error for session_history_reset_sync above and is passed over
    // silently here: how strict the payload check is depends on the command.
    QTest::newRow("map payload of another shape") << text(frame("unread_sync", "x")) << "";
  }

  void unusableFramesAreLoggedAndTheLaneGoesOn() {
    QFETCH(QString, received);
    QFETCH(QString, error);
    ImHarness h;
    LaneProbe lane;
    lane.note(*h.im, "probe");
    h.im->commands().add(QStringLiteral("probe_throws"), [](ImInboundFrame) -> Task<void> {
      throw std::runtime_error("boom");
      // Never reached, but it makes the lambda a coroutine. The exception is then raised inside
      // the task instead of escaping from the call that creates it.
      co_return;
    });
    LogCapture log;
    h.im->onInboundFrame(received);
    // An ordinary frame sent after the bad one; its handler runs only if the lane survived.
    h.im->onInboundFrame(text(frame("probe")));
    QCOMPARE(lane.order, QStringList{QStringLiteral("probe")});
    if (error.isEmpty()) {
      // An ignored frame must leave no log line of any kind, not just no parse error.
      QCOMPARE(log.all(), QStringList());
      return;
    }
    QCOMPARE(log.count(QStringLiteral("❌ Parse error: ")), 1);
    QCOMPARE(log.matching(QStringLiteral("❌ Parse error: ")).at(0).contains(error), true);
  }

  void lagOfALaneIsLogged_data() {
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<bool>("logged");
    // The limit itself counts as lag: 1500 ms is logged and 1499 ms is not.
    QTest::newRow("1500 ms") << 1500 << true;
    QTest::newRow("1499 ms") << 1499 << false;
  }

  void lagOfALaneIsLogged() {
    QFETCH(int, waitedMs);
    QFETCH(bool, logged);
    ImHarness h;
    LaneProbe lane;
    lane.gated(*h.im, "send_ack");
    lane.note(*h.im, "probe");
    LogCapture log;
    h.im->onInboundFrame(text(frame("send_ack")));
    h.im->onInboundFrame(text(frame("probe")));
    // Both frames arrived at the same clock time and probe is still queued, so its wait is exactly
    // waitedMs. send_ack had already started and has no lag to report.
    h.clock->advance(waitedMs);
    lane.open();
    QCOMPARE(lane.order.last(), QStringLiteral("probe"));
    QCOMPARE(log.count(QStringLiteral("⚠️ downstream lag cmd=probe queue=%1ms").arg(waitedMs)),
             logged ? 1 : 0);
    // Counts lag lines for any command, so a line about send_ack would fail the test too.
    QCOMPARE(log.count(QStringLiteral("downstream lag")), logged ? 1 : 0);
  }

  void closeOrResetStartsTheLanesAfresh_data() {
    QTest::addColumn<bool>("reset");
    QTest::newRow("channel closed") << false;
    QTest::newRow("runtime state reset") << true;
  }

  void closeOrResetStartsTheLanesAfresh() {
    QFETCH(bool, reset);
    ImHarness h;
    LaneProbe lane;
    lane.gated(*h.im, "send_ack");
    // Both lanes are held, so a frame that runs after the close or reset can only be on a fresh
    // lane.
    lane.gated(*h.im, "stream_finish");
    lane.note(*h.im, "probe");
    lane.note(*h.im, "stream_chunk");
    h.im->onInboundFrame(text(frame("send_ack")));
    h.im->onInboundFrame(text(frame("stream_finish")));
    h.im->onInboundFrame(text(frame("probe")));
    QCOMPARE(lane.order, QStringList({"send_ack", "stream_finish"}));
    if (reset)
      h.im->resetRuntimeState();
    else
      h.im->closeChannel();
    h.im->onInboundFrame(text(frame("probe")));
    h.im->onInboundFrame(text(frame("stream_chunk")));
    // The new probe overtakes the older one, which is still queued behind send_ack on the
    // abandoned lane.
    QCOMPARE(lane.order, QStringList({"send_ack", "stream_finish", "probe", "stream_chunk"}));
    // A frame already on a lane still runs, after the one it waited for.
    lane.open();
    // mid(4) skips what was compared above. The old main lane finishes send_ack and then its
    // queued probe before the old stream lane resumes, in the order in which the two handlers
    // began to wait.
    QCOMPARE(lane.order.mid(4), QStringList({"send_ack:done", "probe", "stream_finish:done"}));
  }

  void everyReceivedCommandHasAnEntry() {
    ImHarness h;
    // Kept by hand: a newly handled command is covered only once it is added here. Just the
    // presence of an entry is checked, not what it does.
    const char* commands[] = {"auth_ack",
                              "push_msg",
                              "friend_event",
                              "session_member_changed",
                              "session_access_revoked",
                              "session_read_sync",
                              "unread_sync",
                              "friend_sync_resp",
                              "stream_chunk",
                              "session_activity_sync",
                              "session_activity_list_resp",
                              "stream_finish",
                              "send_ack",
                              "relay_local_stream_start_ack",
                              "send_nack",
                              "retry_msg_ack",
                              "stream_error",
                              "delegate_ack",
                              "delegate_list_resp",
                              "agent_delivery_error",
                              "agent_delivery_status",
                              "agent_delivery_status_batch",
                              "agent_output_get_resp",
                              "agent_toolbar_get_resp",
                              "agent_toolbar_sync",
                              "agent_toolbar_action_ack",
                              "event_state",
                              "event_cancel_result",
                              "queue_clear_result",
                              "queue_reorder_result",
                              "event_hold_result",
                              "queue_edit_result",
                              "queue_snapshot",
                              "agent_session_bind_resp",
                              "agent_output_stop_ack",
                              "mcp_frame",
                              "agent_output_status",
                              "pull_sync_resp",
                              "session_read_ack",
                              "kicked",
                              "re_auth_ack",
                              "agent_state_sync",
                              "session_history_reset_ack",
                              "session_history_reset_sync",
                              "session_history_resets_query_ack",
                              "push_revoke",
                              "push_edit"};
    for (const char* command : commands)
      QVERIFY2(h.im->commands().contains(QString::fromLatin1(command)), command);
  }
};

YORB_TEST(ImInboundRouterTest)
#include "ImInboundRouterTest.moc"
