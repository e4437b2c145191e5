#pragma once

// CallController: the one voice-call controller of the process, registered once at start-up as a
// permanent service. It holds the user's current call (an immutable CallSession, replaced on every
// change), the AI voice calls running in the user's sessions, the media flags, the connected room,
// the ICE servers of the last grant, the call's timers and the function call frames go out through.
//
// Every change of the current call goes through one row of the call's transition table: the
// service's call frames (handleCallEvent, CallSignalling.cpp), the user's operations (answer,
// reject, hangUp, leave, and the agent calls and call modes), the room session's events
// (CallRoomSession.cpp) and the timers. Two teardowns exist: endCall passes the record through
// `ended` and clears it 500 ms later; releaseMedia only leaves the media and lets its caller decide
// about the record.
//
// Everything runs on the UI thread. Steps that wait read the current record again when they go
// on; the checks of the rows (the call id is the record's, the state is still connecting) keep a
// late event from acting on a newer call.

#include "calls/CallFrames.h"
#include "calls/CallSession.h"
#include "calls/CallTimers.h"
#include "calls/IncomingCallDialog.h"
#include "calls/KeepAwake.h"
#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::calls {

class Room;
class RoomClient;
struct RoomEvent;

inline constexpr QStringView kVoiceCallFeature = u"voice_call";
inline constexpr QStringView kVoiceBrainFeature = u"voice_brain";
// A remote participant whose identity begins with this is the AI agent of the call.
inline constexpr QStringView kAiIdentityPrefix = u"yorb";
inline constexpr QStringView kAudioSessionChannel = u"pub.qzm.yorb/audio_session";

// The chat socket as the agent call starts report it.
struct CallSocketState {
  bool connected = false;
  bool authenticated = false;
};

// What the controller runs on; empty members take the real ones (the system timers, the wall
// clock, the desktop's keep-awake, the build's room client). Without a feature check every
// feature counts as off; without a socket reader the socket reads as down.
struct CallControllerSetup {
  core::TimerSource* timers = nullptr;
  // The clock the call's length is timed on; none: the monotonic clock.
  std::function<qint64()> nowMs;
  std::function<bool(QStringView feature)> isFeatureEnabled;
  std::shared_ptr<KeepAwake> keepAwake;
  std::shared_ptr<RoomClient> roomClient;
  std::function<CallSocketState()> socketState;
  // The chat socket for frames no screen hands a sender to: the end of a call that a new ring
  // replaces before the user did anything with it. The registration fills it.
  CallFrameSender serviceSender;
};

class CallController : public QObject {
  Q_OBJECT
public:
  static constexpr int kStartWatchdogMs = 45000;
  static constexpr int kListenWatchdogMs = 10000;
  static constexpr int kAiWaitMs = 30000;
  static constexpr int kAiGoneMs = 15000;
  static constexpr int kMicProbeMs = 2500;
  static constexpr int kClearDelayMs = 500;

  using Setup = CallControllerSetup;

  explicit CallController(Setup setup = {}, QObject* parent = nullptr);
  ~CallController() override;

  // ---- Observable state -------------------------------------------------------------------------
  core::Observable<std::optional<CallSession>> currentCall;
  core::Observable<ActiveVoiceCalls> activeVoiceCalls;
  core::Observable<bool> muted{false};
  core::Observable<bool> speakerOn{false};
  core::Observable<bool> standby{false};
  core::Observable<bool> minimized{false};

  // ---- Queries ----------------------------------------------------------------------------------
  // A record that is not ended (a ringing call counts).
  bool hasActiveCall() const;
  bool hasActiveVoiceCall(const QString& sessionId) const;
  // Connecting, queued, active, aiDelegated or humanActive.
  bool showsCallOverlay() const;
  CallMode currentMode() const;
  bool isFeatureEnabled(QStringView feature) const;

  // ---- Other state ------------------------------------------------------------------------------
  bool keepAwakeOn() const { return keepAwakeOn_; }
  // Of the last grant that carried any; none before the first.
  const std::optional<IceServers>& iceServers() const { return iceServers_; }
  const CallFrameSender& sender() const { return sender_; }
  void storeSender(CallFrameSender sender) { sender_ = std::move(sender); }
  const std::optional<QString>& standbySessionId() const { return standbySessionId_; }
  void setStandbySessionId(std::optional<QString> id) { standbySessionId_ = std::move(id); }
  const std::optional<CallMode>& pendingMode() const { return pendingMode_; }
  void setPendingMode(std::optional<CallMode> mode) { pendingMode_ = mode; }
  CallStopwatch& callTimer() { return callTimer_; }
  // The connected room; the room session stores it, the teardowns take it.
  const std::shared_ptr<Room>& room() const { return room_; }
  std::shared_ptr<Room> takeRoom() { return std::exchange(room_, nullptr); }
  RoomClient& roomClient() const { return *roomClient_; }
  // The subscription to the room's events, as the function that cancels it.
  void setRoomEventsSubscription(std::function<void()> cancel);
  void cancelRoomEventsSubscription();
  bool hasRoomEventsSubscription() const { return bool(roomEventsCancel_); }
  CallTimer& startWatchdog() { return startWatchdog_; }
  CallTimer& listenWatchdog() { return listenWatchdog_; }
  CallTimer& micProbeTimer() { return micProbeTimer_; }
  CallTimer& aiGoneTimer() { return aiGoneTimer_; }
  core::TimerSource& timers() { return *timers_; }
  // The incoming-call dialog this controller opened is still open.
  bool isIncomingCallDialogOpen() const;
  // Opens the incoming-call dialog again while the current call still rings and none is open
  // (after the AI agent picker was cancelled, the user must still be able to answer or reject).
  void reopenIncomingCallDialog();

  // ---- Lifecycle --------------------------------------------------------------------------------
  // From here on every change of the current call switches keep-awake.
  void onInit();
  void onClose();

  // ---- Teardowns, timers, media flags -----------------------------------------------------------
  void endCall();
  void releaseMedia();
  void startCallTimer();
  void syncMuteState(bool mute);
  // Nothing when the value is the one applied last; else applies it and waits for the platform.
  core::Task<void> setKeepAwake(bool on);
  // Arms the 45 s guard of a call the user started towards an agent (a running one is replaced).
  // When it fires it logs `fireLabel` with the call id, and hangs up a live call whose id is
  // still empty, telling the user.
  void armStartWatchdog(const QString& fireLabel);
  // Arms the 10 s guard of a listen to `callId` (a running one is replaced): when that call is
  // still current and still connecting, the listen failed and the record goes at once.
  void armListenWatchdog(const QString& callId);

  // ---- Diagnostics ------------------------------------------------------------------------------
  // "[CallDiag] <ms since the epoch> <message>" in the process log.
  void logDiag(const QString& message) const;
  // A `call:client_diag` through the stored sender; nothing without one.
  void sendClientDiag(const QString& stage, const QString& detail = {});

  // ---- Inbound call frames (CallSignalling.cpp) -------------------------------------------------
  // The one entry of the chat service: a call event's command and its payload (an empty object
  // when the frame's payload is not one). False for a command that is not a call event of this
  // controller.
  bool handleCallEvent(const QString& command, const json::Json& payload);
  void onRing(const json::Json& payload);
  void onInviteAck(const json::Json& payload);
  void onPeerAnswered(const json::Json& payload);
  void onQueued(const json::Json& payload);
  void onQueueUpdate(const json::Json& payload);
  void onQueueExpired();
  void onCallState(const json::Json& payload);
  void onAiDelegated(const json::Json& payload);
  void onVoiceStatusEnd(const json::Json& payload);
  void onListenAck(const json::Json& payload);
  // The AI voice calls of the last page of a pull-sync: each entry {call_id, session_id,
  // peer_name}; replaces the whole map.
  void applyActiveVoiceCalls(const QList<json::Json>& entries);

  // ---- Plain call operations (CallSignalling.cpp) -----------------------------------------------
  core::Task<void> answer(CallFrameSender send);
  void reject(const CallFrameSender& send);
  void hangUp(const CallFrameSender& send);
  void leave(const CallFrameSender& send);

  // ---- The room session (CallRoomSession.cpp) ---------------------------------------------------
  // Started without waiting by the handlers of the room grants. The connection belongs to the
  // call that was current when it started: once that call has ended or was replaced, the
  // connection tears its room down and stops without a word.
  core::Task<void> connectRoom(QString url, QString token);
  // Switches the room's microphone (off for true); leaves `muted` to the caller.
  core::Task<void> setMicMuted(bool mute);
  // The hardware speakerphone; `speakerOn` is the caller's.
  core::Task<void> setSpeakerOn(bool on);
  // Reports the published microphone as a client diagnostic.
  void probeMicTrack(const QString& tag);
  void listenRoomEvents();
  void onRoomEvent(const RoomEvent& event);
  // After a room came up for a call that is still connecting: confirms the agent at once, or when
  // it joins, or after 30 s without anyone.
  void checkAiParticipant();
  void confirmAiConnected();
  // Switches the microphone off, disconnects, resets the speaker; never fails. Without a room it
  // returns at once.
  core::Task<void> teardownRoom(std::shared_ptr<Room> room);
  // Where a platform with an audio session would apply the audio route again; only logged here.
  core::Task<void> reapplyAudio(QString reason, bool force = false);
  core::Task<void> handleAudioSessionCall(QString method);
  void installAudioSessionHandler();

  // ---- Agent calls and call modes (CallAgentModes.cpp) ------------------------------------------
  core::Task<void> startVoiceBrain(QString agentId, QString agentName, QString sessionId,
                                   CallFrameSender send);
  core::Task<void> startDirectAiCall(QString agentId, QString agentName, CallFrameSender send);
  void answerWithAi(const QString& agentId, const QString& agentName, CallFrameSender send);
  void enterStandby(const QString& sessionId, CallFrameSender send);
  void selectMode(CallMode mode, CallFrameSender send);
  void listen(const QString& sessionId, CallFrameSender send);
  void returnToStandby(const CallFrameSender& send);
  void takeover(const CallFrameSender& send);
  void handBack(const CallFrameSender& send);
  // At the end of a room connection: the mode chosen in standby.
  void applyPendingMode();
  // Always granted on the desktop.
  core::Task<bool> ensureMicPermission();
  // The milliseconds waited for the chat socket; the desktop does not wait.
  core::Task<qint64> waitForSocket();

Q_SIGNALS:
  // The incoming-call dialog this controller opened was opened or closed by it.
  void incomingCallDialogChanged();

private:
  void applyKeepAwakeRule();
  void scheduleIncomingCallDialog();
  void scheduleClear();
  // Steps shared by endCall and releaseMedia: timers, room subscription, room, call timer.
  void stopMedia();
  void setCall(std::optional<CallSession> call) { currentCall = std::move(call); }
  // A record that is a call of its own, not a copy of the current one.
  void beginCall(CallSession call) {
    ++callSerial_;
    setCall(std::move(call));
  }
  // The call of `serial` is still the current one and live.
  bool isCallCurrent(quint64 serial) const;
  // A connection whose call is gone: its room goes, nothing else happens.
  void dropRoomConnection(const std::shared_ptr<Room>& room);
  void failRoomConnection(const QString& error);
  // How a call this client drops on its own ends at the service.
  enum class CallDrop { declined, left, hungUp };
  // Tells the service that `call` ends here: a ringing call is declined; a call an agent handles
  // for the user is left (handed back first when taken over), so the agent goes on with it;
  // any other call is hung up. A standby record was never joined: nothing is sent for it.
  CallDrop tellServiceDropped(const CallSession& call, const CallFrameSender& send);
  // `call:hangup`; a started call the service has not named yet is hung up again once it does.
  void sendHangUp(const CallSession& call, const CallFrameSender& send);
  // The stored sender, else the setup's.
  CallFrameSender frameSender() const { return sender_ ? sender_ : serviceSender_; }
  // What makes a live call give way to another one; the user is told which.
  enum class Replacement { newRing, userSwitch };
  // Another call takes the place of the live `call`: the service is told (the ending rule above),
  // its media goes and the user learns why. A standby record was only watched: nothing is said.
  void endReplacedCall(const CallSession& call, Replacement why, const CallFrameSender& send);
  // The current call when it is live and not the one named (none: any).
  std::optional<CallSession> liveCallOtherThan(const std::optional<QString>& callId) const;
  struct AgentCallStart;
  core::Task<void> startAgentCall(const AgentCallStart& start, QString agentId, QString agentName,
                                  CallFramePayload payload, CallFrameSender send);
  void updateIceServers(const CallPayloadReader& payload);
  // Logs a frame dropped because a number field held something else.
  void logInvalidFrame(const char* handler) const;

  core::TimerSource* timers_;
  std::function<qint64()> nowMs_;
  std::function<bool(QStringView)> isFeatureEnabled_;
  std::shared_ptr<KeepAwake> keepAwake_;
  std::shared_ptr<RoomClient> roomClient_;
  std::function<CallSocketState()> socketState_;
  CallFrameSender serviceSender_;

  bool keepAwakeOn_ = false;
  std::shared_ptr<Room> room_;
  std::optional<IceServers> iceServers_;
  CallFrameSender sender_;
  // Set when the user hangs up a call started here before the service granted it a room: the
  // grant that still comes names the call, which is then hung up at the service too.
  CallFrameSender ungrantedHangUp_;
  std::optional<QString> standbySessionId_;
  std::optional<CallMode> pendingMode_;
  CallStopwatch callTimer_;
  CallTimer startWatchdog_;
  CallTimer listenWatchdog_;
  CallTimer micProbeTimer_;
  CallTimer aiGoneTimer_;
  std::function<void()> roomEventsCancel_;

  // Counts the changes of the current call, so a delayed clear can tell whether the record it
  // was armed for is still the one shown.
  quint64 callRevision_ = 0;
  // Counts the calls that became current (not their copies): a room connection and the wait for
  // the agent act only while the call they were started for is still the current one.
  quint64 callSerial_ = 0;
  QPropertyNotifier revisionCounter_;
  QPropertyNotifier keepAwakeReaction_;
  std::unique_ptr<IncomingCallDialog> incomingDialog_;
  bool dialogOpenPending_ = false;
};

} // namespace yorb::calls
