#pragma once

// The few Qt Multimedia pieces the application uses (call audio, the cameras, the media player),
// behind faces of our own. Their implementation is a module of its own (libyorb_media.so) that is
// loaded the first time one of them is needed, so that a start maps none of the sound, codec and
// camera libraries Qt Multimedia brings. The module sees these headers only: it calls nothing of
// the application, and the application reaches it through the one entry point below.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace yorb::media {

// A started audio input (read captured samples from device()) or output (write samples to it).
class AudioStream {
public:
  virtual ~AudioStream() = default;
  virtual QIODevice* device() const = 0;
  virtual void stop() = 0;
};

// 16-bit signed mono or stereo PCM.
struct AudioFormat {
  int sampleRate = 48000;
  int channels = 1;
};

// Camera frames as pictures, delivered on the thread that made the stream.
class CameraFrameStream {
public:
  struct Handlers {
    std::function<void(const QImage& frame)> frame;
    std::function<void(const QString& error)> error;
  };
  virtual ~CameraFrameStream() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

// One still of the default camera, saved to the file it was opened with once the camera is ready.
class StillCamera {
public:
  struct Handlers {
    std::function<void(const QString& path)> saved;
    std::function<void(const QString& error)> error;
  };
  virtual ~StillCamera() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
};

// The platform's media player: one source, its sound on the default output (when made for
// playback) and its pictures as frames.
class MediaPlayerEngine {
public:
  enum class Status { noMedia, loading, loaded, invalid, ended, other };
  enum class State { stopped, playing, paused };
  struct Handlers {
    std::function<void(Status status)> status;
    std::function<void(const QString& error)> error;
    // State, position, duration or buffering changed.
    std::function<void()> changed;
    std::function<void()> frame;
  };
  virtual ~MediaPlayerEngine() = default;
  virtual void setSource(const QUrl& url) = 0;
  virtual State state() const = 0;
  virtual qint64 durationMs() const = 0;
  virtual qint64 positionMs() const = 0;
  // The end of the last buffered range, if the player reports any.
  virtual std::optional<qint64> bufferedEndMs() const = 0;
  virtual QString errorString() const = 0;
  virtual double playbackRate() const = 0;
  // The last frame's size; empty before any.
  virtual QSize frameSize() const = 0;
  // The last frame as a picture (converted on each call).
  virtual QImage frameImage() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void setPosition(qint64 ms) = 0;
  virtual void setPlaybackRate(double rate) = 0;
  virtual void setVolume(float volume) = 0;
};

class MediaBackend {
public:
  virtual ~MediaBackend() = default;
  // Whether the system lists a video input.
  virtual bool hasCamera() const = 0;
  // The default input or output in `format`; null with `error` set when there is none, it cannot
  // take the format, or it does not start.
  virtual std::unique_ptr<AudioStream> startAudioInput(AudioFormat format, QString* error) = 0;
  virtual std::unique_ptr<AudioStream> startAudioOutput(AudioFormat format, QString* error) = 0;
  // The back-facing camera where the system tells, else the default one; null without a camera.
  virtual std::unique_ptr<CameraFrameStream>
  openFrameCamera(CameraFrameStream::Handlers handlers) = 0;
  virtual std::unique_ptr<StillCamera> openStillCamera(const QString& path,
                                                       StillCamera::Handlers handlers) = 0;
  // `withAudio` false makes a silent player that takes no sound device.
  virtual std::unique_ptr<MediaPlayerEngine> createPlayer(bool withAudio,
                                                          MediaPlayerEngine::Handlers handlers) = 0;
  // Whether a media backend is there to decode with.
  virtual bool playerAvailable() const = 0;
};

// The module's entry point, a C name so that it is found by name; the number changes with the
// faces above, so a module of another build is refused instead of misread.
inline constexpr const char* kMediaModuleEntry = "yorb_media_backend_v1";
using MediaModuleEntry = MediaBackend* (*)();
inline constexpr const char* kMediaModuleFileName = "libyorb_media.so";

// The loaded module's backend, loaded on the first call; null when it cannot be loaded or lacks
// its entry point, with `error` saying why (every later call gives the same answer).
MediaBackend* mediaBackend(QString* error = nullptr);

// Loads the backend from the first of `candidates` (module files) that loads; null with `error`
// set when none does or the loaded one lacks the entry point.
MediaBackend* loadMediaBackend(const QStringList& candidates, QString* error);

} // namespace yorb::media
