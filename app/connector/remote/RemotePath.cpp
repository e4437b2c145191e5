/*
 * Splits host paths as plain text, without touching a file system, after bringing both separator
 * styles to "/".
 */
#include "connector/remote/RemotePath.h"

namespace yorb::connector {

namespace {

// Backslashes as "/", one trailing "/" dropped unless the path is "/" itself.
QString normalised(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

bool isNothing(const QString& path) {
  return path.isEmpty() || path == QLatin1String("/");
}

} // namespace

// Without any "/", lastIndexOf gives -1 and mid(0) returns the whole text.
std::optional<QString> remotePathBaseName(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  const QString p = normalised(*path);
  if (isNothing(p)) return std::nullopt;
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<QString> remoteParentPath(const std::optional<QString>& path) {
  if (!path) return std::nullopt;
  const QString p = normalised(*path);
  if (isNothing(p)) return std::nullopt;
  // "C:\" is normalised to "C:" and stops here, so climbing ends at the drive.
  if (p.size() == 2 && p[1] == QLatin1Char(':')) return std::nullopt;
  const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
  // "C:/Work" has its slash at 2, giving "C:"; "/Users" has it at 0 and needs the explicit root.
  if (i > 0) return p.left(i);
  if (i == 0) return QStringLiteral("/");
  return std::nullopt;
}

} // namespace yorb::connector
