#pragma once

// The LiveKit room of a call, behind interfaces of our own that hold exactly what the room
// session uses: the client creates rooms and owns the hardware speakerphone setting; a room
// connects with a URL, a token and options, switches the local participant's microphone, reports
// its audio track publications and the remote participants, delivers its events and disconnects.
// The call controller holds the connected room and hands it to the teardown when the call ends
// or leaves its media.
//
// Failures are values: each waiting operation ends in an Outcome, and an operation whose task
// ends without one (cancelled, or it raised) reads as a failure.

#include "calls/CallFrames.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::calls {

// One ICE server as the room client takes it.
struct RoomIceServer {
  QStringList urls;
  std::optional<QString> username;
  std::optional<QString> credential;

  bool operator==(const RoomIceServer&) const = default;
};

struct RoomConnectOptions {
  // Remote tracks are subscribed as they are published.
  bool autoSubscribe = true;
  // The RTC configuration's ICE servers; none keeps the client's default configuration.
  std::optional<QList<RoomIceServer>> iceServers;
};

// The options of a connection with the ICE servers of the last grant: an entry's `urls` must be a
// list of texts (absent or empty gives none), its `username` and `credential` texts when present.
// A wrongly shaped entry fails the whole connection.
core::Outcome<RoomConnectOptions> roomConnectOptions(const std::optional<IceServers>& servers);

// Why a room was disconnected; clientInitiated is this client's own disconnect.
YORB_ENUM(RoomDisconnectReason, unknown, clientInitiated, duplicateIdentity, serverShutdown,
          participantRemoved, roomDeleted, stateMismatch, joinFailure)

struct RoomEvent {
  enum class Kind {
    participantConnected,
    participantDisconnected,
    disconnected,
    reconnecting,
    reconnected
  };
  Kind kind = Kind::reconnecting;
  QString identity; // of the participant, for the participant events
  // For disconnected; none when the client gave no reason.
  std::optional<RoomDisconnectReason> reason;
};

// One audio track publication of the local participant.
struct RoomAudioPublication {
  bool muted = false;
  bool hasTrack = false;
  QString sid; // the server's id of the track
};

class Room {
public:
  virtual ~Room() = default;

  virtual core::Task<core::Outcome<void>> connect(QString url, QString token,
                                                  RoomConnectOptions options) = 0;
  virtual core::Task<core::Outcome<void>> disconnect() = 0;

  virtual bool hasLocalParticipant() const = 0;
  // Publishes (true) or stops (false) the local participant's microphone.
  virtual core::Task<core::Outcome<void>> setMicrophoneEnabled(bool enabled) = 0;
  // The local participant's audio track publications, in the client's order.
  virtual core::Outcome<QList<RoomAudioPublication>> audioTrackPublications() const = 0;
  virtual QStringList remoteParticipantIdentities() const = 0;

  // Delivers the room's events to `handler` on this thread until the returned function is
  // called. A handler may cancel its own subscription while it runs.
  virtual std::function<void()> subscribe(std::function<void(const RoomEvent&)> handler) = 0;
};

class RoomClient {
public:
  virtual ~RoomClient() = default;

  // A new room with the client's default options; never null.
  virtual std::shared_ptr<Room> createRoom() = 0;
  // The hardware speakerphone. The desktop accepts the setting and changes nothing.
  virtual core::Task<core::Outcome<void>> setSpeakerphoneOn(bool on) = 0;

  // The room client of this machine: the one on the room SDK's library where that is installed,
  // else one whose rooms fail to connect with kUnavailable, so a granted call ends cleanly
  // instead of waiting for media.
  static std::shared_ptr<RoomClient> platform();
  static constexpr const char* kUnavailable = "room client unavailable";
};

} // namespace yorb::calls
