#include "core/io/OwnerOnlyPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yorb::core {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// Only the mode bits: a folder or file that already is as wanted costs no write.
bool narrow(const QString& path, QFileDevice::Permissions wanted) {
  const QFileDevice::Permissions now = QFile::permissions(path);
  const QFileDevice::Permissions owner =
      now & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!(now & kOthers) && owner == wanted) return true;
  return QFile::setPermissions(path, wanted);
}

} // namespace

bool makeOwnerOnlyFolder(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  return narrow(path, kOwnerOnlyFolder);
}

bool restrictFileToOwner(const QString& path, bool create) {
  if (!QFileInfo::exists(path)) {
    if (!create) return false;
    QFile file(path);
    // NewOnly: a file that appeared meanwhile is not truncated, only narrowed below.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile) &&
        !QFileInfo::exists(path))
      return false;
  }
  return narrow(path, kOwnerOnlyFile);
}

} // namespace yorb::core
