#include "core/prefs/Preferences.h"

#include "core/io/OwnerOnlyPaths.h"
#include "core/profile/ProfileDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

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
  openStores().clear();
}

Preferences::Preferences(const QString& filePath)
    : filePath_(filePath), ownerOnly_(restrictFileToOwner(filePath)),
      settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

Preferences::~Preferences() = default;

bool Preferences::contains(const QString& key) const {
  return settings_->contains(key);
}

QStringList Preferences::keys() const {
  return settings_->allKeys();
}

std::optional<PreferenceValue> Preferences::value(const QString& key) const {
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
  // The first write goes into an empty file that is the owner's alone; the atomic save keeps
  // that mode.
  if (!ownerOnly_) ownerOnly_ = restrictFileToOwner(filePath_, true);
  settings_->setValue(key, encode(value));
  return sync();
}

bool Preferences::remove(const QString& key) {
  settings_->remove(key);
  return sync();
}

bool Preferences::sync() {
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

} // namespace yorb::core
