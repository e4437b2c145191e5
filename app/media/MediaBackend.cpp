/*
 * Loads the media module and hands out the backend its entry point returns. mediaBackend does this
 * once and keeps the outcome, failure included; loadMediaBackend makes an attempt on each call.
 */
#include "media/MediaBackend.h"

#include "core/log/Log.h"
#include "core/modules/FeatureModule.h"

namespace yorb::media {

namespace {

QStringList standardCandidates() {
#ifdef YORB_MEDIA_MODULE_BUILD_PATH
  const QString built = QStringLiteral(YORB_MEDIA_MODULE_BUILD_PATH);
#else
  const QString built;
#endif
  return core::featureModuleCandidates(QString::fromLatin1(kMediaModuleFileName), built);
}

} // namespace

MediaBackend* loadMediaBackend(const QStringList& candidates, QString* error) {
  const auto entry = reinterpret_cast<MediaModuleEntry>(core::loadFeatureModuleEntry(
      candidates, kMediaModuleEntry, QStringLiteral("the media module"), error));
  MediaBackend* backend = entry ? entry() : nullptr;
  // Covers an entry point that was found but returned null; a failed load is left to the loader's
  // own message.
  if (entry && !backend && error) *error = QStringLiteral("the media module gave no backend");
  return backend;
}

MediaBackend* mediaBackend(QString* error) {
  // Declared before the backend, whose initialiser writes the message into it; later calls copy it
  // from here.
  static QString failure;
  static MediaBackend* const backend = [] {
    MediaBackend* loaded = loadMediaBackend(standardCandidates(), &failure);
    if (!loaded) core::writeLog(QStringLiteral("[Media] ") + failure);
    return loaded;
  }();
  if (!backend && error) *error = failure;
  return backend;
}

} // namespace yorb::media
