#pragma once

// The media module's player: QMediaPlayer with an audio output and a video sink.

#include "media/MediaBackend.h"

#include <QObject>
#include <QVideoFrame>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace yorb::media {

class QtMediaPlayerEngine final : public MediaPlayerEngine {
public:
  QtMediaPlayerEngine(bool withAudio, Handlers handlers);
  ~QtMediaPlayerEngine() override;

  void setSource(const QUrl& url) override;
  State state() const override;
  qint64 durationMs() const override;
  qint64 positionMs() const override;
  std::optional<qint64> bufferedEndMs() const override;
  QString errorString() const override;
  double playbackRate() const override;
  QSize frameSize() const override;
  QImage frameImage() const override;
  void play() override;
  void pause() override;
  void setPosition(qint64 ms) override;
  void setPlaybackRate(double rate) override;
  void setVolume(float volume) override;

private:
  Handlers handlers_;
  // Owns the player, its output and its sink; the handlers' connections end with it.
  QObject owner_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* audio_ = nullptr;
  QVideoSink* sink_ = nullptr;
  QVideoFrame frame_;
};

} // namespace yorb::media
