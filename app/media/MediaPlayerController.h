#pragma once

// The one small face of a media player that the chat's video and audio views drive: load, then
// play, pause, seek, speed and volume, and read where playback stands. The views' logic is
// written against it, so it runs the same on the platform player and on a test's fake.

#include "core/async/Task.h"
#include "media/MediaUrls.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::chat {

class MediaPlayerController : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~MediaPlayerController() override = default;

  // Loads the media: true once it is loaded, false on an error (errorDescription() says which).
  // Later calls give the same answer; the task ends without resuming anyone when the controller
  // goes away first.
  virtual core::Task<bool> initialize() = 0;
  virtual bool isInitialized() const = 0;
  virtual bool isPlaying() const = 0;
  virtual qint64 durationMs() const = 0;
  virtual qint64 positionMs() const = 0;
  // The end of the last buffered range; none when nothing is known to be buffered.
  virtual std::optional<qint64> bufferedEndMs() const = 0;
  // Empty while nothing went wrong.
  virtual QString errorDescription() const = 0;
  // The picture's size in pixels; empty before the first frame or for audio.
  virtual QSize videoSize() const = 0;
  // The frame on screen now (after a seek while paused, the frame there); null before any.
  virtual QImage currentFrame() const = 0;
  virtual double playbackRate() const = 0;

  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seekTo(qint64 ms) = 0;
  virtual void setPlaybackRate(double rate) = 0;
  // 0 (muted) .. 1.
  virtual void setVolume(double volume) = 0;

  // Whether the position has reached a positive duration.
  bool isAtEnd() const { return durationMs() > 0 && positionMs() >= durationMs(); }

Q_SIGNALS:
  // Any of the values above changed (state, position, duration, buffering, error).
  void changed();
  // A new frame is there to paint.
  void frameChanged();
};

// What a controller is made for: playback with sound, or a silent first-frame poster.
enum class MediaControllerUse { playback, poster };

// Disposes a controller when its holder lets it go: it stops reaching its holder at once and is
// deleted once the event loop turns (it may be inside one of its own signals).
struct MediaControllerDisposer {
  void operator()(MediaPlayerController* controller) const;
};
using MediaControllerPtr = std::unique_ptr<MediaPlayerController, MediaControllerDisposer>;

// A controller for the media of `source` (a file player for a local file, a network player
// otherwise): the platform player, unless a test installed its own factory.
MediaControllerPtr createMediaController(const MediaSource& source,
                                         MediaControllerUse use = MediaControllerUse::playback);
using MediaControllerFactory =
    std::function<MediaPlayerController*(const MediaSource& source, MediaControllerUse use)>;
// None: the platform player again.
void setMediaControllerFactory(MediaControllerFactory factory);

} // namespace yorb::chat
