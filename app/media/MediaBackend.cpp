#include "media/MediaBackend.h"

#include "core/log/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace yorb::media {

namespace {

// The folder of the library or program this code was linked into: libyorb_app.so for the
// application, the test program for logic tests.
QString ownFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&loadMediaBackend), &info) || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QStringList standardCandidates() {
  const QString name = QString::fromLatin1(kMediaModuleFileName);
  QStringList candidates;
  const auto add = [&](const QString& folder) {
    if (folder.isEmpty()) return;
    const QString path = QDir(folder).filePath(name);
    if (!candidates.contains(path)) candidates << path;
  };
  if (QCoreApplication::instance()) add(QCoreApplication::applicationDirPath());
  add(ownFolder());
#ifdef YORB_MEDIA_MODULE_BUILD_PATH
  // Test programs live apart from the program's folder; the build's own module serves them.
  const QString built = QStringLiteral(YORB_MEDIA_MODULE_BUILD_PATH);
  if (!candidates.contains(built)) candidates << built;
#endif
  return candidates;
}

} // namespace

MediaBackend* loadMediaBackend(const QStringList& candidates, QString* error) {
  QStringList failures;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    // Kept loaded for the rest of the process: the backend's objects live in it.
    auto* library = new QLibrary(path);
    if (!library->load()) {
      failures << library->errorString();
      delete library;
      continue;
    }
    const auto entry = reinterpret_cast<MediaModuleEntry>(library->resolve(kMediaModuleEntry));
    MediaBackend* backend = entry ? entry() : nullptr;
    if (!backend) {
      failures << QStringLiteral("%1 has no %2").arg(path, QLatin1String(kMediaModuleEntry));
      library->unload();
      delete library;
      continue;
    }
    return backend;
  }
  if (error) {
    *error = failures.isEmpty() ? QStringLiteral("the media module %1 was not found")
                                      .arg(QLatin1String(kMediaModuleFileName))
                                : QStringLiteral("the media module cannot be loaded: ") +
                                      failures.join(QStringLiteral("; "));
  }
  return nullptr;
}

MediaBackend* mediaBackend(QString* error) {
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
