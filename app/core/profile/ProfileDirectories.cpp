#include "core/profile/ProfileDirectories.h"

#include "core/profile/AppProfile.h"

#include <QDir>
#include <QFile>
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

DirectoryResult profileDirectory(const QString& profileName) {
  DirectoryResult root = profilesRootDirectory();
  if (!root.ok()) return root;
  const QString path = root.path + QLatin1Char('/') + profileName;
  if (!QDir().mkpath(path)) {
    return {{}, QStringLiteral("Unable to create profile directory ") + path};
  }
  return {path, {}};
}

DirectoryResult currentProfileDirectory() {
  return profileDirectory(AppProfile::current().name);
}

DirectoryResult currentProfileCacheDirectory() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (base.isEmpty()) return {{}, QStringLiteral("Unable to get the cache directory")};
  const QString path = base + QStringLiteral("/profiles/") + AppProfile::current().name;
  if (!QDir().mkpath(path) ||
      !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    return {{}, QStringLiteral("Unable to create cache directory ") + path};
  }
  return {path, {}};
}

} // namespace yorb::core
