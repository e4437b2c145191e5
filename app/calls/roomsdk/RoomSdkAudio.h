#pragma once

// The sound of a call on this machine: the default input is captured into the SDK's audio source
// for the published microphone, and each subscribed remote audio track plays on the default
// output. Both use 16-bit mono at 48 kHz, which the SDK converts as it needs. The devices come
// from the media module; without it, the call goes on without sound, as without a device.

#include <QByteArray>
#include <QObject>

#include <map>
#include <memory>

class QIODevice;

namespace yorb::roomsdk {
class AudioStreamEvent;
}

namespace yorb::media {
class AudioStream;
}

namespace yorb::calls {

class RoomSdkLibrary;

inline constexpr int kRoomSdkSampleRate = 48000;
inline constexpr int kRoomSdkChannels = 1;

class RoomSdkMicrophone : public QObject {
public:
  RoomSdkMicrophone(RoomSdkLibrary* library, quint64 sourceHandle);
  ~RoomSdkMicrophone() override;

  // Without an input device nothing is captured; the track stays published and silent.
  void start();
  void stop();

private:
  void readAvailable();
  void sendFrame(QByteArray frame);

  RoomSdkLibrary* library_;
  quint64 sourceHandle_;
  std::unique_ptr<media::AudioStream> source_;
  QIODevice* device_ = nullptr;
  QByteArray pending_;
  // Frames the SDK may still read, until their capture ends; shared with the capture callbacks,
  // which may come after this object is gone.
  std::shared_ptr<std::map<quint64, QByteArray>> inFlight_ =
      std::make_shared<std::map<quint64, QByteArray>>();
};

// One remote audio stream on the default output. Owns the stream's handle.
class RoomSdkSpeaker : public QObject {
public:
  RoomSdkSpeaker(RoomSdkLibrary* library, quint64 streamHandle);
  ~RoomSdkSpeaker() override;

private:
  void onEvent(const roomsdk::AudioStreamEvent& event);

  RoomSdkLibrary* library_;
  quint64 streamHandle_;
  std::unique_ptr<media::AudioStream> sink_;
  QIODevice* device_ = nullptr;
};

} // namespace yorb::calls
