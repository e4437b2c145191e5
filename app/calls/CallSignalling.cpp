// The call frames the service sends, the AI voice call snapshot, and the plain call operations
// answer, reject, hang up and leave.
#include "calls/CallController.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>

namespace yorb::calls {

namespace {

QString orNull(const std::optional<qint64>& value) {
  return value ? QString::number(*value) : QStringLiteral("null");
}

// Limits before narrowing, so an oversized number from a frame stays at the nearest end of the
// range instead of wrapping: with a 32-bit int, 3000000000 becomes 2147483647.
int clampedInt(qint64 value) {
  return int(
      std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// The result says whether the command belongs to calls, not whether its handler accepted it: a
// frame dropped for a bad number or a disabled feature still gives true. A payload that is no
// object is replaced by an empty one, so handlers need not check for that.
bool CallController::handleCallEvent(const QString& command, const json::Json& payload) {
  using Handler = void (CallController::*)(const json::Json&);
  // State, timeout and busy share one handler, which is not told the command's name: the fields of
  // the payload alone decide what happens to the call.
  static const QHash<QString, Handler> handlers = {
      {QStringLiteral("call:invite_ack"), &CallController::onInviteAck},
      {QStringLiteral("call:ring"), &CallController::onRing},
      {QStringLiteral("call:peer_answered"), &CallController::onPeerAnswered},
      {QStringLiteral("call:ai_delegated"), &CallController::onAiDelegated},
      {QStringLiteral("call:listen_ack"), &CallController::onListenAck},
      {QStringLiteral("call:voice_status_end"), &CallController::onVoiceStatusEnd},
      {QStringLiteral("call:state"), &CallController::onCallState},
      {QStringLiteral("call:timeout"), &CallController::onCallState},
      {QStringLiteral("call:busy"), &CallController::onCallState},
      {QStringLiteral("call:queued"), &CallController::onQueued},
      {QStringLiteral("call:queue_update"), &CallController::onQueueUpdate},
  };
  // Stands outside the table because its handler takes no payload and so does not fit the Handler
  // type.
  if (command == QLatin1String("call:queue_expired")) {
    onQueueExpired();
    return true;
  }
  const auto it = handlers.constFind(command);
  if (it == handlers.constEnd()) return false;
  (this->*(*it))(payload.is_object() ? payload : json::Json::object());
  return true;
}

// ---- Inbound frames -----------------------------------------------------------------------------

void CallController::onRing(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  CallPayloadReader ring(payload);
  const std::optional<qint64> callMode = ring.number("call_mode");
  // The check follows the read of the number and comes before any change, so a malformed ring
  // leaves the current call as it was.
  if (!ring.valid()) return logInvalidFrame("call_ring");
  CallSession call;
  call.callId = ring.text("call_id");
  call.peerId = ring.text("caller_id", QStringLiteral("0"));
  call.peerName = ring.text("caller_name");
  call.callModeCode = clampedInt(callMode.value_or(1));
  call.state = CallState::ringing;
  call.delegationMode = DelegationMode::human;
  call.isAgentCall = false;
  logDiag(QStringLiteral("call_ring callId=%1 callerId=%2 callMode=%3")
              .arg(call.callId, call.peerId, QString::number(call.callModeCode)));
  // A repeated ring for the current call's own id finds no other call here, so nothing is dropped
  // at the service. An earlier call must be ended before beginCall, since endReplacedCall releases
  // the media and clears standby, which would otherwise hit the new call.
  if (const std::optional<CallSession> current = liveCallOtherThan(call.callId))
    endReplacedCall(*current, Replacement::newRing, frameSender());
  beginCall(std::move(call));
  scheduleIncomingCallDialog();
}

// Picks the frames that take the user out of a call and returns which way was taken; the media and
// the record are left to the caller. A ringing call is rejected, a call an agent handles for the
// user is left so the agent goes on, and the rest are hung up. For instance, humanActive with
// standby off sends hand_back and then leave, while aiDelegated with standby on sends nothing and
// still returns left.
CallController::CallDrop CallController::tellServiceDropped(const CallSession& call,
                                                            const CallFrameSender& send) {
  if (call.state == CallState::ringing) {
    sendCallFrame(send, "call:reject",
                  {{"call_id", call.callId}, {"reason", QStringLiteral("rejected")}});
    return CallDrop::declined;
  }
  // A call the user started towards an agent skips this branch even when delegated: it is hung up,
  // not left running.
  if (!call.isAgentCall && call.delegationMode != DelegationMode::human) {
    if (call.state == CallState::humanActive)
      sendCallFrame(send, "call:hand_back", {{"call_id", call.callId}});
    if (!standby.value()) sendCallFrame(send, "call:leave", {{"call_id", call.callId}});
    return CallDrop::left;
  }
  sendHangUp(call, send);
  return CallDrop::hungUp;
}

void CallController::sendHangUp(const CallSession& call, const CallFrameSender& send) {
  sendCallFrame(send, "call:hangup", {{"call_id", call.callId}});
  // A call hung up before its grant has no id, so the frame above carries an empty one. The sender
  // is kept for onInviteAck, which repeats the hang-up once the service has named the call.
  if (call.callId.isEmpty() && call.state == CallState::connecting) ungrantedHangUp_ = send;
}

// Returns a copy, which stays valid after the current call is replaced. Without an id, a live call
// always counts as another one; with an id, the call that bears it does not.
std::optional<CallSession>
CallController::liveCallOtherThan(const std::optional<QString>& callId) const {
  const std::optional<CallSession>& call = currentCall.value();
  if (!call || call->state == CallState::ended || (callId && call->callId == *callId))
    return std::nullopt;
  return call;
}

// Takes the user out of a call that another one displaces. It does not clear the current call:
// onRing puts the new record in its place straight afterwards.
void CallController::endReplacedCall(const CallSession& call, Replacement why,
                                     const CallFrameSender& send) {
  logDiag(QStringLiteral("%1 callId=%2 state=%3")
              .arg(why == Replacement::newRing ? QStringLiteral("call_ring_replaces")
                                               : QStringLiteral("call_switch_replaces"),
                   call.callId, core::enumText(call.state)));
  // Read before standby is cleared below, because the choice of toast still depends on it.
  const bool watching = standby.value();
  const CallDrop drop = tellServiceDropped(call, send);
  releaseMedia();
  standby = false;
  standbySessionId_.reset();
  // A declined or hung-up call is reported as replaced, and a left one as handed back. A call left
  // while in standby gives no toast.
  if (drop != CallDrop::left)
    core::requestToast(i18n::tr(why == Replacement::newRing ? u"call_replaced_by_new_call"
                                                            : u"call_replaced_by_switch"));
  else if (!watching)
    core::requestToast(i18n::tr(u"call_switch_handed_back"));
}

void CallController::reopenIncomingCallDialog() {
  const std::optional<CallSession>& call = currentCall.value();
  if (call && call->state == CallState::ringing) scheduleIncomingCallDialog();
}

// Merges requests: two rings that arrive before the timer fires lead to one attempt to open the
// dialog.
void CallController::scheduleIncomingCallDialog() {
  if (dialogOpenPending_) return;
  dialogOpenPending_ = true;
  // After the next frame, as the ring's record has reached the screens.
  timers_->singleShot(0, this, [this] {
    // Cleared ahead of the early returns, or one attempt that opens nothing would block every
    // later request.
    dialogOpenPending_ = false;
    // One dialog at a time: an open one goes on showing whichever call rings now.
    if (isIncomingCallDialogOpen()) return;
    const IncomingCallDialogOpener& open = incomingCallDialogOpener();
    if (!open) return;
    incomingDialog_ = open(*this);
    if (incomingDialog_) Q_EMIT incomingCallDialogChanged();
  });
}

void CallController::onInviteAck(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const CallPayloadReader ack(payload);
  // Must come before connectRoom, which builds its connection options from these servers.
  updateIceServers(ack);
  const QString callId = ack.text("call_id");
  const QString token = ack.text("room_token");
  const QString url = ack.text("room_url");
  logDiag(QStringLiteral("invite_ack_received callId=%1 roomUrl=%2 tokenLen=%3 iceServers=%4")
              .arg(callId, url, QString::number(token.size()),
                   QString::number(iceServers_ ? iceServers_->size() : 0)));
  // Returning here leaves the start watchdog running, so an acknowledgement without an id does not
  // count as a grant.
  if (callId.isEmpty()) {
    logDiag(QStringLiteral("invite_ack_SKIPPED callId_empty=true"));
    return;
  }
  startWatchdog_.cancel();
  logDiag(QStringLiteral("invite_ack_watchdog_cancelled"));
  const std::optional<CallSession> call = currentCall.value();
  // Takes the kept sender and empties the field whichever way the handler goes on, so a later
  // acknowledgement cannot send the same hang-up twice.
  const CallFrameSender hangUpGranted = std::exchange(ungrantedHangUp_, {});
  // No room for a call that is no longer current; one the user hung up before this grant is
  // ended at the service as well, which would otherwise keep it open.
  if (!call || call->state == CallState::ended) {
    if (hangUpGranted) sendCallFrame(hangUpGranted, "call:hangup", {{"call_id", callId}});
    return;
  }
  CallSessionChanges granted;
  granted.callId = callId;
  granted.roomToken = token;
  granted.roomUrl = url;
  // Moves on from launching only; a call in another phase, or in none, keeps what it has.
  if (call->connectingPhase == ConnectingPhase::launching)
    granted.connectingPhase = ConnectingPhase::waiting;
  setCall(call->copyWith(granted));
  // Without a token the record still takes the id, but no room is connected.
  if (!token.isEmpty()) connectRoom(url, token);
}

void CallController::onPeerAnswered(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const CallPayloadReader answered(payload);
  const QString callId = answered.text("call_id");
  const QString mode = answered.text("mode", QStringLiteral("human"));
  logDiag(QStringLiteral("peer_answered callId=%1 mode=%2").arg(callId, mode));
  const std::optional<CallSession> call = currentCall.value();
  // The id must match exactly, so an answer to a call already replaced changes nothing.
  if (!call || call->callId != callId) return;
  // Any mode other than ai_delegated counts as a person answering, and so does a missing one.
  const bool delegated = mode == QLatin1String("ai_delegated");
  const QString token = answered.text("room_token");
  const QString url = answered.text("room_url");
  CallSessionChanges changes;
  changes.state = delegated ? CallState::aiDelegated : CallState::active;
  changes.delegationMode = delegated ? DelegationMode::aiDelegated : DelegationMode::human;
  // An empty token or address keeps the value in the record, because a filled optional would
  // overwrite it even with empty text.
  if (!token.isEmpty()) changes.roomToken = token;
  if (!url.isEmpty()) changes.roomUrl = url;
  setCall(call->copyWith(changes));
  // Agrees with what connectRoom later sets from the call's state: muted when an agent speaks,
  // open otherwise.
  muted = delegated;
  // Before the room: a connection that fails at once ends the call, and its timer with it.
  startCallTimer();
  if (!token.isEmpty()) connectRoom(url, token);
}

void CallController::onQueued(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  CallPayloadReader queued(payload);
  const std::optional<qint64> position = queued.number("position");
  if (!queued.valid()) return logInvalidFrame("call_queued");
  const QString callId = queued.text("call_id");
  if (callId.isEmpty()) return;
  const int place = clampedInt(position.value_or(1));
  const std::optional<CallSession> call = currentCall.value();
  // Only the queued call itself, or a call this client started that has no id yet.
  if (call && (call->callId == callId || (call->isAgentCall && call->callId.isEmpty()))) {
    CallSessionChanges changes;
    changes.state = CallState::queued;
    // Gives a call without an id the one the service chose; handlers that compare ids ignore the
    // call's frames until it has one.
    changes.callId = callId;
    changes.queuePosition = place;
    setCall(call->copyWith(changes));
  }
  logDiag(QStringLiteral("call_queued callId=%1 position=%2").arg(callId, QString::number(place)));
}

void CallController::onQueueUpdate(const json::Json& payload) {
  CallPayloadReader update(payload);
  const std::optional<qint64> position = update.number("position");
  if (!update.valid()) return logInvalidFrame("call_queue_update");
  const int place = clampedInt(position.value_or(1));
  const std::optional<CallSession> call = currentCall.value();
  // Goes by the queued state and reads no id from the frame. An update that comes after the call
  // has left the queue is only logged.
  if (call && call->state == CallState::queued) {
    CallSessionChanges changes;
    changes.queuePosition = place;
    setCall(call->copyWith(changes));
  }
  logDiag(QStringLiteral("call_queue_update position=") + QString::number(place));
}

void CallController::onQueueExpired() {
  // A reference to the controller's live value, so it must not be read once endCall has run.
  const std::optional<CallSession>& call = currentCall.value();
  if (call && call->state == CallState::queued) {
    endCall();
    core::requestToast(i18n::tr(u"call_queue_expired"));
  }
  logDiag(QStringLiteral("call_queue_expired"));
}

// The checks run in a fixed order and the first match wins: answered_elsewhere, then the mode,
// then the number, then a bare reason. So state 3 with mode human_active keeps the call, state 3
// without a known mode ends it, state 1 with a reason changes nothing, and a reason with no state
// ends it.
void CallController::onCallState(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  CallPayloadReader event(payload);
  const std::optional<qint64> state = event.number("state");
  if (!event.valid()) return logInvalidFrame("call_state");
  const QString callId = event.text("call_id");
  const std::optional<QString> mode =
      event.value("mode").is_null() ? std::nullopt : std::optional<QString>(event.text("mode"));
  const QString reason = event.text("reason");
  const std::optional<CallSession> call = currentCall.value();
  logDiag(QStringLiteral("call_state_event callId=%1 state=%2 mode=%3 sessionCallId=%4")
              .arg(callId, orNull(state), mode.value_or(QStringLiteral("null")),
                   call ? call->callId : QString()));
  // Two empty ids match, so a frame without an id can still reach a call that the service has not
  // named yet.
  if (!call || call->callId != callId) {
    logDiag(QStringLiteral("call_state_IGNORED callId_mismatch"));
    return;
  }
  if (reason == QLatin1String("answered_elsewhere")) {
    logDiag(QStringLiteral("call_state_END_CALL answered_elsewhere"));
    endCall();
  } else if (mode == QLatin1String("human_active")) {
    CallSessionChanges changes;
    changes.state = CallState::humanActive;
    changes.delegationMode = DelegationMode::mixed;
    setCall(call->copyWith(changes));
    // The user of a call they started towards an agent keeps the microphone as it was.
    if (!call->isAgentCall) syncMuteState(false);
  } else if (mode == QLatin1String("ai_delegated")) {
    CallSessionChanges changes;
    changes.state = CallState::aiDelegated;
    changes.delegationMode = DelegationMode::aiDelegated;
    setCall(call->copyWith(changes));
    syncMuteState(true);
  } else if (state && *state >= 2) {
    logDiag(QStringLiteral("call_state_END_CALL server_state=%1 reason=%2")
                .arg(QString::number(*state), reason));
    endCall();
  } else if (!state && !reason.isEmpty()) {
    logDiag(QStringLiteral("call_state_END_CALL no_state reason=") + reason);
    endCall();
  }
}

void CallController::onAiDelegated(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const CallPayloadReader delegated(payload);
  const QString callId = delegated.text("call_id");
  const QString sessionId = delegated.text("session_id");
  if (callId.isEmpty() || sessionId.isEmpty()) return;
  // The map is copied, changed and assigned whole. It is keyed by session, so a second call in the
  // same session replaces the first.
  ActiveVoiceCalls calls = activeVoiceCalls.value();
  calls.insert(sessionId, ActiveVoiceCall{callId, delegated.text("peer_name")});
  // Counted before the move below, which leaves the local map unusable for the log.
  const qsizetype total = calls.size();
  activeVoiceCalls = std::move(calls);
  logDiag(QStringLiteral("ai_delegated_registered call=%1 session=%2 total=%3")
              .arg(callId, sessionId, QString::number(total)));
}

// There is no feature check, so a call still held is ended even when the feature is off. The
// session's entry and the current call are matched separately, by session id and by call id, and a
// frame may affect both, one or neither.
void CallController::onVoiceStatusEnd(const json::Json& payload) {
  const CallPayloadReader ended(payload);
  const QString callId = ended.text("call_id");
  const QString sessionId = ended.text("session_id");
  if (!sessionId.isEmpty() && activeVoiceCalls.value().contains(sessionId)) {
    ActiveVoiceCalls calls = activeVoiceCalls.value();
    calls.remove(sessionId);
    activeVoiceCalls = std::move(calls);
  }
  const std::optional<CallSession>& call = currentCall.value();
  if (!callId.isEmpty() && call && call->callId == callId) endCall();
  logDiag(QStringLiteral("voice_status_end call=%1 session=%2 remaining=%3")
              .arg(callId, sessionId, QString::number(activeVoiceCalls.value().size())));
}

void CallController::onListenAck(const json::Json& payload) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const CallPayloadReader ack(payload);
  const QString callId = ack.text("call_id");
  const std::optional<CallSession> call = currentCall.value();
  const bool forCurrent = !callId.isEmpty() && call && call->callId == callId;
  // An answer for another call leaves the pending listen's guard running.
  if (forCurrent) listenWatchdog_.cancel();
  // Taken even from an answer for another call, ahead of the return below.
  updateIceServers(ack);
  if (!forCurrent) return;
  standby = false;
  muted = true;
  const QString token = ack.text("room_token");
  const QString url = ack.text("room_url");
  CallSessionChanges changes;
  changes.state = CallState::aiDelegated;
  changes.delegationMode = DelegationMode::aiDelegated;
  changes.roomToken = token;
  changes.roomUrl = url;
  // Must come before connectRoom, which leaves the microphone unpublished only if it finds the
  // state aiDelegated.
  setCall(call->copyWith(changes));
  startCallTimer(); // before the room, as for an answered call
  if (!token.isEmpty()) connectRoom(url, token);
}

// The snapshot replaces the whole map: a call it omits is gone, and an empty list clears
// everything. If two entries name the same session, the later one wins.
void CallController::applyActiveVoiceCalls(const QList<json::Json>& entries) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  ActiveVoiceCalls calls;
  for (const json::Json& entry : entries) {
    const CallPayloadReader voiceCall(entry);
    const QString callId = voiceCall.text("call_id");
    const QString sessionId = voiceCall.text("session_id");
    // One entry without an id is skipped and the rest still apply.
    if (callId.isEmpty() || sessionId.isEmpty()) continue;
    calls.insert(sessionId, ActiveVoiceCall{callId, voiceCall.text("peer_name")});
  }
  const qsizetype total = calls.size();
  activeVoiceCalls = std::move(calls);
  logDiag(QStringLiteral("delegated_snapshot_applied total=") + QString::number(total));
}

// ---- Plain call operations ----------------------------------------------------------------------

core::Task<void> CallController::answer(CallFrameSender send) {
  co_await core::bindTo(this);
  if (!currentCall.value() || currentCall.value()->state != CallState::ringing) co_return;
  core::Task<bool> permission = ensureMicPermission();
  const bool granted = co_await permission;
  // The call may have ended or been replaced while the permission was asked for.
  const std::optional<CallSession> call = currentCall.value();
  if (!granted || !call || call->state != CallState::ringing) co_return;
  storeSender(send);
  sendCallFrame(send, "call:answer", {{"call_id", call->callId}});
  CallSessionChanges changes;
  // No room is connected here. The call stays in connecting until a later frame, such as the one
  // onPeerAnswered handles, brings the room's token.
  changes.state = CallState::connecting;
  setCall(call->copyWith(changes));
}

void CallController::reject(const CallFrameSender& send) {
  const std::optional<CallSession>& call = currentCall.value();
  if (!call || call->state != CallState::ringing) return;
  // Sent before endCall, because the id is read through a reference to the record that endCall
  // gives up.
  sendCallFrame(send, "call:reject",
                {{"call_id", call->callId}, {"reason", QStringLiteral("rejected")}});
  endCall();
}

// Works in any state. For a call still without an id, sendHangUp also keeps the sender, so the
// grant can be answered with a second hang-up.
void CallController::hangUp(const CallFrameSender& send) {
  const std::optional<CallSession>& call = currentCall.value();
  if (!call) return;
  sendHangUp(*call, send);
  endCall();
}

// Sends no hang-up and bypasses endCall: the user's media is released and the record cleared,
// while the service is told only that the user left.
void CallController::leave(const CallFrameSender& send) {
  const std::optional<CallSession>& call = currentCall.value();
  if (!call) return;
  sendCallFrame(send, "call:leave", {{"call_id", call->callId}});
  releaseMedia();
  setCall(std::nullopt);
}

} // namespace yorb::calls
