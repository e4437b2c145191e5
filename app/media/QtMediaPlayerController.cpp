#include "media/QtMediaPlayerController.h"

#include "core/async/Awaiters.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMediaTimeRange>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace yorb::chat {

struct QtMediaPlayerController::Parts {
  MediaSource source;
  QMediaPlayer* player = nullptr;
  QAudioOutput* audio = nullptr;
  QVideoSink* sink = nullptr;
  QVideoFrame frame;
  mutable QImage image; // `frame` as a picture, made when first asked for
  mutable bool imageStale = false;
  bool started = false;
  bool loaded = false;
  bool atEnd = false; // played to the end, not moved since
  QString error;
  double volume = 1.0;
};

QtMediaPlayerController::QtMediaPlayerController(MediaSource source, MediaControllerUse use,
                                                 QObject* parent)
    : MediaPlayerController(parent), d_(std::make_unique<Parts>()) {
  d_->source = std::move(source);
  d_->player = new QMediaPlayer(this);
  // A poster is silent: it takes no sound device at all (a machine may have none).
  if (use == MediaControllerUse::playback) {
    d_->audio = new QAudioOutput(this);
    d_->player->setAudioOutput(d_->audio);
  }
  d_->sink = new QVideoSink(this);
  d_->player->setVideoSink(d_->sink);
  connect(d_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    d_->frame = frame;
    d_->imageStale = true;
    Q_EMIT frameChanged();
  });
  connect(d_->player, &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia && d_->error.isEmpty())
              d_->error = d_->player->errorString().isEmpty()
                              ? QStringLiteral("the media cannot be played")
                              : d_->player->errorString();
            else if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia &&
                     status != QMediaPlayer::InvalidMedia)
              d_->loaded = true;
            if (status == QMediaPlayer::EndOfMedia) d_->atEnd = true;
            Q_EMIT changed();
          });
  connect(d_->player, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error, const QString& text) {
            d_->error = text.isEmpty() ? QStringLiteral("the media player failed") : text;
            Q_EMIT changed();
          });
  connect(d_->player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayerController::changed);
  connect(d_->player, &QMediaPlayer::positionChanged, this, &MediaPlayerController::changed);
  connect(d_->player, &QMediaPlayer::durationChanged, this, &MediaPlayerController::changed);
  connect(d_->player, &QMediaPlayer::bufferProgressChanged, this, &MediaPlayerController::changed);
}

QtMediaPlayerController::~QtMediaPlayerController() {
  // The player's pipeline must stop before its sink and output go.
  d_->player->stop();
  d_->player->setVideoSink(nullptr);
}

core::Task<bool> QtMediaPlayerController::initialize() {
  co_await core::bindTo(this);
  if (!d_->started) {
    d_->started = true;
    d_->player->setSource(d_->source.url);
  }
  while (!d_->loaded && d_->error.isEmpty()) {
    co_await core::awaitSignal(this, &MediaPlayerController::changed);
  }
  co_return isInitialized();
}

bool QtMediaPlayerController::isInitialized() const {
  return d_->loaded && d_->error.isEmpty();
}

bool QtMediaPlayerController::isPlaying() const {
  return d_->player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtMediaPlayerController::durationMs() const {
  return std::max<qint64>(0, d_->player->duration());
}

qint64 QtMediaPlayerController::positionMs() const {
  // At the end the player stops and may report 0; the end is where it stands then.
  if (d_->atEnd) return durationMs();
  return std::max<qint64>(0, d_->player->position());
}

std::optional<qint64> QtMediaPlayerController::bufferedEndMs() const {
  const QList<QMediaTimeRange::Interval> ranges = d_->player->bufferedTimeRange().intervals();
  if (!ranges.isEmpty()) return ranges.last().end();
  // A local file is there in full.
  if (d_->source.isLocalFile && d_->loaded) return durationMs();
  return std::nullopt;
}

QString QtMediaPlayerController::errorDescription() const {
  return d_->error;
}

QSize QtMediaPlayerController::videoSize() const {
  return d_->frame.isValid() ? d_->frame.size() : QSize();
}

QImage QtMediaPlayerController::currentFrame() const {
  if (d_->imageStale) {
    d_->image = d_->frame.toImage();
    d_->imageStale = false;
  }
  return d_->image;
}

double QtMediaPlayerController::playbackRate() const {
  return d_->player->playbackRate();
}

void QtMediaPlayerController::play() {
  if (!isInitialized()) return;
  d_->atEnd = false;
  d_->player->play();
}

void QtMediaPlayerController::pause() {
  if (isInitialized()) d_->player->pause();
}

void QtMediaPlayerController::seekTo(qint64 ms) {
  if (!isInitialized()) return;
  // A stopped player at its end would start over on the next play; paused, it keeps the place.
  if (d_->player->playbackState() == QMediaPlayer::StoppedState) d_->player->pause();
  d_->atEnd = false;
  d_->player->setPosition(std::max<qint64>(0, ms));
  Q_EMIT changed();
}

void QtMediaPlayerController::setPlaybackRate(double rate) {
  d_->player->setPlaybackRate(rate);
}

void QtMediaPlayerController::setVolume(double volume) {
  d_->volume = std::clamp(volume, 0.0, 1.0);
  if (d_->audio) d_->audio->setVolume(float(d_->volume));
}

bool QtMediaPlayerController::backendAvailable() {
  QMediaPlayer probe;
  return probe.isAvailable();
}

} // namespace yorb::chat
