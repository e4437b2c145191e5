#include "core/io/UniqueFilePath.h"

#include <QDir>
#include <QFileInfo>

namespace yorb::core {

namespace {

// A dangling link is taken too: exists() says false for it, and a write there would follow it.
bool taken(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

} // namespace

QString uniqueFilePath(const QString& directory, const QString& fileName) {
  const QDir dir(directory);
  const QString first = dir.filePath(fileName);
  if (!taken(first)) return first;
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString base = dot > 0 ? fileName.left(dot) : fileName;
  const QString extension = dot > 0 ? fileName.mid(dot) : QString();
  for (qint64 n = 1;; ++n) {
    const QString candidate = dir.filePath(base + u'(' + QString::number(n) + u')' + extension);
    if (!taken(candidate)) return candidate;
  }
}

} // namespace yorb::core
