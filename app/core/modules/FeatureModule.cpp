/*
 * Finds a module's file on disk and resolves its entry point. featureModuleCandidates builds the
 * ordered list of paths, and loadFeatureModuleEntry walks it until one file yields the symbol,
 * collecting the reason for each failure on the way.
 */
#include "core/modules/FeatureModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace yorb::core {

namespace {

// The folder of the library or program this code was linked into: libyorb_app.so for the
// application's debug builds, the program itself in release builds, the test program for tests.
QString ownFolder() {
  // dladdr maps an address to the loaded object that contains it, so a function of this very file
  // leads to the right folder.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&featureModuleCandidates), &info) || !info.dli_fname)
    return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QStringList featureModuleCandidates(const QString& fileName, const QString& buildPath) {
  QStringList candidates;
  const auto add = [&](const QString& path) {
    // The program's folder and the linked library's folder are often the same; the check keeps a
    // path from being tried twice.
    if (!path.isEmpty() && !candidates.contains(path)) candidates << path;
  };
  if (QCoreApplication::instance())
    add(QDir(QCoreApplication::applicationDirPath()).filePath(fileName));
  if (const QString folder = ownFolder(); !folder.isEmpty()) add(QDir(folder).filePath(fileName));
  add(buildPath);
  return candidates;
}

void* loadFeatureModuleEntry(const QStringList& candidates, const char* entry, const QString& what,
                             QString* error) {
  QStringList failures;
  bool found = false;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    found = true;
    auto* library = new QLibrary(path);
    if (!library->load()) {
      failures << library->errorString();
      delete library;
      continue;
    }
    // On success the QLibrary object is deliberately left allocated and loaded, since the returned
    // pointer lies inside the module.
    if (void* symbol = reinterpret_cast<void*>(library->resolve(entry))) return symbol;
    failures << QStringLiteral("%1 has no %2").arg(path, QLatin1String(entry));
    // Deleting a QLibrary does not unload it, so the unload has to be explicit.
    library->unload();
    delete library;
  }
  if (error) {
    const QString file =
        candidates.isEmpty() ? QString() : QFileInfo(candidates.first()).fileName();
    *error = !found ? QStringLiteral("%1 %2 was not found").arg(what, file)
                    : QStringLiteral("%1 cannot be loaded: %2")
                          .arg(what, failures.join(QStringLiteral("; ")));
  }
  return nullptr;
}

} // namespace yorb::core
