#pragma once

#include "auth/ProfileLocalStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace yorb::core {
class Preferences;
}

namespace yorb::auth {

// Where the non-secret auth keys live: the profile store normally, the preference store in a
// test run.
class AuthStorageBackend {
public:
  explicit AuthStorageBackend(std::shared_ptr<ProfileLocalStore> profileStore);
  explicit AuthStorageBackend(std::shared_ptr<core::Preferences> preferences);

  // The preference store in a test run, else the current profile's store; none with the reason.
  static std::optional<AuthStorageBackend> create(QString* error = nullptr);

  bool usesProfileStore() const { return profileStore_ != nullptr; }

  std::optional<QString> getString(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<qint64> getAccessExpiresAtMs() const;
  std::optional<bool> getBool(const QString& key) const;
  bool contains(const QString& key) const;
  void setString(const QString& key, const QString& value);
  void setInt(const QString& key, qint64 value);
  void setBool(const QString& key, bool value);
  void remove(const QString& key);

private:
  std::shared_ptr<ProfileLocalStore> profileStore_;
  std::shared_ptr<core::Preferences> preferences_;
};

} // namespace yorb::auth
