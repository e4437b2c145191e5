/*
 * Registers font assets with the application's font database and maps the family the screens ask
 * for onto whatever family a file really names; a failed asset is logged and turns the result
 * false.
 */
#include "core/startup/UiFontPreload.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace yorb::core {

namespace {

bool loadUiFontAsset(const QString& assetPath) {
  auto skipped = [](const QString& error) {
    qWarning().noquote() << QStringLiteral("Chinese font preload skipped (non-fatal): ") + error;
    return false;
  };
  if (!QFile::exists(assetPath)) return skipped(QStringLiteral("asset missing: ") + assetPath);
  const int id = QFontDatabase::addApplicationFont(assetPath);
  if (id < 0) return skipped(QStringLiteral("invalid font data: ") + assetPath);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) return skipped(QStringLiteral("no font family in ") + assetPath);
  // A font file naming another family still serves the one the screens ask for.
  const QString family = QString::fromLatin1(kUiFontFamily);
  if (!families.contains(family)) QFont::insertSubstitution(family, families.first());
  return true;
}

} // namespace

bool preloadUiFont(const QStringList& assetPaths) {
  bool all = true;
  // The load stands before `&&`, so it runs even after a failure: with the regular file missing,
  // the bold one is still registered.
  for (const QString& path : assetPaths)
    all = loadUiFontAsset(path) && all;
  return all;
}

} // namespace yorb::core
