/*
 * Plays media through a QMediaPlayer and reports back through the caller's handlers. Commands and
 * getters go straight to the player, while its signals return by two routes: status, error and
 * frame have a handler each, and changes of state, position, duration and buffering share one
 * plain notification after which the receiver reads the getters. The newest valid frame is stored
 * before the frame handler runs, so frameSize() and frameImage() already describe it inside that
 * call. The player, sink and optional audio output are children of one owner object, which is also
 * the receiver of the connections.
 */
#include "media/module/QtMediaPlayerEngine.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMediaTimeRange>
#include <QVideoSink>

namespace yorb::media {

namespace {

MediaPlayerEngine::Status statusOf(QMediaPlayer::MediaStatus status) {
  switch (status) {
  case QMediaPlayer::NoMedia:
    return MediaPlayerEngine::Status::noMedia;
  case QMediaPlayer::LoadingMedia:
    return MediaPlayerEngine::Status::loading;
  case QMediaPlayer::LoadedMedia:
    return MediaPlayerEngine::Status::loaded;
  case QMediaPlayer::InvalidMedia:
    return MediaPlayerEngine::Status::invalid;
  case QMediaPlayer::EndOfMedia:
    return MediaPlayerEngine::Status::ended;
  // The buffering, buffered and stalled states land here, so `other` does not mean an error.
  default:
    return MediaPlayerEngine::Status::other;
  }
}

} // namespace

QtMediaPlayerEngine::QtMediaPlayerEngine(bool withAudio, Handlers handlers)
    : handlers_(std::move(handlers)) {
  player_ = new QMediaPlayer(&owner_);
  // Without an audio output the player runs silently, and setVolume() has nothing to act on.
  if (withAudio) {
    audio_ = new QAudioOutput(&owner_);
    player_->setAudioOutput(audio_);
  }
  sink_ = new QVideoSink(&owner_);
  player_->setVideoSink(sink_);
  // Carries no value on purpose: the four signals connected to it below have different arguments,
  // which Qt drops for a callable that takes none.
  const auto notify = [this] {
    if (handlers_.changed) handlers_.changed();
  };
  QObject::connect(sink_, &QVideoSink::videoFrameChanged, &owner_,
                   [this](const QVideoFrame& frame) {
                     // An invalid frame carries no picture. Skipping it leaves the last good one
                     // in `frame_`, so the display does not go blank.
                     if (!frame.isValid()) return;
                     frame_ = frame;
                     if (handlers_.frame) handlers_.frame();
                   });
  QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, &owner_,
                   [this](QMediaPlayer::MediaStatus status) {
                     if (handlers_.status) handlers_.status(statusOf(status));
                   });
  QObject::connect(player_, &QMediaPlayer::errorOccurred, &owner_,
                   [this](QMediaPlayer::Error, const QString& text) {
                     if (handlers_.error) handlers_.error(text);
                   });
  QObject::connect(player_, &QMediaPlayer::playbackStateChanged, &owner_, notify);
  QObject::connect(player_, &QMediaPlayer::positionChanged, &owner_, notify);
  QObject::connect(player_, &QMediaPlayer::durationChanged, &owner_, notify);
  QObject::connect(player_, &QMediaPlayer::bufferProgressChanged, &owner_, notify);
}

QtMediaPlayerEngine::~QtMediaPlayerEngine() {
  // The player's pipeline must stop before its sink and output go; nothing reports after that.
  QObject::disconnect(player_, nullptr, &owner_, nullptr);
  // The sink is a sender of its own, so disconnecting the player alone would still let a late
  // frame reach the handler.
  QObject::disconnect(sink_, nullptr, &owner_, nullptr);
  player_->stop();
  player_->setVideoSink(nullptr);
  // Deleting the player here also takes it off the owner's child list, so it is not deleted twice.
  // The sink and the audio output follow with `owner_`, when no player uses them.
  delete player_;
}

void QtMediaPlayerEngine::setSource(const QUrl& url) {
  player_->setSource(url);
}

MediaPlayerEngine::State QtMediaPlayerEngine::state() const {
  switch (player_->playbackState()) {
  case QMediaPlayer::PlayingState:
    return State::playing;
  case QMediaPlayer::PausedState:
    return State::paused;
  default:
    return State::stopped;
  }
}

qint64 QtMediaPlayerEngine::durationMs() const {
  return player_->duration();
}

qint64 QtMediaPlayerEngine::positionMs() const {
  return player_->position();
}

// The end of the last buffered stretch, not of the one being played: with 0 to 4000 and 9000 to
// 12000 buffered it gives 12000, although a gap lies between. No value means that nothing is
// buffered.
std::optional<qint64> QtMediaPlayerEngine::bufferedEndMs() const {
  const QList<QMediaTimeRange::Interval> ranges = player_->bufferedTimeRange().intervals();
  if (ranges.isEmpty()) return std::nullopt;
  return ranges.last().end();
}

QString QtMediaPlayerEngine::errorString() const {
  return player_->errorString();
}

double QtMediaPlayerEngine::playbackRate() const {
  return player_->playbackRate();
}

QSize QtMediaPlayerEngine::frameSize() const {
  // Before the first valid frame this is the invalid QSize (-1 x -1), not 0 x 0.
  return frame_.isValid() ? frame_.size() : QSize();
}

QImage QtMediaPlayerEngine::frameImage() const {
  // Converts the stored frame anew on each call, so a caller that needs the picture repeatedly
  // should keep the result.
  return frame_.toImage();
}

void QtMediaPlayerEngine::play() {
  player_->play();
}

void QtMediaPlayerEngine::pause() {
  player_->pause();
}

void QtMediaPlayerEngine::setPosition(qint64 ms) {
  player_->setPosition(ms);
}

void QtMediaPlayerEngine::setPlaybackRate(double rate) {
  player_->setPlaybackRate(rate);
}

void QtMediaPlayerEngine::setVolume(float volume) {
  if (audio_) audio_->setVolume(volume);
}

} // namespace yorb::media
