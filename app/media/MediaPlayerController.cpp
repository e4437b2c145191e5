/*
 * Chooses the player behind a controller, an installed factory's before the platform's, and hands
 * it out in a pointer whose disposer silences and pauses it before its deferred deletion.
 */
#include "media/MediaPlayerController.h"

#include "media/QtMediaPlayerController.h"

namespace yorb::chat {

namespace {

MediaControllerFactory& factoryHook() {
  static MediaControllerFactory factory;
  return factory;
}

} // namespace

void MediaControllerDisposer::operator()(MediaPlayerController* controller) const {
  if (!controller) return;
  // Both signals are cut before pause(), which may emit changed while the holder is already being
  // torn down.
  QObject::disconnect(controller, &MediaPlayerController::changed, nullptr, nullptr);
  QObject::disconnect(controller, &MediaPlayerController::frameChanged, nullptr, nullptr);
  controller->pause();
  controller->deleteLater();
}

MediaControllerPtr createMediaController(const MediaSource& source, MediaControllerUse use) {
  if (const MediaControllerFactory& make = factoryHook())
    return MediaControllerPtr(make(source, use));
  return MediaControllerPtr(new QtMediaPlayerController(source, use));
}

void setMediaControllerFactory(MediaControllerFactory factory) {
  factoryHook() = std::move(factory);
}

} // namespace yorb::chat
