/*
 * Maps keys to files in one private folder through an in-memory table that the index file mirrors
 * on disk. The constructor reads the index, deletes files that no accepted entry names and evicts
 * old entries. Both put calls bring the file in under a fresh random name and then meet in
 * place(), which replaces the old entry, evicts and saves the index. A lookup that hits changes
 * only the time of last use, so its save is delayed and batched, while a changed set of entries is
 * written at once. If the folder cannot be prepared, openError_ stays set and lookups, puts and
 * index writes stop there.
 */
#include "core/io/FileCache.h"

#include "core/log/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace yorb::core {

namespace {

using Json = nlohmann::json;

constexpr const char* kIndexName = "index.json";
constexpr qint64 kMaxIndexBytes = 16 << 20;
constexpr int kSaveDelayMs = 2000;

// A file the cache made: a plain name inside its folder, never a path.
bool isPlainFileName(const QString& name) {
  // Names read from the index are later opened and deleted, so they must stay inside the folder.
  // The index's own name is refused because dropping such an entry would delete the index.
  if (name.isEmpty() || name.size() > 128 || name == QLatin1String(kIndexName)) return false;
  // Refuses a leading dot, and with it "." and "..". Letters of other alphabets pass here but fail
  // the ASCII loop below.
  if (!name.front().isLetterOrNumber()) return false;
  for (const QChar c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

// Keeps ASCII letters and digits only, at most 16, so that names from newFileName() pass
// isPlainFileName() on the next load: "tar.gz" becomes "targz".
QString cleanExtension(const QString& extension) {
  QString out;
  for (const QChar c : extension) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
  }
  return out.left(16);
}

// A missing or non-numeric field gives the fallback instead of an exception.
qint64 numberOr(const Json& object, const char* key, qint64 fallback) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

} // namespace

FileCache::FileCache(const QString& directory, FileCacheSettings settings, QObject* parent)
    : QObject(parent), directory_(QDir(directory).absolutePath()), settings_(std::move(settings)) {
  saveTimer_.setSingleShot(true);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { saveIndex(); });
  if (!makePrivateDirectory(directory_)) {
    openError_ = QStringLiteral("Cannot create the cache folder \"%1\"").arg(directory_);
    return;
  }
  load();
}

FileCache::~FileCache() {
  // Uses whose delayed save has not fired yet would otherwise be lost.
  if (dirty_) saveIndex();
}

bool FileCache::makePrivateDirectory(const QString& path) {
  if (!QDir().mkpath(path)) return false;
  // Applies to a folder that already existed as well, so one with wider permissions is narrowed.
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

qint64 FileCache::now() const {
  return settings_.clock ? settings_.clock() : QDateTime::currentMSecsSinceEpoch();
}

QString FileCache::indexPath() const {
  return QDir(directory_).filePath(QLatin1String(kIndexName));
}

// Each put gets a new random name, so the new file can be complete on disk before place() removes
// the one it replaces.
QString FileCache::newFileName(const QString& extension) const {
  QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString ext = cleanExtension(extension);
  if (!ext.isEmpty()) name += u'.' + ext;
  return name;
}

void FileCache::load() {
  QFile file(indexPath());
  bool changed = false;
  if (file.exists()) {
    // Stays discarded when the index is too large or cannot be opened, and a parse error gives the
    // same value. In these cases list remains null and no entries are taken.
    Json index = Json(Json::value_t::discarded);
    if (file.size() <= kMaxIndexBytes && file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      index = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    }
    const Json* list = nullptr;
    if (index.is_object()) {
      const auto it = index.find("entries");
      if (it != index.end() && it->is_array()) list = &*it;
    }
    if (!list) changed = true;
    const QDir dir(directory_);
    for (const Json& item : list ? *list : Json::array()) {
      // value() throws on anything but an object, so the is_object() test has to come first.
      if (!item.is_object() || !item.value("key", Json()).is_string() ||
          !item.value("file", Json()).is_string()) {
        changed = true;
        continue;
      }
      FileCacheEntry e;
      e.key = QString::fromStdString(item["key"].get<std::string>());
      e.path = QString::fromStdString(item["file"].get<std::string>());
      if (e.key.isEmpty() || !isPlainFileName(e.path) ||
          !QFileInfo(dir.filePath(e.path)).isFile()) {
        changed = true;
        continue;
      }
      e.validTillMs = numberOr(item, "valid_till", 0);
      e.touchedMs = numberOr(item, "touched", 0);
      e.length = numberOr(item, "length", 0);
      entries_.insert(e.key, e);
    }
  }
  // Needs the filled table: the sweep deletes every file without an entry, so running it earlier
  // would delete files that are still in use.
  sweepOrphans();
  const int before = count();
  // The empty key exempts nothing, because the loop above skips entries with an empty key.
  evict(now(), {});
  if (changed || count() != before) saveIndex();
}

// Files no entry names: left by a run that ended during a write, or by a replaced entry.
void FileCache::sweepOrphans() {
  QSet<QString> used;
  for (const FileCacheEntry& e : std::as_const(entries_))
    used.insert(e.path);
  QDir dir(directory_);
  const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : files) {
    if (name == QLatin1String(kIndexName) || used.contains(name)) continue;
    dir.remove(name);
  }
}

void FileCache::dropEntry(const QString& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  QFile::remove(QDir(directory_).filePath(it->path));
  entries_.erase(it);
}

// Removes entries idle for longer than the stale period, then the least recently used of the rest
// until the limit is met. The entry of keep is exempt from both steps but counts toward the limit:
// with maxObjects 3, three live entries and a newly placed one make kept 4, so the oldest of the
// three goes.
void FileCache::evict(qint64 at, const QString& keep) {
  std::vector<const FileCacheEntry*> live;
  QStringList stale;
  for (const FileCacheEntry& e : std::as_const(entries_)) {
    if (e.key == keep) continue;
    // An entry idle for exactly the stale period is still live.
    if (e.touchedMs + settings_.stalePeriodMs < at)
      stale << e.key;
    else
      live.push_back(&e);
  }
  const int limit = qMax(0, settings_.maxObjects);
  const int kept = int(live.size()) + (entries_.contains(keep) ? 1 : 0);
  if (kept > limit) {
    std::sort(live.begin(), live.end(), [](const FileCacheEntry* a, const FileCacheEntry* b) {
      return a->touchedMs < b->touchedMs;
    });
    // The bound on live matters at limit 0: kept includes the exempt entry, so kept - limit is
    // then one more than live holds.
    for (int i = 0; i < kept - limit && i < int(live.size()); ++i)
      stale << live[i]->key;
  }
  // Removal waits until here because live points into entries_ and the loop above iterates over
  // it; erasing earlier would invalidate both.
  for (const QString& key : stale)
    dropEntry(key);
}

// Expiry is not checked: an entry past its validTillMs is still returned, and the caller has to
// compare the time itself.
Outcome<std::optional<FileCacheEntry>> FileCache::entry(const QString& key) {
  using Result = Outcome<std::optional<FileCacheEntry>>;
  if (!openError_.isEmpty()) return Result::failure(openError_);
  std::optional<FileCacheEntry> found;
  const auto it = entries_.find(key);
  if (it != entries_.end()) {
    const QString path = QDir(directory_).filePath(it->path);
    if (QFileInfo(path).isFile()) {
      it->touchedMs = now();
      scheduleSave();
      // The copy is taken after the touch, so it carries the new time. Only the copy gets the
      // absolute path; the table keeps the bare name that the index and dropEntry() rely on.
      found = *it;
      found->path = path;
    } else {
      entries_.erase(it);
      saveIndex();
    }
  }
  return Result::success(std::move(found));
}

Outcome<QString> FileCache::putFile(const QString& key, const QString& sourcePath,
                                    const QString& extension, qint64 validForMs) {
  if (!openError_.isEmpty()) return Outcome<QString>::failure(openError_);
  const QString name = newFileName(extension);
  const QString target = QDir(directory_).filePath(name);
  // A rename takes the source away while a copy leaves it, so the source may still exist after a
  // success.
  if (!QFile::rename(sourcePath, target) && !QFile::copy(sourcePath, target)) {
    return Outcome<QString>::failure(
        QStringLiteral("Cannot store \"%1\" in the cache \"%2\"").arg(sourcePath, directory_));
  }
  // The file arrives with the mode of its source, so it is set to 0600 here.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  return place(key, name, QFileInfo(target).size(), validForMs);
}

Outcome<QString> FileCache::putBytes(const QString& key, const QByteArray& bytes,
                                     const QString& extension, qint64 validForMs) {
  if (!openError_.isEmpty()) return Outcome<QString>::failure(openError_);
  const QString name = newFileName(extension);
  QSaveFile file(QDir(directory_).filePath(name));
  // QSaveFile writes to a temporary file that commit() renames, so a failed write leaves nothing
  // under the final name.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return Outcome<QString>::failure(
        QStringLiteral("Cannot write to the cache \"%1\": %2").arg(directory_, file.errorString()));
  }
  return place(key, name, bytes.size(), validForMs);
}

// Expects the file to be in the folder already and makes it the entry of key, valid until now plus
// validForMs.
Outcome<QString> FileCache::place(const QString& key, const QString& fileName, qint64 length,
                                  qint64 validForMs) {
  const qint64 at = now();
  // Must come before the insert: dropEntry() finds the file through the table, so after the insert
  // it would delete the new file instead of the old one.
  dropEntry(key);
  entries_.insert(key, FileCacheEntry{key, fileName, at + validForMs, at, length});
  evict(at, key);
  saveIndex();
  return Outcome<QString>::success(QDir(directory_).filePath(fileName));
}

void FileCache::clear() {
  // Works on a copy of the keys, since dropEntry() erases from the table during the loop.
  const QStringList keys = entries_.keys();
  for (const QString& key : keys)
    dropEntry(key);
  saveIndex();
}

bool FileCache::remove(const QString& key) {
  if (!entries_.contains(key)) return false;
  dropEntry(key);
  saveIndex();
  return true;
}

void FileCache::flush() {
  if (dirty_) saveIndex();
}

void FileCache::scheduleSave() {
  dirty_ = true;
  // A running timer is not restarted, so a steady stream of lookups cannot keep postponing the
  // save.
  if (!saveTimer_.isActive()) saveTimer_.start(kSaveDelayMs);
}

void FileCache::saveIndex() {
  // This write covers any pending delayed one, so the timer and the mark are cleared together.
  saveTimer_.stop();
  dirty_ = false;
  if (!openError_.isEmpty()) return;
  Json list = Json::array();
  for (const FileCacheEntry& e : std::as_const(entries_)) {
    list.push_back(Json{{"key", e.key.toStdString()},
                        {"file", e.path.toStdString()},
                        {"valid_till", e.validTillMs},
                        {"touched", e.touchedMs},
                        {"length", e.length}});
  }
  // By default dump() throws on invalid UTF-8; replace writes a substitute character instead.
  const std::string text = Json{{"version", 1}, {"entries", std::move(list)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
  QSaveFile file(indexPath());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
    writeLog(QStringLiteral("FileCache: cannot write the index of %1: %2")
                 .arg(directory_, file.errorString()));
  }
}

} // namespace yorb::core
