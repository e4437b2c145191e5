// The call's transition table: a start record, one frame or operation, the voice-call feature,
// and what the record, the flags, the timers and the sent frames are afterwards. Everything runs
// on a fake clock; a record that ended must be gone exactly 500 ms later, any other must stay.
#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::CallSession;
using calls::CallState;
using calls::ConnectingPhase;
using calls::DelegationMode;
using Json = nlohmann::json;

namespace {

// Builds the base record of a start situation. The agent, room, phase and queue fields keep
// CallSession's defaults, so a row that expects "roomToken=none" or "agent=none none" shows that
// its input didn't fill them.
CallSession record(const QString& callId, CallState state,
                   DelegationMode delegation = DelegationMode::human) {
  CallSession call;
  call.callId = callId;
  call.peerId = QStringLiteral("2002");
  call.peerName = QStringLiteral("Bob");
  call.state = state;
  call.delegationMode = delegation;
  return call;
}

// Puts the named start situation in place.
void arrange(CallHarness& h, const QString& start) {
  // Runs against the live controller before the row's input. Toasts and frames raised here count
  // towards the row's result, because both are already being captured.
  calls::CallController& c = *h;
  // Two AI voice calls in the user's sessions: another one, and the one of the call "c1".
  c.activeVoiceCalls = calls::ActiveVoiceCalls{
      {QStringLiteral("s1"), {QStringLiteral("v1"), QStringLiteral("Ada")}},
      {QStringLiteral("s2"), {QStringLiteral("c1"), QStringLiteral("Bob")}}};
  // The voice calls are set even for "none", so operations that look up a session find the same
  // table from any start.
  if (start == u"none") return;
  if (start == u"ringing") c.currentCall = record(QStringLiteral("c1"), CallState::ringing);
  if (start == u"active") c.currentCall = record(QStringLiteral("c1"), CallState::active);
  // Position 3 is chosen to differ from what the queue rows expect, so a position that was never
  // updated shows up.
  if (start == u"queued") {
    CallSession call = record(QStringLiteral("c1"), CallState::queued);
    call.queuePosition = 3;
    c.currentCall = call;
  }
  // Ends the call through the controller instead of writing the state, so the 500 ms clear is
  // already pending when the row's input arrives.
  if (start == u"ended") {
    c.currentCall = record(QStringLiteral("c1"), CallState::active);
    c.endCall();
  }
  // Both starts are connecting with agent a1. "answering" already has the id c1, while
  // "agentLaunching" has an empty id, because its call is named later by an invite ack or a queued
  // frame.
  if (start == u"agentLaunching" || start == u"answering") {
    CallSession call = record(start == u"answering" ? QStringLiteral("c1") : QString(),
                              CallState::connecting, DelegationMode::aiDelegated);
    call.agentId = QStringLiteral("a1");
    call.agentName = QStringLiteral("Ada");
    if (start == u"agentLaunching") {
      call.peerId.clear();
      call.peerName = QStringLiteral("Ada");
      call.connectingPhase = ConnectingPhase::launching;
      call.isAgentCall = true;
      // The start watchdog has to be running here, or the rows expecting "timers=" after an ack or
      // a ring would pass without anything having stopped it.
      c.armStartWatchdog(QStringLiteral("watchdog_FIRE "));
    }
    c.currentCall = call;
  }
  // The two starts differ just in isAgentCall, which decides whether a later human_active mode
  // unmutes. Both begin muted so that the difference can be seen.
  if (start == u"aiDelegated" || start == u"agentAi") {
    CallSession call =
        record(QStringLiteral("c1"), CallState::aiDelegated, DelegationMode::aiDelegated);
    call.isAgentCall = start == u"agentAi";
    c.currentCall = call;
    c.muted = true;
  }
  if (start == u"humanActive")
    c.currentCall = record(QStringLiteral("c1"), CallState::humanActive, DelegationMode::mixed);
  // Session s2 carries c1, so this stands by on c1. It goes through enterStandby, which needs the
  // voice-call feature: a row with the feature off can't use this start.
  if (start == u"standby") c.enterStandby(QStringLiteral("s2"), h.sender);
  // Sets the fields and arms the watchdog directly instead of calling listen, so no call:listen
  // frame from the setup ends up in the row's sent list.
  if (start == u"listening") {
    c.currentCall =
        record(QStringLiteral("c1"), CallState::connecting, DelegationMode::aiDelegated);
    c.standby = false;
    c.armListenWatchdog(QStringLiteral("c1"));
  }
}

QString boolText(bool b) {
  return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The value a check names, in text form.
QString observed(CallHarness& h, const QString& name, const ToastCapture& toasts) {
  // Names tested before the missing-record check describe the controller or the toasts and work
  // without a call. The names after it read the record, so a new check belongs on the side that
  // matches what it reads.
  calls::CallController& c = *h;
  const std::optional<CallSession>& call = c.currentCall.value();
  if (name == u"muted") return boolText(c.muted.value());
  if (name == u"standby") return boolText(c.standby.value());
  if (name == u"timer")
    return c.callTimer().isRunning() ? QStringLiteral("running") : QStringLiteral("stopped");
  // The names are joined in a fixed order, start before listen. "timers=" therefore claims that
  // neither watchdog runs.
  if (name == u"timers") {
    QStringList active;
    if (c.startWatchdog().isActive()) active << QStringLiteral("start");
    if (c.listenWatchdog().isActive()) active << QStringLiteral("listen");
    return active.join(u' ');
  }
  // Looks at the first toast's first argument. No toast gives an empty text, which is how "toast="
  // claims that none appeared.
  if (name == u"toast") return toasts.size() ? toasts[0][0].toString() : QString();
  // Gives a text no row expects, so a check on a vanished record fails with a readable message
  // instead of dereferencing an empty optional.
  if (!call) return QStringLiteral("no record");
  if (name == u"callId") return call->callId;
  if (name == u"peerId") return call->peerId;
  if (name == u"peerName") return call->peerName;
  if (name == u"delegation") return core::enumName(call->delegationMode);
  if (name == u"agent")
    return call->agentId.value_or(QStringLiteral("none")) + u' ' +
           call->agentName.value_or(QStringLiteral("none"));
  if (name == u"phase")
    return call->connectingPhase ? core::enumName(*call->connectingPhase) : QStringLiteral("none");
  if (name == u"position") return QString::number(call->queuePosition);
  if (name == u"roomToken") return call->roomToken.value_or(QStringLiteral("none"));
  if (name == u"roomUrl") return call->roomUrl.value_or(QStringLiteral("none"));
  // A misspelt check name fails its row here instead of passing unnoticed.
  return QStringLiteral("unknown check ") + name;
}

QString stateText(const CallHarness& h) {
  // A missing record reads as "none", the same word the rows use, so a cleared call and one that
  // never existed are compared alike.
  const std::optional<CallState> state = h.state();
  return state ? core::enumName(*state) : QStringLiteral("none");
}

} // namespace

// A data-driven test: transitions_data fills a table through row, and transitions runs once per
// row on a fresh harness. The helpers build the input as JSON, either a frame with "cmd" and
// "payload" or an operation with "op", and the test picks its branch by which key is there.
class CallTransitionsTest : public QObject {
  Q_OBJECT

  static void row(const char* name, const char* start, const Json& input, bool voiceCall,
                  const char* state, const QStringList& checks, const QStringList& sent = {}) {
    // The values must follow the order and types of the addColumn calls. The input travels as JSON
    // bytes, a type QtTest can store in a column. Leaving out `sent` claims that nothing was sent;
    // it doesn't skip that check.
    QTest::newRow(name) << QString::fromLatin1(start) << QByteArray::fromStdString(input.dump())
                        << voiceCall << QString::fromLatin1(state) << checks << sent;
  }
  static Json frame(const char* cmd, Json payload) {
    return Json{{"cmd", cmd}, {"payload", std::move(payload)}};
  }
  // The name must be one that transitions compares against, because an unmatched name runs nothing
  // and the row would then test just its start situation.
  static Json op(const char* name) { return Json{{"op", name}}; }
  // An operation on a session's AI voice call.
  static Json op(const char* name, const char* session) {
    return Json{{"op", name}, {"session", session}};
  }

private Q_SLOTS:
  // QtTest runs this before each data row. With an empty translation table the toasts show their
  // keys, such as call_queue_expired, which is what the rows compare.
  void init() { i18n::setTranslationTable({}); }

  void transitions_data() {
    // QFETCH finds a column by this name and type, so a rename here needs the same change in
    // transitions.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("voiceCall");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QStringList>("sent");

    // caller_id is a number on purpose: the record must hold it as the text "2002". No caller name
    // is given, so peerName stays empty.
    const Json ring = frame("call:ring", {{"call_id", "c9"}, {"caller_id", 2002}});
    row("ring makes a call", "none", ring, true, "ringing",
        {"callId=c9", "peerId=2002", "peerName=", "delegation=human"});
    // A ring replaces the current call; the service hears that the call ends here.
    row("ring hangs up the call it replaces", "active", ring, true, "ringing",
        {"callId=c9", "timer=stopped", "toast=call_replaced_by_new_call"},
        {R"({"cmd":"call:hangup","payload":{"call_id":"c1"}})"});
    // A call still ringing is turned down with call:reject and a reason, where an active one gets
    // call:hangup.
    row("ring declines the ringing call it replaces", "ringing", ring, true, "ringing",
        {"callId=c9", "toast=call_replaced_by_new_call"},
        {R"({"cmd":"call:reject","payload":{"call_id":"c1","reason":"rejected"}})"});
    // The hangup goes out even though the id is still empty, and the start watchdog must stop, or
    // it would outlive the call it guards.
    row("ring hangs up a started call not yet named", "agentLaunching", ring, true, "ringing",
        {"callId=c9", "timers=", "toast=call_replaced_by_new_call"},
        {R"({"cmd":"call:hangup","payload":{"call_id":""}})"});
    row("ring leaves the call an agent handles", "aiDelegated", ring, true, "ringing",
        {"callId=c9", "muted=false", "toast=call_switch_handed_back"},
        {R"({"cmd":"call:leave","payload":{"call_id":"c1"}})"});
    // The order of the two frames matters and is checked: hand back first, then leave.
    row("ring hands back a taken-over call and leaves it", "humanActive", ring, true, "ringing",
        {"callId=c9", "toast=call_switch_handed_back"},
        {R"({"cmd":"call:hand_back","payload":{"call_id":"c1"}})",
         R"({"cmd":"call:leave","payload":{"call_id":"c1"}})"});
    row("ring while standing by sends nothing", "standby", ring, true, "ringing",
        {"callId=c9", "standby=false", "toast="});
    // A repeated ring must not be treated as a replacement, or c1 would be declined by its own
    // ring.
    row("ring again for the same call", "ringing", frame("call:ring", {{"call_id", "c1"}}), true,
        "ringing", {"callId=c1", "toast="});
    // The old record's clear is still pending when c9 arrives. The final check, 500 ms on, proves
    // that this clear doesn't take the new call with it.
    row("ring after the call ended", "ended", ring, true, "ringing", {"callId=c9", "toast="});
    row("ring without the feature", "none", ring, false, "none", {});
    // One field of the wrong type drops the whole frame, valid call_id included.
    row("ring with call_mode as text is dropped", "none",
        frame("call:ring", {{"call_id", "c9"}, {"call_mode", "2"}}), true, "none", {});

    row("answer a ringing call", "ringing", op("answer"), true, "connecting", {"callId=c1"},
        {R"({"cmd":"call:answer","payload":{"call_id":"c1"}})"});
    row("answer outside ringing", "active", op("answer"), true, "active", {});
    row("reject a ringing call", "ringing", op("reject"), true, "ended", {},
        {R"({"cmd":"call:reject","payload":{"call_id":"c1","reason":"rejected"}})"});
    row("reject outside ringing", "active", op("reject"), true, "active", {});
    // endCall ends the record locally: no reject or hangup is sent, unlike the reject row with the
    // same start and end state.
    row("incoming card closed unanswered", "ringing", op("endCall"), true, "ended", {});

    row("invite ack names the started call", "agentLaunching",
        frame("call:invite_ack",
              {{"call_id", "c5"}, {"room_token", "tok"}, {"room_url", "ws://r"}}),
        true, "connecting",
        {"callId=c5", "phase=waiting", "roomToken=tok", "roomUrl=ws://r", "timers="});
    // Without an id the ack is ignored as a whole: the token isn't stored, the phase stays
    // launching and the watchdog keeps waiting for a usable ack.
    row("invite ack without a call id keeps the watchdog", "agentLaunching",
        frame("call:invite_ack", {{"room_token", "tok"}}), true, "connecting",
        {"callId=", "phase=launching", "roomToken=none", "timers=start"});
    row("invite ack for an ended call", "ended", frame("call:invite_ack", {{"call_id", "c5"}}),
        true, "ended", {"callId=c1", "roomToken=none"});

    row("queued for the current call", "active",
        frame("call:queued", {{"call_id", "c1"}, {"position", 4}}), true, "queued", {"position=4"});
    // An empty id accepts the frame's id, and a missing position counts as 1. In the next row the
    // call already has the id c1, so c7 is refused.
    row("queued adopts a started call without an id", "agentLaunching",
        frame("call:queued", {{"call_id", "c7"}}), true, "queued", {"callId=c7", "position=1"});
    row("queued for another call", "active", frame("call:queued", {{"call_id", "c7"}}), true,
        "active", {"callId=c1"});
    row("queued with position as text is dropped", "active",
        frame("call:queued", {{"call_id", "c1"}, {"position", "3"}}), true, "active", {});
    // The fraction is cut off, not rounded: 2.7 gives 2. Rounding would give 3, the start
    // position, and look like no update.
    row("queue update needs no feature", "queued", frame("call:queue_update", {{"position", 2.7}}),
        false, "queued", {"position=2"});
    row("queue update outside the queue", "active", frame("call:queue_update", {{"position", 2}}),
        true, "active", {});
    row("queue expired", "queued", frame("call:queue_expired", Json::object()), false, "ended",
        {"toast=call_queue_expired"});
    row("queue expired outside the queue", "active", frame("call:queue_expired", Json::object()),
        true, "active", {"toast="});

    row("peer answered by an agent without a room", "answering",
        frame("call:peer_answered", {{"call_id", "c1"}, {"mode", "ai_delegated"}}), true,
        "aiDelegated", {"delegation=aiDelegated", "muted=true", "roomToken=none", "timer=running"});
    // A missing mode means a human answered, even though the record was aiDelegated before the
    // frame.
    row("peer answered by a human", "answering",
        frame("call:peer_answered", {{"call_id", "c1"}, {"room_token", "tok"}}), true, "active",
        {"delegation=human", "muted=false", "roomToken=tok"});
    row("peer answered for another call", "ringing",
        frame("call:peer_answered", {{"call_id", "c2"}}), true, "ringing", {"timer=stopped"});

    // Adds c1's id to a payload, so these rows spell out just the fields that vary. The payload
    // must be a JSON object.
    const auto state = [](Json payload) {
      payload["call_id"] = "c1";
      return frame("call:state", std::move(payload));
    };
    row("state 1 changes nothing", "active", state({{"state", 1}}), true, "active", {});
    row("state 2 ends", "active", state({{"state", 2}}), true, "ended", {});
    row("no state with a reason ends", "active", state({{"reason", "timeout"}}), true, "ended", {});
    row("state as text is dropped", "active", state({{"state", "2"}}), true, "active", {});
    // Both fields would act alone, so the row fixes which comes first: the reason ends the call
    // before the mode can turn it humanActive.
    row("answered elsewhere wins over a mode", "aiDelegated",
        state({{"reason", "answered_elsewhere"}, {"mode", "human_active"}}), true, "ended",
        {"muted=false"});
    row("human active unmutes", "aiDelegated", state({{"mode", "human_active"}}), true,
        "humanActive", {"delegation=mixed", "muted=false"});
    // Same frame as the row before, but isAgentCall is set, so the delegation changes while the
    // mute stays.
    row("human active on a started agent call keeps muted", "agentAi",
        state({{"mode", "human_active"}}), true, "humanActive", {"delegation=mixed", "muted=true"});
    row("ai delegated mutes", "humanActive", state({{"mode", "ai_delegated"}}), true, "aiDelegated",
        {"delegation=aiDelegated", "muted=true"});
    row("state for another call", "active", frame("call:state", {{"call_id", "c2"}, {"state", 2}}),
        true, "active", {});
    row("timeout ends", "active", frame("call:timeout", {{"call_id", "c1"}, {"reason", "timeout"}}),
        true, "ended", {});
    row("busy ends", "active", frame("call:busy", {{"call_id", "c1"}, {"state", 3}}), true, "ended",
        {});
    row("state without the feature", "active", state({{"state", 2}}), false, "active", {});

    // The frame names session s1 although c1 belongs to s2, and the call still ends: the call id
    // decides, not the session.
    row("voice status end needs no feature", "active",
        frame("call:voice_status_end", {{"call_id", "c1"}, {"session_id", "s1"}}), false, "ended",
        {});
    row("voice status end for another call", "active",
        frame("call:voice_status_end", {{"call_id", "c2"}}), true, "active", {});

    row("listen ack connects the listened call", "listening",
        frame("call:listen_ack",
              {{"call_id", "c1"}, {"room_token", "tok"}, {"room_url", "ws://r"}}),
        true, "aiDelegated",
        {"delegation=aiDelegated", "muted=true", "standby=false", "roomToken=tok",
         "timers=", "timer=running"});
    // A foreign ack must not stop the watchdog, or the call would stay connecting with nothing
    // left to time it out.
    row("listen ack for another call leaves the watchdog", "listening",
        frame("call:listen_ack", {{"call_id", "c2"}}), true, "connecting", {"timers=listen"});

    // The sent frames are compared as text, and nlohmann::json writes object keys in sorted order
    // without spaces, so agent_id has to stand before call_id here.
    row("answer with an agent", "ringing", op("answerWithAi"), true, "connecting",
        {"callId=c1", "delegation=aiDelegated", "agent=a7 Ann", "peerName=Bob"},
        {R"({"cmd":"call:answer_with_ai","payload":{"agent_id":"a7","call_id":"c1"}})"});
    row("answer with an agent outside ringing", "active", op("answerWithAi"), true, "active",
        {"agent=none none"});
    row("take over", "aiDelegated", op("takeover"), true, "humanActive",
        {"delegation=mixed", "muted=false"},
        {R"({"cmd":"call:takeover","payload":{"call_id":"c1"}})"});
    row("take over outside aiDelegated", "humanActive", op("takeover"), true, "humanActive", {});
    row("hand back", "humanActive", op("handBack"), true, "aiDelegated",
        {"delegation=aiDelegated", "muted=true"},
        {R"({"cmd":"call:hand_back","payload":{"call_id":"c1"}})"});
    row("hand back outside humanActive", "aiDelegated", op("handBack"), true, "aiDelegated",
        {"muted=true"});
    row("return to standby hands back, no room to leave", "humanActive", op("returnToStandby"),
        true, "aiDelegated", {"delegation=aiDelegated", "standby=true"},
        {R"({"cmd":"call:hand_back","payload":{"call_id":"c1"}})"});
    row("return to standby without a call", "none", op("returnToStandby"), true, "none",
        {"standby=false"});
    // Standing by on or listening to another call ends the live one as every replacement does.
    row("standby hangs up another call", "active", op("enterStandby", "s1"), true, "aiDelegated",
        {"callId=v1", "peerId=", "peerName=Ada", "delegation=aiDelegated", "standby=true",
         "timer=stopped", "toast=call_replaced_by_switch"},
        {R"({"cmd":"call:hangup","payload":{"call_id":"c1"}})"});
    row("standby leaves another call an agent handles", "aiDelegated", op("enterStandby", "s1"),
        true, "aiDelegated", {"callId=v1", "standby=true", "toast=call_switch_handed_back"},
        {R"({"cmd":"call:leave","payload":{"call_id":"c1"}})"});
    row("standby declines a ringing call", "ringing", op("enterStandby", "s1"), true, "aiDelegated",
        {"callId=v1", "standby=true", "toast=call_replaced_by_switch"},
        {R"({"cmd":"call:reject","payload":{"call_id":"c1","reason":"rejected"}})"});
    // s2 already maps to c1, so just the standby flag changes: no frame, no toast, no replacement.
    row("standby on the current call", "aiDelegated", op("enterStandby", "s2"), true, "aiDelegated",
        {"callId=c1", "standby=true"});
    row("standby for a session without a voice call", "active", op("enterStandby", "s9"), true,
        "active", {"standby=false"});
    row("standby without the feature", "active", op("enterStandby", "s1"), false, "active",
        {"standby=false"});
    // The old call's hangup must come before the new call's listen.
    row("listen hangs up another call", "active", op("listen", "s1"), true, "connecting",
        {"callId=v1", "peerId=", "delegation=aiDelegated", "standby=false", "timers=listen",
         "toast=call_replaced_by_switch"},
        {R"({"cmd":"call:hangup","payload":{"call_id":"c1"}})",
         R"({"cmd":"call:listen","payload":{"call_id":"v1"}})"});
    row("listen hands back another call an agent handles", "humanActive", op("listen", "s1"), true,
        "connecting", {"callId=v1", "toast=call_switch_handed_back"},
        {R"({"cmd":"call:hand_back","payload":{"call_id":"c1"}})",
         R"({"cmd":"call:leave","payload":{"call_id":"c1"}})",
         R"({"cmd":"call:listen","payload":{"call_id":"v1"}})"});
    row("listen from standby on another call sends only the listen", "standby", op("listen", "s1"),
        true, "connecting", {"callId=v1", "standby=false", "toast="},
        {R"({"cmd":"call:listen","payload":{"call_id":"v1"}})"});
    row("listen to the current call", "aiDelegated", op("listen", "s2"), true, "connecting",
        {"callId=c1", "timers=listen", "toast="},
        {R"({"cmd":"call:listen","payload":{"call_id":"c1"}})"});
    row("listen without the feature", "active", op("listen", "s1"), false, "active", {"timers="});

    row("hang up", "active", op("hangUp"), true, "ended", {"timer=stopped"},
        {R"({"cmd":"call:hangup","payload":{"call_id":"c1"}})"});
    row("hang up without a call", "none", op("hangUp"), true, "none", {});
    // Leaving skips the ended state, so the record is gone before the clock moves, and the mute is
    // reset with it.
    row("leave clears at once", "aiDelegated", op("leave"), true, "none", {"muted=false"},
        {R"({"cmd":"call:leave","payload":{"call_id":"c1"}})"});
  }

  void transitions() {
    QFETCH(QString, start);
    QFETCH(QByteArray, input);
    QFETCH(bool, voiceCall);
    QFETCH(QString, state);
    QFETCH(QStringList, checks);
    QFETCH(QStringList, sent);

    CallHarness h;
    // Must come before arrange, so that the start situation is also built with the feature off.
    if (!voiceCall) h.features.clear();
    ToastCapture toasts;
    arrange(h, start);

    const Json step = Json::parse(input.toStdString());
    if (step.contains("op")) {
      const std::string name = step["op"];
      // answer returns a task, so it has to be driven to its end before the state is compared. The
      // other operations are plain calls.
      if (name == "answer") QVERIFY(awaitDone(h->answer(h.sender)));
      if (name == "reject") h->reject(h.sender);
      if (name == "hangUp") h->hangUp(h.sender);
      if (name == "leave") h->leave(h.sender);
      if (name == "endCall") h->endCall();
      if (name == "answerWithAi")
        h->answerWithAi(QStringLiteral("a7"), QStringLiteral("Ann"), h.sender);
      if (name == "takeover") h->takeover(h.sender);
      if (name == "handBack") h->handBack(h.sender);
      if (name == "returnToStandby") h->returnToStandby(h.sender);
      // Operations without a session get an empty text here, which just enterStandby and listen
      // would use.
      const QString session = QString::fromStdString(step.value("session", ""));
      if (name == "enterStandby") h->enterStandby(session, h.sender);
      if (name == "listen") h->listen(session, h.sender);
    } else {
      const QString cmd = QString::fromStdString(step["cmd"].get<std::string>());
      // The controller must report the frame as handled even when it drops it or changes nothing,
      // so the rows for ignored frames rely on this too.
      QVERIFY(h->handleCallEvent(cmd, step["payload"]));
    }

    QCOMPARE(stateText(h), state);
    for (const QString& check : checks) {
      // Takes the part before the first "=": "peerName=" gives the name peerName and an empty
      // expected value. Comparing the whole "name=value" text puts the name into the failure
      // message.
      const QString name = check.section(u'=', 0, 0);
      QCOMPARE(name + u'=' + observed(h, name, toasts), check);
    }
    // Compares the count, order and exact text of the frames, including any sent while the start
    // was arranged.
    QCOMPARE(h.sent, sent);

    // An ended record goes 500 ms later; any other outcome stays as it is.
    h.clock.advance(calls::CallController::kClearDelayMs - 1);
    // One millisecond short of the delay an ended record must still be there, which catches a
    // clear that comes too early.
    QCOMPARE(stateText(h), state);
    h.clock.advance(1);
    // For the other states this also shows that no watchdog still running ends the call within the
    // delay.
    QCOMPARE(stateText(h), state == u"ended" ? QStringLiteral("none") : state);
  }
};

YORB_TEST(CallTransitionsTest)
#include "CallTransitionsTest.moc"
