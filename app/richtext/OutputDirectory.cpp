#include "richtext/OutputDirectory.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace yorb::richtext {

namespace {

std::function<QStringList()>& provider() {
  static std::function<QStringList()> p;
  return p;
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
  if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
      fileName == QLatin1String(".") || fileName == QLatin1String(".."))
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
    const QString path = QDir::cleanPath(dir.absoluteFilePath(fileName));
    // Written under a temporary name and moved into place, so a failure leaves no partial file
    // and an existing file of that name is replaced whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      lastError = file.errorString() + QStringLiteral(": ") + path;
      continue;
    }
    if (file.write(bytes) != bytes.size()) {
      lastError = file.errorString() + QStringLiteral(": ") + path;
      file.cancelWriting();
      continue;
    }
    // commit() flushes the bytes to the disk before the rename.
    if (!file.commit()) {
      lastError = file.errorString() + QStringLiteral(": ") + path;
      continue;
    }
    return Result::success({path});
  }
  return Result::failure(lastError);
}

} // namespace yorb::richtext
