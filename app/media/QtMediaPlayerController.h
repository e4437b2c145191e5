#pragma once

// The platform's media player (Qt Multimedia's QMediaPlayer, in the media module loaded on first
// use) behind the controller face. Without the module, loading fails with the module's error.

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

  // Whether this build can decode media at all (the module and a backend are there).
  static bool backendAvailable();

private:
  struct Parts;
  std::unique_ptr<Parts> d_;
};

} // namespace yorb::chat
