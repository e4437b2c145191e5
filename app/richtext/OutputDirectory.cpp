#include "richtext/OutputDirectory.h"

#include "core/io/UniqueFilePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace yorb::richtext {

namespace {

std::function<QStringList()>& provider() {
  static std::function<QStringList()> p;
  return p;
}

// Creates a file that did not exist (O_EXCL, so a name taken meanwhile, or a link, is never
// written through) under the first free name, and writes and syncs the bytes; a failed write
// leaves no partial file. The path written, or none with `error` set.
std::optional<QString> writeNewFile(const QString& dirPath, const QString& fileName,
                                    const QByteArray& bytes, QString& error) {
  // Another writer may take the free name between the look and the open: look again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QString path = QDir::cleanPath(core::uniqueFilePath(dirPath, fileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      error = file.errorString() + QStringLiteral(": ") + path;
      if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) continue;
      return std::nullopt;
    }
    const bool ok =
        file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!ok) {
      error = file.errorString() + QStringLiteral(": ") + path;
      file.close();
      file.remove();
      return std::nullopt;
    }
    file.close();
    return path;
  }
  return std::nullopt;
}

} // namespace

QStringList outputDirectoryCandidates() {
  if (provider()) return provider()();
  QStringList dirs;
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (!downloads.isEmpty()) dirs << downloads;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return {};
  if (!dirs.contains(documents)) dirs << documents;
  return dirs;
}

void setOutputDirectoryProvider(std::function<QStringList()> p) {
  provider() = std::move(p);
}

core::Outcome<SavedFileResult> writeToOutputDirectory(const QByteArray& bytes,
                                                      const QString& fileName) {
  return writeToOutputDirectoryIn(outputDirectoryCandidates(), bytes, fileName);
}

core::Outcome<SavedFileResult> writeToOutputDirectoryIn(const QStringList& candidates,
                                                        const QByteArray& bytes,
                                                        const QString& fileName) {
  using Result = core::Outcome<SavedFileResult>;
  // A name is a name, never a path into another folder.
  const bool onlyDots =
      std::all_of(fileName.begin(), fileName.end(), [](QChar c) { return c == u'.'; });
  if (onlyDots || fileName.contains(u'/') || fileName.contains(u'\\') ||
      fileName.contains(QChar(0)))
    return Result::failure(QStringLiteral("Invalid file name: ") + fileName);
  if (candidates.isEmpty())
    return Result::failure(QStringLiteral("No writable output directory found"));
  QString lastError;
  for (const QString& dirPath : candidates) {
    QDir dir(dirPath);
    if (!dir.exists() && !QDir().mkpath(dirPath)) {
      lastError = QStringLiteral("Cannot create directory ") + dirPath;
      continue;
    }
    const std::optional<QString> written =
        writeNewFile(dir.absolutePath(), fileName, bytes, lastError);
    if (written) return Result::success({*written});
  }
  return Result::failure(lastError);
}

} // namespace yorb::richtext
