#pragma once

#include "auth/AuthStorageBackend.h"
#include "core/http/AppRegion.h"
#include "core/secrets/SecretStore.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::auth {

// The typed facade over the auth keys. The access and refresh tokens live in the secure
// credential store (one entry per profile and key), never in the backend; a token an earlier
// version left in the backend is still read, and the next write of it moves it.
class AuthStorage {
public:
  AuthStorage(AuthStorageBackend backend, core::SecretStore& secrets, QString profileName);

  // Backend per the test-run flag, the process-wide secret store, the current profile.
  static std::unique_ptr<AuthStorage> create(QString* error = nullptr);

  // The credential store's account name of a token entry.
  static QString secretAccount(const QString& profileName, const QString& key);

  QFuture<std::optional<QString>> read(const QString& key) const;
  // Tokens: the credential entry only (not the backend).
  QFuture<core::SecretResult> readSecret(const QString& key) const;
  // For a token the backend's copy is removed only once the credential store has it.
  QFuture<core::SecretResult> write(const QString& key, const QString& value);

  std::optional<qint64> readAccessExpiresAtMs() const { return backend_.getAccessExpiresAtMs(); }
  void writeAccessExpiresAtMs(qint64 value);
  std::optional<bool> readUsernameModified() const;
  void writeUsernameModified(bool value);

  // Removes the twelve session keys in order; tokens from the credential store and the backend.
  QFuture<void> clearSessionKeys();

  void warmUp() {}

  const AuthStorageBackend& backend() const { return backend_; }

  // The endpoint keys: the current profile's store, or the preference store in a test run.
  static std::optional<QString> readString(const QString& key);
  static bool writeString(const QString& key, const QString& value);
  static bool removeString(const QString& key);
  static std::optional<QString> readRegion();

private:
  AuthStorageBackend backend_;
  core::SecretStore* secrets_;
  QString profileName_;
};

// The region and endpoints the HTTP core and the chat service start from; none (for the
// region: the device's region) when they cannot be read.
http::AppRegion loadAppRegion();
std::optional<QString> readStoredApiEndpoint();
std::optional<QString> readStoredWsEndpoint();

} // namespace yorb::auth
