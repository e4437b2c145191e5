#pragma once

// The platform's media player (Qt Multimedia: QMediaPlayer with an audio output and a video
// sink) behind the controller face. Its Qt Multimedia headers stay in its source file.

#include "media/MediaPlayerController.h"

#include <memory>

namespace yorb::chat {

class QtMediaPlayerController final : public MediaPlayerController {
  Q_OBJECT
public:
  QtMediaPlayerController(MediaSource source, MediaControllerUse use, QObject* parent = nullptr);
  ~QtMediaPlayerController() override;

  core::Task<bool> initialize() override;
  bool isInitialized() const override;
  bool isPlaying() const override;
  qint64 durationMs() const override;
  qint64 positionMs() const override;
  std::optional<qint64> bufferedEndMs() const override;
  QString errorDescription() const override;
  QSize videoSize() const override;
  QImage currentFrame() const override;
  double playbackRate() const override;

  void play() override;
  void pause() override;
  void seekTo(qint64 ms) override;
  void setPlaybackRate(double rate) override;
  void setVolume(double volume) override;

  // Whether this build can decode media at all (a backend is there).
  static bool backendAvailable();

private:
  struct Parts;
  std::unique_ptr<Parts> d_;
};

} // namespace yorb::chat
