// The stand-in's agent queue: messages sent while the demo agent answers wait in order, the
// snapshot lists the running turn and the waiting ones, hold, edit, reorder, cancel and clear
// answer their result frames (without the request's seq) and push the change as event_state,
// the next turn starts when the answer ends, scripted refusals and silence replace answers, and a
// seeded queue is there from the start, its running turn ended by the toolbar's stop.
#include "DevService.h"
#include "DevServiceTestClient.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevSeedAccount;
using yorb::test::DevService;
using yorb::test::FrameSocket;
using yorb::test::httpPostJson;

namespace {

// Seeds one private session between alice and the agent "a_writer". The frames in this file
// address it as "s_writer", so the two names have to stay in step.
QByteArray agentSeed() {
  return DevService::seedWithSession(json{
      {"session_id", "s_writer"}, {"type", "private"}, {"peer_id", "a_writer"}, {"peer_type", 2}});
}

// The default seq is a number that is easy to recognise. The hold check further down uses it to
// show that a result frame does not repeat the request's seq.
json frame(const char* cmd, json payload, qint64 seq = 4242) {
  return json{{"cmd", cmd}, {"seq", seq}, {"payload", std::move(payload)}};
}

// The client id comes back in the event_state frames, which lets a test tell which message a
// pushed state belongs to.
json sendMsg(const std::string& clientId, const std::string& text) {
  return frame("send_msg", {{"session_id", "s_writer"},
                            {"client_msg_id", clientId},
                            {"msg_type", 1},
                            {"content", text}});
}

// "content@position" of the snapshot's waiting turns.
QStringList waitingIn(const json& snapshot) {
  QStringList out;
  for (const json& q : snapshot["queued"])
    out << QStringLiteral("%1@%2")
               .arg(QString::fromStdString(q["content"].get<std::string>()))
               .arg(q["position"].get<qint64>());
  return out;
}

} // namespace

// Works on one session whose agent answers a message at a time. Tests slow the scripted answer
// down to keep a turn running, send commands over the socket, and then read the queue back through
// snapshot(). Frames are awaited by their "cmd", so state pushes that arrive in between do not
// disturb the wait for a result.
class DevServiceAgentQueueTest : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam_;
  std::unique_ptr<DevService> svc_;

  // Signs in over HTTP, then opens and authenticates the caller's socket. It is false if any step
  // fails: no token, no connection, no acknowledgement or a nonzero code. The caller must check it
  // before sending frames.
  bool connectAs(const DevSeedAccount& account, FrameSocket& ws) {
    const auto login = httpPostJson(nam_, svc_->apiUrl("/auth/login"),
                                    json{{"account", account.username.toStdString()},
                                         {"password", account.password.toStdString()}});
    // Both lookups have defaults, so a refused login ends in an empty token and not in an
    // exception.
    const std::string token = login.body.value("data", json::object()).value("access_token", "");
    if (token.empty() || !ws.open(svc_->wsUrl())) return false;
    ws.send(frame("auth", {{"token", token}, {"device_id", "d"}, {"platform", "macOS"}}, 1));
    const auto ack = ws.waitFor("auth_ack");
    return ack && (*ack)["payload"].value("code", -1) == 0;
  }
  // Asks the service anew on each call, so the result shows the queue as it is now. It is null
  // when no snapshot arrives.
  json snapshot(FrameSocket& ws) {
    ws.send(frame("queue_snapshot_query", {{"session_id", "s_writer"}}));
    const auto got = ws.waitFor("queue_snapshot");
    return got ? (*got)["payload"] : json();
  }
  // The index counts from 0, while the positions shown by waitingIn() count from 1. at() throws
  // when there is no such turn, so a short queue cannot pass unnoticed as an empty id.
  std::string idAt(FrameSocket& ws, int index) {
    return snapshot(ws)["queued"].at(index)["event_id"].get<std::string>();
  }

private Q_SLOTS:
  void init() {
    svc_ = std::make_unique<DevService>(agentSeed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
  }
  void cleanup() { svc_.reset(); }

  void aSeededQueueIsThereFromTheStart() {
    // Replaces the service that init() made. The new one is built before the old one is destroyed,
    // so both exist for a moment. The list holds three turns and a bare 7, which is not a turn.
    svc_ = std::make_unique<DevService>(DevService::seedWithSession(
        json{{"session_id", "s_writer"},
             {"type", "private"},
             {"peer_id", "a_writer"},
             {"peer_type", 2},
             {"agent_queue",
              {{"running", "now"},
               {"queued",
                {{{"content", "one"}},
                 {{"content", "two"}, {"held", true}, {"held_reason", "manual"}},
                 {{"content", "three"}, {"held", "yes"}},
                 7}}}}}));
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    const json snap = snapshot(alice);
    QCOMPARE(snap["running"].size(), std::size_t(1));
    QCOMPARE(snap["running_items"][0]["title"], json("now"));
    // The 7 is left out and the positions run from 1 to 3 without a gap. A held turn keeps its
    // place.
    QCOMPARE(waitingIn(snap), (QStringList{"one@1", "two@2", "three@3"}));
    QCOMPARE(snap["queued"][1]["held"], json(true));
    QCOMPARE(snap["queued"][1]["held_reason"], json("manual"));
    // Only the boolean true holds.
    QCOMPARE(snap["queued"][2]["held"], json(false));

    // No reply streams for the seeded turn: the toolbar's stop ends it, and the first waiting
    // turn that is not held starts.
    alice.send(frame("agent_toolbar_action", {{"session_id", "s_writer"},
                                              {"item_id", "stop_output"},
                                              {"action_id", "stop_output"},
                                              {"event", "click"},
                                              {"client_action_id", "stop-1"}}));
    // The two waits must follow the order of the pushes: first the stopped turn is reported as
    // canceled, then its successor as running.
    const auto canceled = alice.waitFor("event_state");
    QVERIFY(canceled);
    QCOMPARE((*canceled)["payload"]["state"], json("canceled"));
    QCOMPARE((*canceled)["payload"]["content"], json("now"));
    const auto started = alice.waitFor("event_state");
    QVERIFY(started);
    QCOMPARE((*started)["payload"]["state"], json("running"));
    // "one" is first in line and not held, so nothing is passed over here.
    QCOMPARE((*started)["payload"]["content"], json("one"));
  }

  void turnsWaitWhileTheAgentAnswers() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // The delay keeps the first turn running long enough for the next two messages to find the
    // agent busy.
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  json{{"text", "ok"}, {"chunk_chars", 50}, {"delay_ms", 400}});
    alice.send(sendMsg("c-0", "first"));
    const auto running = alice.waitFor("event_state");
    QVERIFY(running);
    // With nothing ahead of it, the first message is reported as running straight away.
    QCOMPARE((*running)["payload"]["state"], json("running"));
    alice.send(sendMsg("c-1", "one"));
    alice.send(sendMsg("c-2", "two"));
    // Two messages were sent, and the first push is about the earlier one, at position 1.
    const auto queued = alice.waitFor("event_state");
    QVERIFY(queued);
    QCOMPARE((*queued)["payload"]["state"], json("queued"));
    QCOMPARE((*queued)["payload"]["queue_position"], json(1));
    QCOMPARE((*queued)["payload"]["client_msg_id"], json("c-1"));
    const json snap = snapshot(alice);
    // "running" holds bare event ids, the same ones that event_state carries, while
    // "running_items" holds the details such as the title.
    QCOMPARE(snap["running"][0], (*running)["payload"]["event_id"]);
    QCOMPARE(waitingIn(snap), (QStringList{"one@1", "two@2"}));

    // The answer ends: "one" runs next, "two" moves up.
    QElapsedTimer clock;
    clock.start();
    // Polls until another turn is running, for at most five seconds. qWait() keeps the event loop
    // going between snapshots.
    while (clock.elapsed() < 5000 &&
           snapshot(alice)["running"][0] == (*running)["payload"]["event_id"])
      QTest::qWait(100);
    // The loop also ends on a timeout, so these checks decide whether the turn really changed.
    const json next = snapshot(alice);
    QCOMPARE(next["running_items"][0]["title"], json("one"));
    QCOMPARE(waitingIn(next), QStringList{"two@1"});
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"), json::object());
  }

  void theQueueCommandsAnswer() {
    FrameSocket alice;
    QVERIFY(connectAs(DevService::alice(), alice));
    // The long delay keeps "first" running, so "a", "b" and "c" stay in the queue while the
    // commands below act on them.
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  json{{"text", "slow"}, {"chunk_chars", 50}, {"delay_ms", 5000}});
    for (const char* text : {"first", "a", "b", "c"})
      alice.send(sendMsg(std::string("c-") + text, text));
    // Sending does not wait for the service, so the ids can only be read once the messages have
    // arrived. The macro evaluates its expression again on each try, which sends a new query.
    // Three turns are expected from four messages because "first" is running.
    QTRY_COMPARE_WITH_TIMEOUT(waitingIn(snapshot(alice)).size(), 3, 5000);
    // The ids are taken now, while index and letter still match. After the reordering below, index
    // 0 is "c", so later steps go by id.
    const std::string a = idAt(alice, 0), b = idAt(alice, 1), c = idAt(alice, 2);

    // This hold gives "editing" as its reason, which the edit further down depends on.
    alice.send(frame(
        "event_hold",
        {{"session_id", "s_writer"}, {"event_id", a}, {"hold", true}, {"reason", "editing"}}));
    const auto held = alice.waitFor("event_hold_result");
    QVERIFY(held);
    QCOMPARE((*held)["payload"]["ok"], json(true));
    QCOMPARE((*held)["payload"]["held"], json(true));
    // Queue results carry no echo of the request's seq.
    QVERIFY((*held)["seq"] != json(4242));
    QCOMPARE(snapshot(alice)["queued"][0]["held_reason"], json("editing"));

    alice.send(frame("queue_edit",
                     {{"session_id", "s_writer"}, {"event_id", a}, {"content", "a, edited"}}));
    const auto edited = alice.waitFor("queue_edit_result");
    QVERIFY(edited && (*edited)["payload"]["ok"] == json(true));
    // The edit ends the editing hold, so the turn can start once it is its turn.
    QCOMPARE(snapshot(alice)["queued"][0]["held"], json(false));
    // The list names an unknown id and leaves out "b", to cover both cases in one request.
    alice.send(frame("queue_reorder",
                     {{"session_id", "s_writer"}, {"ordered_event_ids", {c, "nope", a}}}));
    const auto reordered = alice.waitFor("queue_reorder_result");
    QVERIFY(reordered);
    // Only ids that were both asked for and found are reported, so neither "nope" nor "b" is in
    // the answer.
    QCOMPARE((*reordered)["payload"]["applied_event_ids"], json({c, a}));
    // From a, b, c the order {c, nope, a} makes c, a, b: the named turns come first and the one
    // not named follows.
    QCOMPARE(waitingIn(snapshot(alice)), (QStringList{"c@1", "a, edited@2", "b@3"}));

    alice.send(frame("event_cancel", {{"session_id", "s_writer"}, {"event_id", b}}));
    const auto canceled = alice.waitFor("event_cancel_result");
    QVERIFY(canceled && (*canceled)["payload"]["canceled"] == json(true));
    // The same cancel again: "b" is no longer waiting, so the answer is a refusal, but there still
    // is an answer.
    alice.send(frame("event_cancel", {{"session_id", "s_writer"}, {"event_id", b}}));
    const auto gone = alice.waitFor("event_cancel_result");
    QVERIFY(gone && (*gone)["payload"]["ok"] == json(false));

    // Scripted: a refused hold, then a hold left unanswered.
    svc_->request("POST", QStringLiteral("/_control/socket/script"),
                  json{{"cmd", "event_hold"},
                       {"reply",
                        {{"cmd", "event_hold_result"},
                         {"payload",
                          {{"session_id", "s_writer"},
                           {"event_id", c},
                           {"ok", false},
                           {"error", "started"}}}}}});
    // The scripted frame takes the place of the real answer, so the client sees a refusal although
    // "c" is waiting.
    alice.send(frame("event_hold", {{"session_id", "s_writer"}, {"event_id", c}, {"hold", true}}));
    const auto refused = alice.waitFor("event_hold_result");
    QVERIFY(refused && (*refused)["payload"]["ok"] == json(false));
    // A null reply means that the next hold gets no answer at all.
    svc_->request("POST", QStringLiteral("/_control/socket/script"),
                  json{{"cmd", "event_hold"}, {"reply", nullptr}});
    alice.send(frame("event_hold", {{"session_id", "s_writer"}, {"event_id", c}, {"hold", true}}));
    // Waits a short time only, since here the wait is expected to run out.
    QVERIFY(!alice.waitFor("event_hold_result", 500));
    // Index 0 is "c" since the reordering. It is not held, so a scripted command does not reach
    // the queue itself.
    QCOMPARE(snapshot(alice)["queued"][0]["held"], json(false));

    alice.send(frame("queue_clear", {{"session_id", "s_writer"}}));
    const auto cleared = alice.waitFor("queue_clear_result");
    QVERIFY(cleared);
    // Of the three waiting turns "b" was canceled earlier, which leaves "c" and "a". The running
    // turn is not counted.
    QCOMPARE((*cleared)["payload"]["canceled_event_ids"].size(), std::size_t(2));
    QVERIFY(waitingIn(snapshot(alice)).isEmpty());
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"), json::object());
  }
};

YORB_TEST(DevServiceAgentQueueTest)
#include "DevServiceAgentQueueTest.moc"
