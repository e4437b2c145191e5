// The call controller's operations with AI agents: calls the user starts towards an agent, an
// agent answering a ringing call for the user, and the user's modes in a call an agent handles
// (standby, listening, joined, takeover) with the paths between them.
#include "calls/CallController.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

namespace yorb::calls {

namespace {

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The record of a session's AI voice call that the user stands by on or listens to.
CallSession voiceCallRecord(const ActiveVoiceCall& entry, CallState state) {
  // The caller picks the state: enterStandby() passes aiDelegated because nothing has to connect,
  // listen() passes connecting. Unlike a call started towards an agent, the record carries no
  // agent id and isAgentCall is false.
  CallSession call;
  call.callId = entry.callId;
  call.peerName = entry.peerName;
  call.callModeCode = 1;
  call.state = state;
  call.delegationMode = DelegationMode::aiDelegated;
  call.isAgentCall = false;
  return call;
}

} // namespace

// What tells the two starts towards an agent apart.
struct CallController::AgentCallStart {
  // The fields are views and raw pointers that own nothing, so they must point to text that lives
  // as long as the program, such as literals.
  QStringView feature;
  const char* firstLog;   // "voice_brain_start", "test_start"
  const char* blockedLog; // without the feature
  const char* logPrefix;  // of the step logs
  const char* command;    // the frame sent
  const char* fireLabel;  // of the start watchdog's log
  bool logsEndDialog;
};

core::Task<void> CallController::startVoiceBrain(QString agentId, QString agentName,
                                                 QString sessionId, CallFrameSender send) {
  // Static because startAgentCall() takes it by reference and reads it again after suspending.
  static const AgentCallStart start{kVoiceBrainFeature,
                                    "voice_brain_start",
                                    "voice_brain_start_BLOCKED capability_disabled",
                                    "voice_brain_",
                                    "call:voice_brain",
                                    "voice_brain_watchdog_FIRE ",
                                    false};
  // Copies agentId into the payload, so it must come before the next statement moves agentId away.
  CallFramePayload payload{{"agent_id", agentId}, {"session_id", sessionId}};
  core::Task<void> started = startAgentCall(start, std::move(agentId), std::move(agentName),
                                            std::move(payload), std::move(send));
  co_await started;
}

core::Task<void> CallController::startDirectAiCall(QString agentId, QString agentName,
                                                   CallFrameSender send) {
  static const AgentCallStart start{kVoiceCallFeature,
                                    "test_start",
                                    "direct_ai_start_BLOCKED capability_disabled",
                                    "direct_ai_",
                                    "call:direct_ai",
                                    "watchdog_FIRE ",
                                    true};
  CallFramePayload payload{{"agent_id", agentId}};
  core::Task<void> started = startAgentCall(start, std::move(agentId), std::move(agentName),
                                            std::move(payload), std::move(send));
  co_await started;
}

core::Task<void> CallController::startAgentCall(const AgentCallStart& start, QString agentId,
                                                QString agentName, CallFramePayload payload,
                                                CallFrameSender send) {
  co_await core::bindTo(this);
  const QString prefix = QLatin1String(start.logPrefix);
  logDiag(QStringLiteral("%1 agentId=%2 isWeb=false platform=macOS")
              .arg(QLatin1String(start.firstLog), agentId));
  // Checked before the microphone step, so a disabled feature never leads to a permission request.
  if (!isFeatureEnabled(start.feature)) {
    logDiag(QLatin1String(start.blockedLog));
    co_return;
  }

  logDiag(prefix + QStringLiteral("ensure_mic_before"));
  core::Task<bool> permission = ensureMicPermission();
  const bool granted = co_await permission;
  logDiag(prefix + QStringLiteral("ensure_mic_after granted=") + boolText(granted));
  if (!granted) co_return;

  // The time waited and the socket state read below serve the logs only; neither stops the start.
  logDiag(prefix + QStringLiteral("wait_ws_before"));
  core::Task<qint64> socketWait = waitForSocket();
  const qint64 waitedMs = co_await socketWait;
  logDiag(prefix + QStringLiteral("wait_ws_after waitMs=") + QString::number(waitedMs));

  // Both waits are over and nothing below suspends. The current call is looked up only now because
  // it may have changed while this coroutine was waiting.
  storeSender(send);
  const CallSocketState socket = socketState_ ? socketState_() : CallSocketState{};
  logDiag(prefix + QStringLiteral("send_before wsConnected=%1 wsAuthed=%2")
                       .arg(boolText(socket.connected), boolText(socket.authenticated)));
  // The call it replaces ends first, so the service never holds the user in two calls.
  if (const std::optional<CallSession> current = liveCallOtherThan(std::nullopt))
    endReplacedCall(*current, Replacement::userSwitch, send);
  sendCallFrame(send, start.command, payload);
  logDiag(prefix + QStringLiteral("send_after %1 sent").arg(QLatin1String(start.command)));

  // callId stays empty until the service grants the call. The start watchdog relies on that: a
  // live call whose id is still empty counts as unanswered.
  CallSession call;
  call.peerName = agentName;
  call.agentId = agentId;
  call.agentName = agentName;
  call.state = CallState::connecting;
  call.delegationMode = DelegationMode::aiDelegated;
  call.connectingPhase = ConnectingPhase::launching;
  call.isAgentCall = true;
  beginCall(std::move(call));

  startWatchdog_.cancel();
  armStartWatchdog(QLatin1String(start.fireLabel));
  // The 45s is fixed text; the real delay is kStartWatchdogMs, so a change there needs one here.
  logDiag(prefix + QStringLiteral("watchdog_set 45s"));
  if (start.logsEndDialog) logDiag(prefix + QStringLiteral("end_dialog_shown"));
}

void CallController::answerWithAi(const QString& agentId, const QString& agentName,
                                  CallFrameSender send) {
  // Only a ringing call can be handed over; in other states nothing is sent or changed. copyWith()
  // starts from this copy, so a ringing call "c1" goes out as "c1" and becomes connecting under
  // the same id.
  const std::optional<CallSession> call = currentCall.value();
  if (!call || call->state != CallState::ringing) return;
  storeSender(send);
  sendCallFrame(send, "call:answer_with_ai", {{"call_id", call->callId}, {"agent_id", agentId}});
  CallSessionChanges changes;
  changes.state = CallState::connecting;
  changes.delegationMode = DelegationMode::aiDelegated;
  changes.agentId = agentId;
  changes.agentName = agentName;
  setCall(call->copyWith(changes));
}

void CallController::enterStandby(const QString& sessionId, CallFrameSender send) {
  // Shows a running agent call without joining it, so this method sends no frame for that call.
  // With an unknown session id it returns before touching the current call.
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const auto entry = activeVoiceCalls.value().constFind(sessionId);
  if (entry == activeVoiceCalls.value().constEnd()) return;
  // Copied out of the map, so the values stay usable even if ending another call below changes the
  // map and invalidates the iterator.
  const ActiveVoiceCall voiceCall = *entry;
  storeSender(send);
  if (const std::optional<CallSession> other = liveCallOtherThan(voiceCall.callId))
    endReplacedCall(*other, Replacement::userSwitch, send);
  // Set after the replaced call has ended, since a teardown such as endCall() clears these same
  // fields.
  standbySessionId_ = sessionId;
  pendingMode_.reset();
  standby = true;
  // No room: the overlay shows the call in standby.
  beginCall(voiceCallRecord(voiceCall, CallState::aiDelegated));
}

void CallController::selectMode(CallMode mode, CallFrameSender send) {
  // While a listen is connecting, currentMode() reports the pending mode, so choosing that mode
  // again sends nothing twice.
  if (!isFeatureEnabled(kVoiceCallFeature) || mode == currentMode()) return;
  storeSender(send);
  const std::optional<CallSession> call = currentCall.value();
  if (!call) return;
  if (standby.value()) {
    // From standby every mode goes through a listen; the room's connection applies the mode.
    if (mode == CallMode::standby || !standbySessionId_) return;
    // Stored before the listen so the connection can pick it up. Choosing takeover in standby
    // stores takeover, sends call:listen and makes the record connecting; applyPendingMode() then
    // sends call:takeover once the state is aiDelegated.
    pendingMode_ = mode;
    standby = false;
    listen(*standbySessionId_, send);
    return;
  }
  const bool takenOver = call->state == CallState::humanActive;
  switch (mode) {
  case CallMode::standby:
    returnToStandby(send);
    break;
  case CallMode::listening:
    // handBack() ends by muting, so only a user who had not taken over has to be muted separately.
    if (takenOver)
      handBack(send);
    else
      syncMuteState(true);
    break;
  case CallMode::joined:
    // The unmute must follow handBack(), which mutes. In the other order the user would end up
    // muted and currentMode() would read listening.
    if (takenOver) handBack(send);
    syncMuteState(false);
    break;
  case CallMode::takeover:
    // Possible only while the agent holds the call; a call that is still connecting stays as it
    // is.
    if (call->state == CallState::aiDelegated) takeover(send);
    break;
  }
}

void CallController::listen(const QString& sessionId, CallFrameSender send) {
  if (!isFeatureEnabled(kVoiceCallFeature)) return;
  const auto entry = activeVoiceCalls.value().constFind(sessionId);
  if (entry == activeVoiceCalls.value().constEnd()) return;
  const ActiveVoiceCall voiceCall = *entry;
  storeSender(send);
  if (const std::optional<CallSession> other = liveCallOtherThan(voiceCall.callId))
    endReplacedCall(*other, Replacement::userSwitch, send);
  standbySessionId_ = sessionId;
  standby = false;
  // The record is connecting before the frame goes out, so an acknowledgement finds its call. The
  // listen watchdog looks for that same state and id to tell that no connection came.
  beginCall(voiceCallRecord(voiceCall, CallState::connecting));
  sendCallFrame(send, "call:listen", {{"call_id", voiceCall.callId}});
  listenWatchdog_.cancel();
  armListenWatchdog(voiceCall.callId);
}

void CallController::applyPendingMode() {
  // Taken and emptied in one step, so a later connection can't apply the same choice again.
  const std::optional<CallMode> mode = std::exchange(pendingMode_, std::nullopt);
  if (mode == CallMode::joined) {
    syncMuteState(false);
  } else if (mode == CallMode::takeover) {
    const std::optional<CallSession>& call = currentCall.value();
    // No caller passes a sender here, so the stored one is used; with none stored, the takeover is
    // dropped.
    if (call && call->state == CallState::aiDelegated && sender_) takeover(sender_);
  }
  // Listening, standby or none: the listen's acknowledgement has muted the user already.
}

void CallController::returnToStandby(const CallFrameSender& send) {
  const std::optional<CallSession> call = currentCall.value();
  if (!call) return;
  // Sent before call:leave, so the service hears that the agent has the call again before the user
  // leaves it.
  if (call->state == CallState::humanActive)
    sendCallFrame(send, "call:hand_back", {{"call_id", call->callId}});
  if (room_) {
    sendCallFrame(send, "call:leave", {{"call_id", call->callId}});
    // Not endCall(), which would also end the record and forget standbySessionId_. selectMode()
    // needs that id to get from standby back into the call.
    releaseMedia();
  }
  // releaseMedia() clears this too, but runs only when there was a room.
  pendingMode_.reset();
  standby = true;
  // The agent goes on with the call; the user keeps it on screen without media.
  CallSessionChanges changes;
  changes.state = CallState::aiDelegated;
  changes.delegationMode = DelegationMode::aiDelegated;
  setCall(call->copyWith(changes));
}

void CallController::takeover(const CallFrameSender& send) {
  // A copy rather than a reference, because setCall() below replaces the stored value. The state
  // test makes a repeated takeover do nothing, as the first one leaves the call humanActive.
  const std::optional<CallSession> call = currentCall.value();
  if (!call || call->state != CallState::aiDelegated) return;
  sendCallFrame(send, "call:takeover", {{"call_id", call->callId}});
  CallSessionChanges changes;
  changes.state = CallState::humanActive;
  changes.delegationMode = DelegationMode::mixed;
  setCall(call->copyWith(changes));
  syncMuteState(false);
}

void CallController::handBack(const CallFrameSender& send) {
  const std::optional<CallSession> call = currentCall.value();
  if (!call || call->state != CallState::humanActive) return;
  sendCallFrame(send, "call:hand_back", {{"call_id", call->callId}});
  CallSessionChanges changes;
  changes.state = CallState::aiDelegated;
  changes.delegationMode = DelegationMode::aiDelegated;
  setCall(call->copyWith(changes));
  // Comes last and completes the change: between setCall() and this line, currentMode() reads
  // joined for an unmuted user, and from here on listening.
  syncMuteState(true);
}

} // namespace yorb::calls
