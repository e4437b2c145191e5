#pragma once

// A keyed cache of files on disk: one folder per cache, holding the files and an index that maps
// each key to its file, the time until which the file is valid, and the time it was last used.
// Entries not used for the stale period go, and past the object limit the least recently used
// go first. The folder is private to the user (0700); the index is read leniently: a damaged
// index or an entry that names no plain file of the folder is dropped, never followed.

#include "core/async/Outcome.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace yorb::core {

struct FileCacheSettings {
  qint64 stalePeriodMs = 0; // an entry unused for this long is removed
  int maxObjects = 0;       // at most this many entries are kept
  // Milliseconds since the epoch; the system clock when empty (tests give another).
  std::function<qint64()> clock;
};

struct FileCacheEntry {
  QString key;
  QString path;           // absolute path of the cached file
  qint64 validTillMs = 0; // ms since the epoch
  qint64 touchedMs = 0;   // last use, ms since the epoch
  qint64 length = 0;
};

class FileCache : public QObject {
  Q_OBJECT
public:
  // The cache in `directory` (created when missing).
  FileCache(const QString& directory, FileCacheSettings settings, QObject* parent = nullptr);
  ~FileCache() override;

  const QString& directory() const { return directory_; }
  const FileCacheSettings& settings() const { return settings_; }
  // Why the folder could not be made; every operation then fails with it.
  const QString& openError() const { return openError_; }

  // The entry of `key` whose file still exists, marked as used now; none when there is none.
  Outcome<std::optional<FileCacheEntry>> entry(const QString& key);
  // Moves the file at `sourcePath` into the cache (copies it when it lies on another volume) as
  // the entry of `key`, replacing an older one; `extension` without the dot. Gives the new path.
  Outcome<QString> putFile(const QString& key, const QString& sourcePath, const QString& extension,
                           qint64 validForMs);
  Outcome<QString> putBytes(const QString& key, const QByteArray& bytes, const QString& extension,
                            qint64 validForMs);
  // Removes the entry and its file; false when there was none.
  bool remove(const QString& key);
  // Removes every entry and its file.
  void clear();
  int count() const { return int(entries_.size()); }

  // Writes the index now (uses are otherwise written a moment later).
  void flush();

  // Creates `path` with its parents and makes it private to the user.
  static bool makePrivateDirectory(const QString& path);

private:
  qint64 now() const;
  QString indexPath() const;
  QString newFileName(const QString& extension) const;
  void load();
  void sweepOrphans();
  void evict(qint64 now, const QString& keep);
  void dropEntry(const QString& key);
  void saveIndex();
  void scheduleSave();
  Outcome<QString> place(const QString& key, const QString& fileName, qint64 length,
                         qint64 validForMs);

  QString directory_;
  FileCacheSettings settings_;
  QString openError_;
  QHash<QString, FileCacheEntry> entries_; // path holds the file name only
  QTimer saveTimer_;
  bool dirty_ = false;
};

} // namespace yorb::core
