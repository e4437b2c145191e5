/*
 * Loads an audio clip on demand and drives one media controller afterwards. togglePlayback runs
 * the load: cache lookup, address rewrite when there is no copy, then initialization of a local
 * controller that reaches controller_ only once it has loaded. The text and slider getters keep no
 * values of their own; they read that controller and the failed flag, and changed() tells
 * listeners to read them again.
 */
#include "chat/composer/AudioMessagePlayerState.h"

#include "chat/composer/ChatMediaCache.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "media/MediaPlaybackText.h"

#include <algorithm>

namespace yorb::chat {

// The cache is held as a plain pointer and not owned, so one passed in has to outlive this object.
AudioMessagePlayerState::AudioMessagePlayerState(QUrl url, QString title, ChatMediaCache* cache,
                                                 QObject* parent)
    : QObject(parent), url_(std::move(url)), title_(std::move(title)),
      cache_(cache ? cache : &ChatMediaCache::instance()) {}

AudioMessagePlayerState::~AudioMessagePlayerState() = default;

QString AudioMessagePlayerState::text() const {
  if (failed_) return i18n::tr(u"chat_audio_load_failed");
  if (initialized())
    return audioTimeText(controller_->positionMs()) + QStringLiteral(" / ") +
           audioTimeText(controller_->durationMs());
  const QString title = title_.trimmed();
  return title.isEmpty() ? i18n::tr(u"chat_audio_default_title") : title;
}

// Never 0, so the slider range is not empty and the clamps that use it as upper bound stay valid.
qint64 AudioMessagePlayerState::sliderMaximum() const {
  const qint64 duration = initialized() ? controller_->durationMs() : 0;
  return duration > 0 ? duration : 1;
}

qint64 AudioMessagePlayerState::sliderValue() const {
  if (!initialized()) return 0;
  // With a duration of 60000 a position of 60020 reads as 60000; with no known duration the value
  // stays within 0 and 1.
  return std::clamp<qint64>(controller_->positionMs(), 0, sliderMaximum());
}

bool AudioMessagePlayerState::sliderEnabled() const {
  return initialized() && controller_->durationMs() > 0;
}

void AudioMessagePlayerState::seekTo(qint64 ms) {
  if (sliderEnabled()) controller_->seekTo(std::clamp<qint64>(ms, 0, sliderMaximum()));
}

void AudioMessagePlayerState::onControllerChanged() {
  if (controller_ && !controller_->errorDescription().isEmpty() && !failed_) failed_ = true;
  Q_EMIT changed();
}

core::Task<void> AudioMessagePlayerState::togglePlayback() {
  co_await core::bindTo(this);
  if (initialized()) {
    if (controller_->isPlaying()) {
      controller_->pause();
    } else {
      if (controller_->isAtEnd()) controller_->seekTo(0);
      controller_->play();
    }
    co_return;
  }
  if (loading_) co_return;
  // Set before the awaits below, so a press made during the load returns at the check above.
  loading_ = true;
  failed_ = false;
  controller_.reset();
  Q_EMIT changed();

  const core::Outcome<std::optional<QString>> cached = cache_->cachedMediaPath(url_);
  // A failed lookup counts as not cached, and playback falls back to the network.
  const std::optional<QString> cachedPath = cached.ok() ? cached.value() : std::nullopt;
  QUrl source = url_;
  if (!cachedPath) {
    core::Task<core::Outcome<QUrl>> rewriting = rewriteTailnetMediaUrl(url_);
    const core::Outcome<QUrl> rewritten = co_await rewriting;
    if (!rewritten.ok()) {
      // Without an address there is nothing to play: failed, and the next press tries again.
      core::writeLog(QStringLiteral("rewriteTailnetMediaUrl failed: ") + rewritten.error().message);
      loading_ = false;
      failed_ = true;
      Q_EMIT changed();
      co_return;
    }
    source = rewritten.value();
  }

  MediaControllerPtr controller =
      createMediaController(videoSourceFor(source, cachedPath.value_or(QString())));
  core::Task<bool> loadingTask = controller->initialize();
  const bool loaded = co_await loadingTask;
  if (!loaded) {
    loading_ = false;
    failed_ = true;
    Q_EMIT changed();
    co_return;
  }
  connect(controller.get(), &MediaPlayerController::changed, this,
          &AudioMessagePlayerState::onControllerChanged);
  // Fetched under the original address, the same one the lookup above uses, not the rewritten one.
  if (!cachedPath) cache_->prefetch(url_);
  controller_ = std::move(controller);
  loading_ = false;
  controller_->play();
  Q_EMIT changed();
}

} // namespace yorb::chat
