/*
 * Runs playback, control visibility and saving for one video page. Construction starts the load,
 * and a finished load plays at once if the page is active. User actions drive the controller and
 * then restart or cancel the hide countdown, so the controls stay up while the video is paused.
 * Saving asks the media cache for a file unless a local one was given, then calls the file saver.
 * The view learns of new state through changed().
 */
#include "chat/composer/ChatVideoViewState.h"

#include "chat/composer/ChatMediaCache.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"
#include "media/MediaPlaybackText.h"

namespace yorb::chat {

ChatVideoViewState::ChatVideoViewState(ChatVideoViewInputs inputs, core::TimerSource& timers,
                                       ChatMediaCache* cache, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), timers_(timers),
      cache_(cache ? cache : &ChatMediaCache::instance()) {
  controller_ = createMediaController(
      videoSourceFor(inputs_.playbackUri, inputs_.localPath.value_or(QString())));
  connect(controller_.get(), &MediaPlayerController::changed, this, &ChatVideoViewState::changed);
  initialize();
}

ChatVideoViewState::~ChatVideoViewState() {
  // The cancelled save may resume at once, inside this destructor: it must find the view gone.
  disposing_ = true;
  cancelControlsHide();
  if (downloadToken_.isValid()) downloadToken_.cancel(QStringLiteral("dialog disposed"));
}

core::Task<void> ChatVideoViewState::initialize() {
  co_await core::bindTo(this);
  core::Task<bool> loading = controller_->initialize();
  const bool loaded = co_await loading;
  load_ = loaded ? Load::done : Load::failed;
  // The flag is read after the wait, so a page left during loading does not start playing; until
  // the controller is initialized, setActive only stores the flag.
  if (loaded && inputs_.active) {
    controller_->play();
    scheduleControlsHide();
  }
  Q_EMIT changed();
}

void ChatVideoViewState::setControlsVisible(bool visible) {
  if (controlsVisible_ == visible) return;
  controlsVisible_ = visible;
  Q_EMIT changed();
}

void ChatVideoViewState::tapVideo() {
  if (controlsVisible_)
    togglePlayPause();
  else
    showControlsBriefly();
}

void ChatVideoViewState::togglePlayPause() {
  if (!initialized()) return;
  if (controller_->isPlaying()) {
    controller_->pause();
    cancelControlsHide();
    setControlsVisible(true);
  } else {
    // At the end a play starts over, as a player's play button does.
    if (controller_->isAtEnd()) controller_->seekTo(0);
    controller_->play();
    showControlsBriefly();
  }
}

void ChatVideoViewState::showControlsBriefly() {
  setControlsVisible(true);
  scheduleControlsHide();
}

// Timers are not stopped, only outdated: each compares the generation it captured with the current
// one. With touches at 0 s and 2 s as generations 1 and 2, the timer firing at 3 s finds 2 instead
// of 1 and does nothing; the one at 5 s hides the controls.
void ChatVideoViewState::scheduleControlsHide() {
  const quint64 generation = ++hideGeneration_;
  hidePending_ = true;
  timers_.singleShot(kHideControlsMs, this, [this, generation] {
    if (generation != hideGeneration_) return;
    hidePending_ = false;
    // A paused video keeps its controls.
    if (controller_ && controller_->isPlaying()) setControlsVisible(false);
  });
}

void ChatVideoViewState::cancelControlsHide() {
  // Turns the timers already started into no-ops.
  ++hideGeneration_;
  hidePending_ = false;
}

void ChatVideoViewState::cycleSpeed() {
  speed_ = nextVideoSpeed(speed_);
  controller_->setPlaybackRate(speed_);
  if (controller_->isPlaying()) controller_->play();
  Q_EMIT changed();
  showControlsBriefly();
}

// A drag that follows this press finds scrubbing_ set, so beginScrub does not report the scrub a
// second time. Playback goes on until beginScrub pauses it.
void ChatVideoViewState::pressSeekBar() {
  if (!scrubbing_ && inputs_.onScrubChanged) inputs_.onScrubChanged(true);
  scrubbing_ = true;
}

void ChatVideoViewState::beginScrub() {
  if (!scrubbing_ && inputs_.onScrubChanged) inputs_.onScrubChanged(true);
  scrubbing_ = true;
  cancelControlsHide();
  setControlsVisible(true);
  if (controller_->isPlaying()) controller_->pause();
}

void ChatVideoViewState::endScrub() {
  if (inputs_.onScrubChanged) inputs_.onScrubChanged(false);
  scrubbing_ = false;
  if (!initialized()) return;
  // Plays even if the video was paused before the drag. Released at the end it stays stopped, and
  // the hide timer then leaves the controls up.
  if (!controller_->isAtEnd()) controller_->play();
  showControlsBriefly();
}

void ChatVideoViewState::setActive(bool active) {
  if (inputs_.active == active) return;
  inputs_.active = active;
  if (!initialized()) return;
  if (!active) {
    controller_->pause();
    cancelControlsHide();
    setControlsVisible(true);
  } else {
    controller_->play();
    showControlsBriefly();
  }
}

core::Task<void> ChatVideoViewState::downloadVideo() {
  if (downloading_) co_return;
  co_await core::bindTo(this);
  http::CancelToken token = http::CancelToken::create();
  downloading_ = true;
  // The member copy lets the destructor cancel the save; the local one goes to both the cache and
  // the saver.
  downloadToken_ = token;
  Q_EMIT changed();
  showControlsBriefly();
  // With a local file there is nothing to fetch first, so playback continues during the save.
  const bool wasPlaying = !inputs_.localPath && initialized() && controller_->isPlaying();
  if (wasPlaying) {
    controller_->pause();
    cancelControlsHide();
    setControlsVisible(true);
  }

  VideoSaveResult saved;
  std::optional<QString> cachedPath = inputs_.localPath;
  if (!cachedPath) {
    core::Task<MediaCacheResult> caching = cache_->ensureCachedMedia(inputs_.mediaUri, token);
    const MediaCacheResult cached = co_await caching;
    // The destructor's cancel can resume the coroutine here, so nothing further may emit, toast or
    // touch playback.
    if (disposing_) co_return;
    if (cached.ok()) {
      cachedPath = cached.path;
    } else if (cached.downloadError) {
      // A download failure is final: setting networkError skips the saver below. A disk-side
      // failure leaves cachedPath empty instead, and the saver still runs with the URL and the
      // cache's client.
      saved.error = cached.error;
      saved.networkError = cached.downloadError;
    } else {
      core::writeLog(QStringLiteral("ensureCachedMedia failed, fallback to direct: ") +
                     cached.error);
    }
  }
  if (!saved.networkError) {
    core::Task<VideoSaveResult> saving =
        saveVideoFile(inputs_.mediaUri, token, videoFileNameFor(inputs_.mediaUri), cachedPath,
                      &cache_->downloadClient());
    saved = co_await saving;
    if (disposing_) co_return;
  }

  // Cancellation is tested before networkError because a cancelled cache download fills
  // networkError too, and would otherwise be reported as a network failure.
  if (saved.ok()) {
    core::requestToast(i18n::tr(u"chat_video_saved_prefix") + saved.path, false);
  } else if (saved.cancelled()) {
    // Closed meanwhile: nothing to say.
  } else if (saved.networkError) {
    core::writeLog(QStringLiteral("video download failed (network): ") + saved.error);
    core::requestToast(i18n::tr(u"chat_video_download_failed_network"));
  } else if (!saved.nativeCode.isEmpty()) {
    core::writeLog(QStringLiteral("video download failed (native): ") + saved.nativeCode + u' ' +
                   saved.error);
    core::requestToast(saved.nativeCode == u"permission_denied"
                           ? i18n::tr(u"chat_video_save_permission_denied")
                           : i18n::tr(u"chat_video_save_failed"));
  } else {
    core::writeLog(QStringLiteral("video download failed: ") + saved.error);
    core::requestToast(i18n::tr(u"chat_video_download_failed"));
  }

  downloading_ = false;
  downloadToken_ = {};
  Q_EMIT changed();
  // Resumes only what this save paused, and reads the active flag again because the page may have
  // been left meanwhile.
  if (wasPlaying && inputs_.active && initialized() && !controller_->isAtEnd()) {
    controller_->play();
    scheduleControlsHide();
  }
}

} // namespace yorb::chat
