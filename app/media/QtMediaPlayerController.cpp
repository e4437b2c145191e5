#include "media/QtMediaPlayerController.h"

#include "core/async/Awaiters.h"
#include "media/MediaBackend.h"

#include <algorithm>

namespace yorb::chat {

using media::MediaPlayerEngine;

struct QtMediaPlayerController::Parts {
  MediaSource source;
  std::unique_ptr<MediaPlayerEngine> player; // none when the media module cannot be loaded
  mutable QImage image; // the last frame as a picture, made when first asked for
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
  QString failure;
  media::MediaBackend* backend = media::mediaBackend(&failure);
  if (!backend) {
    // Reported as the media's error, as a source that cannot be played is.
    d_->error = failure;
    return;
  }
  MediaPlayerEngine::Handlers handlers;
  handlers.frame = [this] {
    d_->imageStale = true;
    Q_EMIT frameChanged();
  };
  handlers.status = [this](MediaPlayerEngine::Status status) {
    using Status = MediaPlayerEngine::Status;
    if (status == Status::invalid && d_->error.isEmpty())
      d_->error = d_->player->errorString().isEmpty() ? QStringLiteral("the media cannot be played")
                                                      : d_->player->errorString();
    else if (status != Status::noMedia && status != Status::loading && status != Status::invalid)
      d_->loaded = true;
    if (status == Status::ended) d_->atEnd = true;
    Q_EMIT changed();
  };
  handlers.error = [this](const QString& text) {
    d_->error = text.isEmpty() ? QStringLiteral("the media player failed") : text;
    Q_EMIT changed();
  };
  handlers.changed = [this] { Q_EMIT changed(); };
  // A poster is silent: it takes no sound device at all (a machine may have none).
  d_->player = backend->createPlayer(use == MediaControllerUse::playback, std::move(handlers));
}

QtMediaPlayerController::~QtMediaPlayerController() = default;

core::Task<bool> QtMediaPlayerController::initialize() {
  co_await core::bindTo(this);
  if (!d_->started && d_->player) {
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
  return d_->player && d_->player->state() == MediaPlayerEngine::State::playing;
}

qint64 QtMediaPlayerController::durationMs() const {
  return d_->player ? std::max<qint64>(0, d_->player->durationMs()) : 0;
}

qint64 QtMediaPlayerController::positionMs() const {
  // At the end the player stops and may report 0; the end is where it stands then.
  if (d_->atEnd) return durationMs();
  return d_->player ? std::max<qint64>(0, d_->player->positionMs()) : 0;
}

std::optional<qint64> QtMediaPlayerController::bufferedEndMs() const {
  if (!d_->player) return std::nullopt;
  if (const std::optional<qint64> end = d_->player->bufferedEndMs()) return end;
  // A local file is there in full.
  if (d_->source.isLocalFile && d_->loaded) return durationMs();
  return std::nullopt;
}

QString QtMediaPlayerController::errorDescription() const {
  return d_->error;
}

QSize QtMediaPlayerController::videoSize() const {
  return d_->player ? d_->player->frameSize() : QSize();
}

QImage QtMediaPlayerController::currentFrame() const {
  if (d_->imageStale) {
    d_->image = d_->player->frameImage();
    d_->imageStale = false;
  }
  return d_->image;
}

double QtMediaPlayerController::playbackRate() const {
  return d_->player ? d_->player->playbackRate() : 1.0;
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
  if (d_->player->state() == MediaPlayerEngine::State::stopped) d_->player->pause();
  d_->atEnd = false;
  d_->player->setPosition(std::max<qint64>(0, ms));
  Q_EMIT changed();
}

void QtMediaPlayerController::setPlaybackRate(double rate) {
  if (d_->player) d_->player->setPlaybackRate(rate);
}

void QtMediaPlayerController::setVolume(double volume) {
  d_->volume = std::clamp(volume, 0.0, 1.0);
  if (d_->player) d_->player->setVolume(float(d_->volume));
}

bool QtMediaPlayerController::backendAvailable() {
  media::MediaBackend* backend = media::mediaBackend();
  return backend && backend->playerAvailable();
}

} // namespace yorb::chat
