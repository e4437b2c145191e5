/*
 * Keeps the sign-in state as one JSON object in memory and mirrors it to a file. load fills the
 * map, the getters answer from it without touching the disk, and setValue and remove change it and
 * then call flush, which hands a full dump to writeSnapshot. Write errors are logged and not
 * returned, so a caller cannot tell from the call whether its change reached the disk. Nothing
 * here locks the map or the shared store, so calls from several threads must not overlap.
 */
#include "auth/ProfileLocalStore.h"

#include "core/TestRun.h"
#include "core/io/OwnerOnlyPaths.h"
#include "core/io/TextFileIo.h"
#include "core/profile/ProfileDirectories.h"
#include "core/text/TextTrim.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace yorb::auth {

namespace {

// One slot shared by instance and the test reset. Resetting it drops only this reference; whoever
// still holds the old store keeps it alive.
std::shared_ptr<ProfileLocalStore>& currentStore() {
  static std::shared_ptr<ProfileLocalStore> store;
  return store;
}

std::string keyOf(const QString& key) {
  return key.toStdString();
}

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes through "<target>.tmp" and a rename; gives the error text, empty on success.
QString writeSnapshot(const QString& target, const QByteArray& snapshot) {
  const QString tmpPath = target + QStringLiteral(".tmp");
  QFile tmp(tmpPath);
  // The sign-in state is the user's alone; a copy left by an earlier run may be wider.
  if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate, core::kOwnerOnlyFile) ||
      !tmp.setPermissions(core::kOwnerOnlyFile)) {
    return tmp.errorString() + QStringLiteral(": ") + tmpPath;
  }
  // A short write counts as a failure. The fsync must precede the rename: otherwise a crash could
  // leave the target's name on a file whose contents never reached the disk.
  if (tmp.write(snapshot) != snapshot.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0) {
    const QString error = tmp.errorString() + QStringLiteral(": ") + tmpPath;
    tmp.close();
    return error;
  }
  tmp.close();
  const QByteArray from = QFile::encodeName(tmpPath);
  const QByteArray to = QFile::encodeName(target);
  // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to.
  if (std::rename(from.constData(), to.constData()) == 0) return {};
  // Some file systems refuse to replace the target: remove it and try once more.
  if (QFile::exists(target)) std::remove(to.constData());
  if (std::rename(from.constData(), to.constData()) == 0) return {};
  return QStringLiteral("rename to ") + target + QStringLiteral(" failed: ") + systemError();
}

} // namespace

ProfileLocalStore::ProfileLocalStore(QString filePath, nlohmann::json map)
    : filePath_(std::move(filePath)), map_(std::move(map)) {}

// The folder lookup is the only source of an error here: load gives a store even for an unreadable
// file. On that error the slot stays empty, which is what makes the next call try again.
ProfileLocalStore::Opened ProfileLocalStore::instance() {
  auto& store = currentStore();
  if (store) return {store, {}};
  const core::DirectoryResult folder = core::currentProfileDirectory();
  if (!folder.ok()) return {nullptr, folder.error};
  store = load(folder.path + QLatin1Char('/') + QLatin1String(kAuthSessionFileName));
  return {store, {}};
}

ProfileLocalStore::Opened ProfileLocalStore::instanceUnlessTest() {
  if (isTestRun()) return {nullptr, {}};
  return instance();
}

void ProfileLocalStore::resetInstanceForTesting() {
  currentStore().reset();
}

std::shared_ptr<ProfileLocalStore> ProfileLocalStore::load(const QString& filePath) {
  nlohmann::json map = nlohmann::json::object();
  QString error;
  if (QFile::exists(filePath)) {
    core::restrictFileToOwner(filePath);
    const core::TextFileResult read = core::readTextFile(filePath);
    if (!read.ok()) {
      error = read.error;
    } else if (!text::isBlank(read.text)) {
      try {
        // Parsed into a separate value, so an exception leaves the map an empty object. Valid JSON
        // of another kind, such as [1], is dropped without a log line; the lookups and changes by
        // key rely on map_ being an object.
        nlohmann::json decoded = nlohmann::json::parse(read.text.toStdString());
        if (decoded.is_object()) map = std::move(decoded);
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      }
    }
  }
  if (!error.isEmpty()) {
    qWarning().noquote() << QStringLiteral("⚠️ ProfileLocalStore load failed, start empty: ") +
                                error;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<ProfileLocalStore>(new ProfileLocalStore(filePath, std::move(map)));
}

// The pointer leads into map_ and holds only until the map changes; the getters copy the value out
// at once.
const nlohmann::json* ProfileLocalStore::find(const QString& key) const {
  const auto it = map_.find(keyOf(key));
  return it == map_.end() ? nullptr : &*it;
}

std::optional<QString> ProfileLocalStore::getString(const QString& key) const {
  const nlohmann::json* v = find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> ProfileLocalStore::getBool(const QString& key) const {
  const nlohmann::json* v = find(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<qint64> ProfileLocalStore::getInt(const QString& key) const {
  const nlohmann::json* v = find(key);
  if (!v) return std::nullopt;
  // The JSON library keeps parsed non-negative integers as unsigned, and is_number_integer is true
  // for those too, so this test must come first. A value above 9223372036854775807 gives nothing
  // instead of wrapping to a negative number.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  if (v->is_number_integer()) return v->get<qint64>();
  return std::nullopt;
}

std::optional<qint64> ProfileLocalStore::getAccessExpiresAtMs() const {
  const QString key = QString::fromLatin1("access_expires_at_ms");
  if (const auto n = getInt(key)) return n;
  if (const auto s = getString(key)) {
    bool ok = false;
    // The text " 1500 " gives 1500; "12.5" or an empty text gives nothing.
    const qint64 n = text::trimmed(*s).toLongLong(&ok, 10);
    if (ok) return n;
  }
  return std::nullopt;
}

// Also true for a null or a value of another type, where the typed getters give nothing.
bool ProfileLocalStore::containsKey(const QString& key) const {
  return find(key) != nullptr;
}

void ProfileLocalStore::setValue(const QString& key, const StoreValue& value) {
  if (const auto* s = std::get_if<QString>(&value)) {
    map_[keyOf(key)] = s->toStdString();
  } else if (const auto* n = std::get_if<qint64>(&value)) {
    map_[keyOf(key)] = static_cast<std::int64_t>(*n);
  } else {
    // Only bool is left at this point; a further type added to StoreValue would make std::get
    // throw here.
    map_[keyOf(key)] = std::get<bool>(value);
  }
  flush();
}

// Removing an absent key changes nothing in the map but still rewrites the file.
void ProfileLocalStore::remove(const QString& key) {
  map_.erase(keyOf(key));
  flush();
}

// Invalid UTF-8 in a text is replaced during the dump; the library's default handling would throw
// and the write would be lost.
void ProfileLocalStore::flush() {
  // Writes are synchronous, so they land in the order of the changes, each with the whole map.
  const std::string snapshot = map_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const QString error = writeSnapshot(filePath_, QByteArray::fromStdString(snapshot));
  if (!error.isEmpty()) {
    qWarning().noquote() << QStringLiteral("⚠️ ProfileLocalStore flush failed: ") + error;
  }
}

} // namespace yorb::auth
