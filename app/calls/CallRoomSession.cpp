// The room session of the call controller: connecting and configuring the LiveKit room of a
// grant, the microphone and the speaker, the room's events (drops, reconnects, the AI agent's
// participant coming and going), the confirmation of an agent that answers, the teardown, and the
// audio-session channel.
#include "calls/CallController.h"

#include "calls/RoomClient.h"
#include "core/channel/MethodChannel.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

#include <QPointer>

namespace yorb::calls {

namespace {

QString boolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs one waiting step of the room client. False when the step raised instead of ending with
// an outcome; its own failure is logged after `failureLog` and the work goes on.
core::Task<bool> guardedStep(core::Task<core::Outcome<void>> step, QString failureLog) {
  const core::Outcome<void> outcome = co_await step;
  if (step.hasFailed()) co_return false;
  if (!outcome.ok()) core::writeLog(failureLog + outcome.error().message);
  co_return true;
}

// The wait for the agent of a call whose room is up but holds nobody yet. It belongs to the
// waiting step, not to the controller, and outlives an endCall; it acts only while its call is
// still the current one.
struct AiParticipantWait {
  explicit AiParticipantWait(core::TimerSource* timers) : timer(timers) {}
  CallTimer timer;
  std::function<void()> stopListening;
  bool over = false;

  void finish() {
    over = true;
    timer.cancel();
    if (auto stop = std::exchange(stopListening, nullptr)) stop();
  }
};

} // namespace

core::Task<void> CallController::connectRoom(QString url, QString token) {
  if (url.isEmpty() || token.isEmpty()) co_return;
  co_await core::bindTo(this);
  const quint64 forCall = callSerial_;
  logDiag(QStringLiteral("room_connect_start url=%1 tokenLen=%2 iceServers=%3")
              .arg(url, QString::number(token.size()),
                   QString::number(iceServers_ ? iceServers_->size() : 0)));
  sendClientDiag(QStringLiteral("room_connect_start"));

  if (std::shared_ptr<Room> earlier = takeRoom()) {
    core::Task<void> down = teardownRoom(std::move(earlier));
    co_await down;
  }
  if (!isCallCurrent(forCall)) co_return; // gone while the earlier room went: nothing of ours yet
  const std::shared_ptr<Room> room = roomClient_->createRoom();
  if (!room) {
    failRoomConnection(QString::fromLatin1(RoomClient::kUnavailable));
    co_return;
  }
  room_ = room;
  // Goes on only while this connection's call is current and its room is still the one held.
  const auto stillOurs = [this, forCall, room] { return isCallCurrent(forCall) && room_ == room; };

  const core::Outcome<RoomConnectOptions> options = roomConnectOptions(iceServers_);
  if (!options.ok()) {
    failRoomConnection(options.error().message);
    co_return;
  }
  core::Task<core::Outcome<void>> connecting = room->connect(url, token, options.value());
  const core::Outcome<void> connected = co_await connecting;
  if (!stillOurs()) {
    dropRoomConnection(room);
    co_return;
  }
  if (!connected.ok()) {
    failRoomConnection(connected.error().message);
    co_return;
  }
  sendClientDiag(QStringLiteral("room_connect_ok"));
  logDiag(QStringLiteral("room_connect_ok"));

  // An AI agent speaks for the user, or the user only listens: no microphone. A call the user
  // started towards an agent is still connecting here, so the user talks to the agent.
  const bool publish = currentCall.value()->state != CallState::aiDelegated;
  const bool speaker = publish ? speakerOn.value() : true;
  core::Task<core::Outcome<void>> speakerSet = roomClient_->setSpeakerphoneOn(speaker);
  const core::Outcome<void> speakerApplied = co_await speakerSet;
  if (!stillOurs()) {
    dropRoomConnection(room);
    co_return;
  }
  if (!speakerApplied.ok()) {
    failRoomConnection(speakerApplied.error().message);
    co_return;
  }
  speakerOn = speaker;
  sendClientDiag(QStringLiteral("audio_session_reconfigured"),
                 QStringLiteral("speaker=") + boolText(speaker));
  logDiag(QStringLiteral("audio_session_reconfigured speaker=") + boolText(speaker));

  core::Task<core::Outcome<void>> micSet = room->setMicrophoneEnabled(publish);
  const core::Outcome<void> micApplied = co_await micSet;
  if (!stillOurs()) {
    dropRoomConnection(room);
    co_return;
  }
  if (!micApplied.ok()) {
    failRoomConnection(micApplied.error().message);
    co_return;
  }
  muted = !publish;
  const QString published = publish ? QStringLiteral("mic_publish_ok")
                                    : QStringLiteral("mic_publish_skipped_ai_delegated");
  sendClientDiag(published);
  logDiag(published);

  if (publish) {
    probeMicTrack(QStringLiteral("after_publish"));
    micProbeTimer_.start(kMicProbeMs, [this] {
      probeMicTrack(QStringLiteral("after_2500ms"));
      reapplyAudio(QStringLiteral("delayed_check"));
    });
  }
  listenRoomEvents();
  if (currentCall.value()->state == CallState::connecting) checkAiParticipant();
  applyPendingMode();
}

// The service hears of it too: otherwise it keeps the user in a call the screen has dropped.
// Where an agent handles the call the user only stops listening, and the agent goes on.
void CallController::failRoomConnection(const QString& error) {
  sendClientDiag(QStringLiteral("room_connect_error"), error);
  logDiag(QStringLiteral("room_connect_error err=") + error);
  const std::optional<CallSession> call = currentCall.value();
  if (call && tellServiceDropped(*call, frameSender()) == CallDrop::left) {
    core::requestToast(i18n::tr(u"call_listen_failed"));
    releaseMedia();
    setCall(std::nullopt);
    return;
  }
  core::requestToast(i18n::tr(u"call_mic_failed"));
  endCall();
}

void CallController::dropRoomConnection(const std::shared_ptr<Room>& room) {
  logDiag(QStringLiteral("room_connect_dropped call_gone"));
  if (room_ == room) room_.reset();
  // Also when a teardown took it already: a connection that completed after that teardown must
  // not leave the room up.
  teardownRoom(room);
}

core::Task<void> CallController::setMicMuted(bool mute) {
  const std::shared_ptr<Room> room = room_;
  if (!room || !room->hasLocalParticipant()) co_return;
  core::Task<core::Outcome<void>> switched = room->setMicrophoneEnabled(!mute);
  const core::Outcome<void> outcome = co_await switched;
  if (!outcome.ok())
    core::writeLog(QStringLiteral("LiveKit setMuted error: ") + outcome.error().message);
}

core::Task<void> CallController::setSpeakerOn(bool on) {
  const std::shared_ptr<RoomClient> client = roomClient_;
  core::Task<core::Outcome<void>> applied = client->setSpeakerphoneOn(on);
  const core::Outcome<void> outcome = co_await applied;
  if (!outcome.ok())
    core::writeLog(QStringLiteral("Hardware setSpeakerOn error: ") + outcome.error().message);
}

void CallController::probeMicTrack(const QString& tag) {
  const QString stage = QStringLiteral("mic_track_state");
  if (!room_ || !room_->hasLocalParticipant()) {
    sendClientDiag(stage, tag + QStringLiteral(" lp=null"));
    return;
  }
  const core::Outcome<QList<RoomAudioPublication>> publications = room_->audioTrackPublications();
  if (!publications.ok()) {
    sendClientDiag(stage, tag + QStringLiteral(" error=") + publications.error().message);
    return;
  }
  if (publications.value().isEmpty()) {
    sendClientDiag(stage, tag + QStringLiteral(" pubs=0 no_audio_track"));
    return;
  }
  const RoomAudioPublication& first = publications.value().first();
  sendClientDiag(stage, QStringLiteral("%1 pubs=%2 muted=%3 hasTrack=%4 sid=%5")
                            .arg(tag, QString::number(publications.value().size()),
                                 boolText(first.muted), boolText(first.hasTrack), first.sid));
  logDiag(QStringLiteral("mic_track_state %1 muted=%2 hasTrack=%3")
              .arg(tag, boolText(first.muted), boolText(first.hasTrack)));
}

void CallController::listenRoomEvents() {
  if (!room_) return;
  cancelRoomEventsSubscription();
  aiGoneTimer_.cancel();
  // The room may outlive the controller while a teardown is under way.
  setRoomEventsSubscription(room_->subscribe([self = QPointer(this)](const RoomEvent& event) {
    if (self) self->onRoomEvent(event);
  }));
}

void CallController::onRoomEvent(const RoomEvent& event) {
  const bool aiIdentity = event.identity.startsWith(kAiIdentityPrefix);
  switch (event.kind) {
  case RoomEvent::Kind::participantConnected:
    if (aiIdentity) aiGoneTimer_.cancel(); // the agent is back
    return;
  case RoomEvent::Kind::participantDisconnected: {
    const std::optional<CallSession>& call = currentCall.value();
    if (!aiIdentity || !call ||
        (call->state != CallState::aiDelegated && call->state != CallState::humanActive))
      return;
    sendClientDiag(QStringLiteral("yorb_left"));
    logDiag(QStringLiteral("yorb_left -> start gone timer"));
    aiGoneTimer_.start(kAiGoneMs, [this] {
      if (!hasActiveCall()) return;
      sendClientDiag(QStringLiteral("yorb_gone_timeout"));
      logDiag(QStringLiteral("yorb_gone_timeout -> end"));
      core::requestToast(i18n::tr(u"call_network_lost"));
      endCall();
    });
    return;
  }
  case RoomEvent::Kind::disconnected: {
    const QString reason = event.reason ? core::enumText(*event.reason) : QStringLiteral("null");
    sendClientDiag(QStringLiteral("room_disconnected"), QStringLiteral("reason=") + reason);
    logDiag(QStringLiteral("room_disconnected reason=") + reason);
    if (event.reason == RoomDisconnectReason::clientInitiated || !hasActiveCall()) return;
    core::requestToast(i18n::tr(u"call_network_lost"));
    endCall();
    return;
  }
  case RoomEvent::Kind::reconnecting:
    sendClientDiag(QStringLiteral("room_reconnecting"));
    logDiag(QStringLiteral("room_reconnecting"));
    return;
  case RoomEvent::Kind::reconnected:
    sendClientDiag(QStringLiteral("room_reconnected"));
    logDiag(QStringLiteral("room_reconnected"));
    reapplyAudio(QStringLiteral("reconnected"), true);
    return;
  }
}

void CallController::checkAiParticipant() {
  if (!room_) return;
  const qsizetype present = room_->remoteParticipantIdentities().size();
  if (present > 0) {
    sendClientDiag(QStringLiteral("ai_participant_already_present"),
                   QStringLiteral("count=") + QString::number(present));
    logDiag(QStringLiteral("ai_participant_already_present count=") + QString::number(present));
    confirmAiConnected();
    reapplyAudio(QStringLiteral("early_ai"));
    return;
  }
  sendClientDiag(QStringLiteral("ai_participant_waiting"));
  logDiag(QStringLiteral("ai_participant_waiting"));
  const quint64 forCall = callSerial_;
  const QPointer<CallController> self(this);
  auto wait = std::make_shared<AiParticipantWait>(timers_);
  wait->stopListening = room_->subscribe([self, wait, forCall](const RoomEvent& event) {
    if (event.kind != RoomEvent::Kind::participantConnected || wait->over) return;
    wait->finish(); // also lets go of this handler's own copy of the wait, after this call
    if (!self || !self->isCallCurrent(forCall)) return;
    self->sendClientDiag(QStringLiteral("ai_participant_connected"),
                         QStringLiteral("identity=") + event.identity);
    self->logDiag(QStringLiteral("ai_participant_connected identity=") + event.identity);
    self->confirmAiConnected();
    self->reapplyAudio(QStringLiteral("late_ai"), true);
  });
  wait->timer.start(kAiWaitMs, [self, wait, forCall] {
    wait->finish();
    if (!self || !self->isCallCurrent(forCall)) return;
    if (self->currentCall.value()->state != CallState::connecting) return;
    // The service may seat its agent late: the call goes on as delegated without seeing it.
    self->sendClientDiag(QStringLiteral("ai_participant_fallback_timeout"));
    self->logDiag(QStringLiteral("ai_participant_fallback_timeout"));
    self->confirmAiConnected();
  });
}

void CallController::confirmAiConnected() {
  const std::optional<CallSession> call = currentCall.value();
  if (!call || call->state != CallState::connecting) return;
  CallSessionChanges confirmed;
  confirmed.state = CallState::aiDelegated;
  confirmed.clearConnectingPhase = true;
  setCall(call->copyWith(confirmed));
  startCallTimer();
  logDiag(QStringLiteral("confirm_ai_connected state=aiDelegated"));
}

core::Task<void> CallController::teardownRoom(std::shared_ptr<Room> room) {
  if (!room) co_return;
  const std::shared_ptr<RoomClient> client = roomClient_;
  // Each step logs its own failure and the next one still runs; a step that raises ends the
  // teardown at once.
  bool held = true;
  if (room->hasLocalParticipant()) {
    core::Task<bool> micOff = guardedStep(room->setMicrophoneEnabled(false),
                                          QStringLiteral("LiveKit disable microphone error: "));
    held = co_await micOff;
  }
  if (held) {
    core::Task<bool> disconnected =
        guardedStep(room->disconnect(), QStringLiteral("LiveKit disconnect error: "));
    held = co_await disconnected;
  }
  if (held) {
    core::Task<bool> speakerOff = guardedStep(client->setSpeakerphoneOn(false),
                                              QStringLiteral("Hardware speaker reset error: "));
    held = co_await speakerOff;
  }
  if (!held)
    core::writeLog(QStringLiteral("Call audio cleanup zone error: the room client raised"));
}

// The desktop has no audio session to reconfigure; the reasons mark where a platform with one
// would apply its audio route again.
core::Task<void> CallController::reapplyAudio(QString reason, bool force) {
  logDiag(QStringLiteral("reapply_audio reason=%1 force=%2").arg(reason, boolText(force)));
  co_return;
}

core::Task<void> CallController::handleAudioSessionCall(QString method) {
  if (method != QLatin1String("onAudioInterruptionEnded")) co_return;
  co_await core::bindTo(this);
  sendClientDiag(QStringLiteral("audio_interruption_ended"));
  logDiag(QStringLiteral("audio_interruption_ended"));
  if (!hasActiveCall() || muted.value()) co_return;
  core::Task<void> reapplied = reapplyAudio(QStringLiteral("interruption_ended"), true);
  co_await reapplied;
}

// The channel has no native side in this system; a platform with an audio session would call it
// when an interruption is over.
void CallController::installAudioSessionHandler() {
  MethodChannel::named(kAudioSessionChannel.toString())
      ->setLibraryCallHandler([self = QPointer(this)](const MethodCall& call) {
        if (self) self->handleAudioSessionCall(call.method);
        return MethodResult::success();
      });
}

// The desktop asks for no microphone permission.
core::Task<bool> CallController::ensureMicPermission() {
  co_return true;
}

core::Task<qint64> CallController::waitForSocket() {
  co_return 0;
}

} // namespace yorb::calls
