/*
 * Keeps the state that the controller's call operations share: the current call record, the mode
 * derived from it, the timers and the teardowns. A notifier on currentCall counts changes, which
 * lets delayed work tell whether its call is still the current one. The teardowns build up:
 * stopMedia() drops timers and room, releaseMedia() also resets the media flags, and endCall()
 * goes on to mark the record ended and schedule its removal. The counters work from construction,
 * but the keep-awake rule starts with onInit().
 */
#include "calls/CallController.h"

#include "calls/RoomClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/time/MonotonicClock.h"
#include "core/toast/ToastSink.h"

namespace yorb::calls {

namespace {

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Timers, clock, keep-awake and room client fall back to real ones when the setup leaves them out;
// the other hooks may stay empty and are tested before use. The call timer and watchdogs are built
// from nowMs_ and timers_, so those must be declared before them.
CallController::CallController(Setup setup, QObject* parent)
    : QObject(parent), timers_(setup.timers ? setup.timers : &core::TimerSource::system()),
      nowMs_(setup.nowMs ? std::move(setup.nowMs) : std::function<qint64()>(core::monotonicMs)),
      isFeatureEnabled_(std::move(setup.isFeatureEnabled)),
      keepAwake_(setup.keepAwake ? std::move(setup.keepAwake) : KeepAwake::platform()),
      roomClient_(setup.roomClient ? std::move(setup.roomClient) : RoomClient::platform()),
      socketState_(std::move(setup.socketState)), serviceSender_(std::move(setup.serviceSender)),
      callTimer_(nowMs_), startWatchdog_(timers_), listenWatchdog_(timers_),
      micProbeTimer_(timers_), aiGoneTimer_(timers_) {
  // The revision moves with each change, the serial when a call ends or is cleared. From no call
  // through ringing and ended back to none, the revision rises by 3 and the serial by 2, so the
  // serial is no count of calls and is only good for comparing.
  revisionCounter_ = currentCall.addNotifier([this] {
    ++callRevision_;
    const std::optional<CallSession>& call = currentCall.value();
    if (!call || call->state == CallState::ended) ++callSerial_;
  });
}

CallController::~CallController() = default;

// ---- Queries ----------------------------------------------------------------------------------

bool CallController::hasActiveCall() const {
  const std::optional<CallSession>& call = currentCall.value();
  return call && call->state != CallState::ended;
}

bool CallController::hasActiveVoiceCall(const QString& sessionId) const {
  return activeVoiceCalls.value().contains(sessionId);
}

bool CallController::showsCallOverlay() const {
  const std::optional<CallSession>& call = currentCall.value();
  if (!call) return false;
  // A ringing call falls to the default, as the incoming call dialog shows it. A new state stays
  // without an overlay until it is listed here.
  switch (call->state) {
  case CallState::connecting:
  case CallState::queued:
  case CallState::active:
  case CallState::aiDelegated:
  case CallState::humanActive:
    return true;
  default:
    return false;
  }
}

CallMode CallController::currentMode() const {
  const std::optional<CallSession>& call = currentCall.value();
  // Standby is tested first because its record is aiDelegated too and would otherwise read as
  // listening or joined.
  if (standby.value() || !call) return CallMode::standby;
  if (call->state == CallState::humanActive) return CallMode::takeover;
  if (call->state == CallState::aiDelegated)
    return muted.value() ? CallMode::listening : CallMode::joined;
  // Before the call is connected this shows the mode the user has chosen, so a switch from standby
  // to joined reads as joined at once.
  return pendingMode_.value_or(CallMode::listening);
}

bool CallController::isFeatureEnabled(QStringView feature) const {
  return isFeatureEnabled_ && isFeatureEnabled_(feature);
}

bool CallController::isCallCurrent(quint64 serial) const {
  const std::optional<CallSession>& call = currentCall.value();
  // The serial is one taken earlier. Taken at 4, it fails once the call ends and the counter
  // reaches 5, even if a new call is live by then.
  return serial == callSerial_ && call && call->state != CallState::ended;
}

bool CallController::isIncomingCallDialogOpen() const {
  return incomingDialog_ && incomingDialog_->isOpen();
}

void CallController::setRoomEventsSubscription(std::function<void()> cancel) {
  cancelRoomEventsSubscription();
  roomEventsCancel_ = std::move(cancel);
}

void CallController::cancelRoomEventsSubscription() {
  // Emptied before the call, so a cancel that leads back here finds nothing and runs once.
  if (auto cancel = std::exchange(roomEventsCancel_, nullptr)) cancel();
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void CallController::onInit() {
  keepAwakeReaction_ = currentCall.addNotifier([this] { applyKeepAwakeRule(); });
  installAudioSessionHandler();
}

void CallController::onClose() {
  startWatchdog_.cancel();
  micProbeTimer_.cancel();
  cancelRoomEventsSubscription();
  aiGoneTimer_.cancel();
  // Switched off directly, because closing leaves currentCall as it is and the notifier won't
  // fire.
  setKeepAwake(false);
  teardownRoom(takeRoom());
}

void CallController::applyKeepAwakeRule() {
  const std::optional<CallSession>& call = currentCall.value();
  setKeepAwake(call && call->state != CallState::idle && call->state != CallState::ended);
}

core::Task<void> CallController::setKeepAwake(bool on) {
  if (on == keepAwakeOn_) co_return;
  // Set before the platform has answered, so a record going from connecting to active asks for the
  // switch only once. It holds what was requested, and stays so if the platform reports an error.
  keepAwakeOn_ = on;
  const std::shared_ptr<KeepAwake> platform = keepAwake_;
  co_await core::bindTo(this);
  core::Task<std::optional<QString>> switched = platform->setEnabled(on);
  const std::optional<QString> error = co_await switched;
  if (error)
    logDiag(QStringLiteral("wakelock_error on=%1 err=%2").arg(boolText(on), *error));
  else
    logDiag(QStringLiteral("wakelock=") + boolText(on));
}

// ---- Teardowns ----------------------------------------------------------------------------------

void CallController::stopMedia() {
  startWatchdog_.cancel();
  listenWatchdog_.cancel();
  cancelRoomEventsSubscription();
  aiGoneTimer_.cancel();
  micProbeTimer_.cancel();
  // Detached: the controller has forgotten the room before its teardown starts.
  teardownRoom(takeRoom());
  callTimer_.stop();
  callTimer_.reset();
}

void CallController::endCall() {
  const std::optional<CallSession> call = currentCall.value();
  logDiag(QStringLiteral("end_call callId=%1 state=%2")
              .arg(call ? call->callId : QStringLiteral("null"),
                   call ? core::enumText(call->state) : QStringLiteral("null")));
  stopMedia();
  minimized = false;
  muted = false;
  speakerOn = false;
  standby = false;
  pendingMode_.reset();
  standbySessionId_.reset();
  if (call) {
    CallSessionChanges ended;
    ended.state = CallState::ended;
    setCall(call->copyWith(ended));
  }
  // Must follow setCall(): the clear remembers the current revision, and a later change to ended
  // would make it skip its own call. Without a call it still runs and removes a leftover dialog.
  scheduleClear();
}

void CallController::scheduleClear() {
  // Clears only the record that ended: a call that became current meanwhile (a new ring) stays,
  // and with it the dialog that shows it.
  const quint64 armedFor = callRevision_;
  timers_->singleShot(kClearDelayMs, this, [this, armedFor] {
    // If the call ended at revision 7 and a new ring made it 8, the numbers differ and the new
    // call is left alone.
    if (callRevision_ != armedFor) return;
    setCall(std::nullopt);
    if (incomingDialog_) {
      // Moved out first, so incomingDialog_ is already empty for code that runs during close() or
      // on the signal.
      const std::unique_ptr<IncomingCallDialog> dialog = std::move(incomingDialog_);
      if (dialog->isOpen()) dialog->close();
      Q_EMIT incomingCallDialogChanged();
    }
  });
}

void CallController::releaseMedia() {
  stopMedia();
  minimized = false;
  muted = false;
  speakerOn = false;
  pendingMode_.reset();
}

// ---- Timers and media flags ---------------------------------------------------------------------

void CallController::startCallTimer() {
  // A repeated start keeps the running time instead of setting it back to zero.
  if (callTimer_.isRunning()) return;
  callTimer_.reset();
  callTimer_.start();
}

void CallController::syncMuteState(bool mute) {
  muted = mute;
  setMicMuted(mute);
  logDiag(QStringLiteral("sync_mute_state muted=") + boolText(mute));
  if (!mute) reapplyAudio(QStringLiteral("mode_unmute"), true);
}

void CallController::armStartWatchdog(const QString& fireLabel) {
  startWatchdog_.start(kStartWatchdogMs, [this, fireLabel] {
    const std::optional<CallSession>& call = currentCall.value();
    const QString callId = call ? call->callId : QString();
    const bool inCall = hasActiveCall();
    logDiag(QStringLiteral("%1callId=%2 isEmpty=%3 isInCall=%4")
                .arg(fireLabel, callId, boolText(callId.isEmpty()), boolText(inCall)));
    // Only a live call with an empty id is unanswered. If the id has arrived, or the call has
    // ended, the watchdog has done no more than log.
    if (!inCall || !callId.isEmpty()) return;
    // Hung up as the user would: the service may have made the call and lost only its grant,
    // which, when it still comes, is then hung up as well.
    hangUp(frameSender());
    core::requestToast(i18n::tr(u"call_start_no_answer"));
  });
}

void CallController::armListenWatchdog(const QString& callId) {
  listenWatchdog_.start(kListenWatchdogMs, [this, callId] {
    const std::optional<CallSession>& call = currentCall.value();
    // The timer may fire after the user has moved on, so it acts only on the same call in the same
    // connecting state.
    if (!call || call->callId != callId || call->state != CallState::connecting) return;
    logDiag(QStringLiteral("listen_watchdog_FIRE call=") + callId);
    core::requestToast(i18n::tr(u"call_listen_failed"));
    releaseMedia();
    // Cleared at once, without the ended state and delay that endCall() uses.
    setCall(std::nullopt);
  });
}

// ---- Diagnostics ------------------------------------------------------------------------------

void CallController::logDiag(const QString& message) const {
  // The message is filled in last, so a "%1" inside its text is not taken for a placeholder.
  core::writeLog(QStringLiteral("[CallDiag] %1 %2").arg(nowMs_()).arg(message));
}

void CallController::sendClientDiag(const QString& stage, const QString& detail) {
  if (!sender_) return;
  const std::optional<CallSession>& call = currentCall.value();
  CallFramePayload payload{{"call_id", call ? call->callId : QString()}, {"stage", stage}};
  if (!detail.isEmpty()) payload.append({"detail", detail});
  sender_(callFrame("call:client_diag", payload));
}

void CallController::logInvalidFrame(const char* handler) const {
  logDiag(QStringLiteral("%1_IGNORED invalid_number_field").arg(QLatin1String(handler)));
}

void CallController::updateIceServers(const CallPayloadReader& payload) {
  // A payload without servers leaves the earlier ones in use.
  if (std::optional<IceServers> servers = payload.iceServers()) iceServers_ = std::move(servers);
}

} // namespace yorb::calls
