#include "core/prefs/Preferences.h"

#include "core/io/OwnerOnlyPaths.h"
#include "core/log/Log.h"
#include "core/profile/ProfileDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSettings>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace yorb::core {

namespace {

constexpr const char* kPreferencesFileName = "preferences.ini";

bool& unavailableForTesting() {
  static bool unavailable = false;
  return unavailable;
}

QHash<QString, std::shared_ptr<Preferences>>& openStores() {
  static QHash<QString, std::shared_ptr<Preferences>> stores;
  return stores;
}

QString encode(const PreferenceValue& value) {
  struct Encoder {
    QString operator()(const QString& v) const { return QStringLiteral("s:") + v; }
    QString operator()(qint64 v) const { return QStringLiteral("i:") + QString::number(v); }
    QString operator()(bool v) const {
      return v ? QStringLiteral("b:true") : QStringLiteral("b:false");
    }
    QString operator()(double v) const {
      return QStringLiteral("d:") + QString::number(v, 'g', 17);
    }
    QString operator()(const QStringList& v) const {
      nlohmann::json list = nlohmann::json::array();
      for (const QString& item : v)
        list.push_back(item.toStdString());
      return QStringLiteral("l:") + QString::fromStdString(list.dump(
                                        -1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  };
  return std::visit(Encoder{}, value);
}

std::optional<PreferenceValue> decode(const QString& stored) {
  const QStringView body = QStringView(stored).mid(2);
  if (stored.startsWith(QLatin1String("s:"))) return PreferenceValue(body.toString());
  if (stored.startsWith(QLatin1String("i:"))) {
    bool ok = false;
    const qint64 v = body.toLongLong(&ok);
    if (ok) return PreferenceValue(v);
    return std::nullopt;
  }
  if (stored == QLatin1String("b:true")) return PreferenceValue(true);
  if (stored == QLatin1String("b:false")) return PreferenceValue(false);
  if (stored.startsWith(QLatin1String("d:"))) {
    bool ok = false;
    const double v = body.toDouble(&ok);
    if (ok) return PreferenceValue(v);
    return std::nullopt;
  }
  if (stored.startsWith(QLatin1String("l:"))) {
    const nlohmann::json list =
        nlohmann::json::parse(body.toString().toStdString(), nullptr, false);
    if (!list.is_array()) return std::nullopt;
    QStringList items;
    for (const auto& item : list) {
      if (!item.is_string()) return std::nullopt;
      items << QString::fromStdString(item.get<std::string>());
    }
    return PreferenceValue(items);
  }
  // A value written by hand, without a type, reads as text.
  return PreferenceValue(stored);
}

template <typename T> std::optional<T> typed(const std::optional<PreferenceValue>& value) {
  if (!value) return std::nullopt;
  if (const T* v = std::get_if<T>(&*value)) return *v;
  return std::nullopt;
}

} // namespace

Preferences::Opened Preferences::open(Scope scope) {
  if (unavailableForTesting()) return {nullptr, QStringLiteral("Preference store unavailable")};
  DirectoryResult folder;
  if (scope == Scope::profile) {
    folder = currentProfileDirectory();
  } else {
    folder = applicationSupportDirectory();
    if (folder.ok() && !makeOwnerOnlyFolder(folder.path)) {
      folder.error = QStringLiteral("Unable to create ") + folder.path;
    }
  }
  if (!folder.ok()) return {nullptr, folder.error};
  return openFile(folder.path + QLatin1Char('/') + QLatin1String(kPreferencesFileName));
}

Preferences::Opened Preferences::openFile(const QString& filePath) {
  if (unavailableForTesting()) return {nullptr, QStringLiteral("Preference store unavailable")};
  const QString key = QFileInfo(filePath).absoluteFilePath();
  auto& stores = openStores();
  if (auto it = stores.constFind(key); it != stores.constEnd()) return {*it, {}};
  auto store = std::make_shared<Preferences>(key);
  if (store->settings_->status() != QSettings::NoError) {
    return {nullptr, QStringLiteral("Unable to read preferences ") + key};
  }
  stores.insert(key, store);
  return {store, {}};
}

void Preferences::setUnavailableForTesting(bool unavailable) {
  unavailableForTesting() = unavailable;
}

void Preferences::resetForTesting() {
  // A store still held elsewhere outlives the reset: what it keeps in memory reaches the file
  // the next open reads.
  for (const std::shared_ptr<Preferences>& store : std::as_const(openStores()))
    store->flush();
  openStores().clear();
}

Preferences::Preferences(const QString& filePath)
    : filePath_(filePath), ownerOnly_(restrictFileToOwner(filePath)),
      settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

Preferences::~Preferences() {
  // The last chance for batched values; a lock still held drops them rather than wait.
  writePending(false);
}

bool Preferences::contains(const QString& key) const {
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second.has_value();
  return settings_->contains(key);
}

QStringList Preferences::keys() const {
  QStringList all = settings_->allKeys();
  for (const auto& [key, value] : pending_) {
    if (!value)
      all.removeAll(key);
    else if (!all.contains(key))
      all << key;
  }
  return all;
}

std::optional<PreferenceValue> Preferences::value(const QString& key) const {
  if (const auto it = pending_.find(key); it != pending_.end()) {
    if (!it->second) return std::nullopt;
    return decode(*it->second);
  }
  const QVariant stored = settings_->value(key);
  if (!stored.isValid()) return std::nullopt;
  return decode(stored.toString());
}

std::optional<QString> Preferences::getString(const QString& key) const {
  return typed<QString>(value(key));
}
std::optional<qint64> Preferences::getInt(const QString& key) const {
  return typed<qint64>(value(key));
}
std::optional<bool> Preferences::getBool(const QString& key) const {
  return typed<bool>(value(key));
}
std::optional<double> Preferences::getDouble(const QString& key) const {
  return typed<double>(value(key));
}
std::optional<QStringList> Preferences::getStringList(const QString& key) const {
  return typed<QStringList>(value(key));
}

bool Preferences::setValue(const QString& key, const PreferenceValue& value) {
  pending_[key] = encode(value);
  return flush();
}

bool Preferences::remove(const QString& key) {
  pending_[key] = std::nullopt;
  return flush();
}

void Preferences::setValueBatched(const QString& key, const PreferenceValue& value) {
  pending_[key] = encode(value);
  if (!flushTimer_ || !flushTimer_->isActive()) scheduleFlush(kBatchDelayMs);
}

bool Preferences::flush() {
  return writePending(true);
}

bool Preferences::writePending(bool retryLater) {
  if (pending_.empty()) return settings_->status() == QSettings::NoError;
  if (!lockIsFree()) {
    if (retryLater) scheduleFlush(kLockRetryMs);
    return true;
  }
  if (flushTimer_) flushTimer_->stop();
  // The first write goes into an empty file that is the owner's alone; the atomic save keeps
  // that mode.
  if (!ownerOnly_) ownerOnly_ = restrictFileToOwner(filePath_, true);
  for (const auto& [key, value] : pending_) {
    if (value)
      settings_->setValue(key, *value);
    else
      settings_->remove(key);
  }
  pending_.clear();
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

// QSettings takes the file's lock for every sync and waits for it without a limit; a lock file
// without its owner's line (a writer killed between creating it and filling it in) counts as stale
// only after 30 s. So the lock is tried here first, without waiting.
bool Preferences::lockIsFree() {
  QLockFile lock(filePath_ + QStringLiteral(".lock"));
  // An owner that is gone is still recognised; a live one is never taken over for its age.
  lock.setStaleLockTime(0);
  if (lock.tryLock(0)) {
    lock.unlock();
    return true;
  }
  // A lock that cannot be made at all is QSettings' to report, and it does so at once.
  if (lock.error() != QLockFile::LockFailedError) return true;
  qint64 pid = 0;
  QString host;
  QString app;
  if (lock.getLockInfo(&pid, &host, &app)) return false;
  // A live writer holds the lock file's native lock from the moment it creates the file, so the
  // removal succeeds only for a leftover.
  if (!lock.removeStaleLockFile()) return false;
  core::writeLog(QStringLiteral("⚠️ Preferences removed a leftover lock without owner: ") +
                 lock.fileName());
  if (!lock.tryLock(0)) return false;
  lock.unlock();
  return true;
}

void Preferences::scheduleFlush(int delayMs) {
  if (!flushTimer_) {
    flushTimer_ = std::make_unique<QTimer>();
    flushTimer_->setSingleShot(true);
    QObject::connect(flushTimer_.get(), &QTimer::timeout, flushTimer_.get(), [this] { flush(); });
  }
  flushTimer_->start(delayMs);
}

} // namespace yorb::core
