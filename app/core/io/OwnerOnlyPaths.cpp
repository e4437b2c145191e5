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
  const QString folder = QDir::cleanPath(QDir(path).absolutePath());
  // The parents it has to make are made the owner's alone as well; existing ones are not ours to
  // change.
  QStringList missing;
  for (QString at = folder; !QFileInfo::exists(at);) {
    missing.prepend(at);
    const QString up = QFileInfo(at).path();
    if (up == at) break;
    at = up;
  }
  for (const QString& part : missing) {
    if (!QDir().mkdir(part, kOwnerOnlyFolder) && !QFileInfo(part).isDir()) return false;
  }
  if (!QFileInfo(folder).isDir()) return false;
  return narrow(folder, kOwnerOnlyFolder);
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
