#pragma once

// A room of the room SDK's library behind the call's Room interface. Everything runs on the UI
// thread; the library hands the room its events there.

#include "calls/RoomClient.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace yorb::roomsdk {
class RoomEvent;
class TrackSubscribed;
} // namespace yorb::roomsdk

namespace yorb::calls {

class RoomSdkLibrary;
class RoomSdkMicrophone;
class RoomSdkSpeaker;

class RoomSdkRoom : public Room {
public:
  // Without a library every waiting operation fails with `unavailable`.
  RoomSdkRoom(RoomSdkLibrary* library, QString unavailable);
  ~RoomSdkRoom() override;

  core::Task<core::Outcome<void>> connect(QString url, QString token,
                                          RoomConnectOptions options) override;
  core::Task<core::Outcome<void>> disconnect() override;
  bool hasLocalParticipant() const override;
  core::Task<core::Outcome<void>> setMicrophoneEnabled(bool enabled) override;
  core::Outcome<QList<RoomAudioPublication>> audioTrackPublications() const override;
  QStringList remoteParticipantIdentities() const override;
  std::function<void()> subscribe(std::function<void(const RoomEvent&)> handler) override;

  // How long the room waits for the SDK to end a connection attempt; the SDK's own limit is 10 s.
  static constexpr int kConnectLimitMs = 20000;
  static constexpr int kRequestLimitMs = 10000;

private:
  void onRoomEvent(const roomsdk::RoomEvent& event);
  void emitEvent(const RoomEvent& event);
  void subscribeTrack(const roomsdk::TrackSubscribed& subscribed);
  core::Task<core::Outcome<void>> publishMicrophone();
  core::Outcome<void> muteTrack(bool mute);
  // Frees what the SDK holds for this room, once it is disconnected.
  void release();

  RoomSdkLibrary* library_;
  QString unavailable_;
  quint64 roomHandle_ = 0;
  quint64 localHandle_ = 0;
  bool connecting_ = false;
  bool closed_ = false; // disconnected by this client; a late connection is dropped at once
  std::map<QString, quint64> remote_;                           // identity → participant handle
  std::map<QString, quint64> tracks_;                           // remote track id → track handle
  std::map<QString, std::unique_ptr<RoomSdkSpeaker>> speakers_; // by remote track id
  quint64 trackHandle_ = 0;
  std::unique_ptr<RoomSdkMicrophone> microphone_;
  std::optional<RoomAudioPublication> publication_;
  quint64 publicationHandle_ = 0;
  std::map<int, std::function<void(const RoomEvent&)>> handlers_;
  int nextHandler_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace yorb::calls
