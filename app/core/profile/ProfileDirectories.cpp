/*
 * Works out the folders for a profile's data and cache and creates those that are about to be
 * used. The data paths build on each other: the support folder, "profiles" in it, then the profile
 * name. An error at one step is passed on, so callers check ok() before using path.
 */
#include "core/profile/ProfileDirectories.h"

#include "core/io/OwnerOnlyPaths.h"
#include "core/profile/AppProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace yorb::core {

DirectoryResult applicationSupportDirectory() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (path.isEmpty()) return {{}, QString::fromLatin1(kNoApplicationSupportDirectory)};
  return {path, {}};
}

DirectoryResult profilesRootDirectory() {
  DirectoryResult base = applicationSupportDirectory();
  if (!base.ok()) return base;
  return {base.path + QStringLiteral("/profiles"), {}};
}

// The name goes into the path as given, so it must already have the form that isValidProfileName
// returns.
DirectoryResult profileDirectory(const QString& profileName) {
  const DirectoryResult base = applicationSupportDirectory();
  if (!base.ok()) return base;
  DirectoryResult root = profilesRootDirectory();
  if (!root.ok()) return root;
  const QString path = root.path + QLatin1Char('/') + profileName;
  // Every folder on the way holds the user's data: each is the user's alone.
  if (!makeOwnerOnlyFolder(base.path) || !makeOwnerOnlyFolder(root.path) ||
      !makeOwnerOnlyFolder(path)) {
    return {{}, QStringLiteral("Unable to create profile directory ") + path};
  }
  // The organisation's folder above it is the application's too, and an earlier version left
  // it open to others.
  const QFileInfo organisation(QFileInfo(base.path).path());
  const QString organisationName = QCoreApplication::organizationName();
  // Without an organisation name the parent may be a folder shared with other applications, whose
  // permissions must stay as they are. The result is ignored, so a failure here does not stop the
  // profile.
  if (!organisationName.isEmpty() && organisation.fileName() == organisationName)
    makeOwnerOnlyFolder(organisation.filePath());
  return {path, {}};
}

DirectoryResult currentProfileDirectory() {
  return profileDirectory(AppProfile::current().name);
}

DirectoryResult currentProfileCacheDirectory() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // Without this check an empty base would give "/profiles/default", a path at the root of the
  // file system.
  if (base.isEmpty()) return {{}, QStringLiteral("Unable to get the cache directory")};
  const QString path = base + QStringLiteral("/profiles/") + AppProfile::current().name;
  if (!makeOwnerOnlyFolder(path)) {
    return {{}, QStringLiteral("Unable to create cache directory ") + path};
  }
  return {path, {}};
}

} // namespace yorb::core
