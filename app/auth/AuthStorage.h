#pragma once

#include "auth/AuthStorageBackend.h"
#include "core/http/AppRegion.h"
#include "core/secrets/SecretStore.h"

#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::auth {

// Secrets the credential store refused during this run: held in memory only, never in a file,
// so that a machine without a keychain keeps its session until the process ends. The first
// refusal logs, once, that sign-in will not be remembered on this machine.
class HeldSecrets {
public:
  std::optional<QString> value(const QString& account) const;
  void hold(const QString& account, const QString& secret) { held_.insert(account, secret); }
  void drop(const QString& account) { held_.remove(account); }
  void noticeUnavailable(const QString& error);

  // The ones every storage of this process shares.
  static std::shared_ptr<HeldSecrets> process();

private:
  QHash<QString, QString> held_;
  bool noticed_ = false;
};

// The typed facade over the auth keys. The access and refresh tokens live in the secure
// credential store (one entry per profile and key), never in the backend; a token an earlier
// version left in the backend is still read, and the next write of it moves it. A token the
// credential store refuses stays usable in memory for this run (HeldSecrets).
class AuthStorage {
public:
  // A storage of its own memory for refused secrets unless `held` is given.
  AuthStorage(AuthStorageBackend backend, core::SecretStore& secrets, QString profileName,
              std::shared_ptr<HeldSecrets> held = nullptr);

  // Backend per the test-run flag, the process-wide secret store, the current profile.
  static std::unique_ptr<AuthStorage> create(QString* error = nullptr);
  // Over the given backend with the process-wide secret store, held secrets and profile.
  static std::unique_ptr<AuthStorage> forProcess(AuthStorageBackend backend);

  // The credential store's account name of a token entry.
  static QString secretAccount(const QString& profileName, const QString& key);
  const QString& profileName() const { return profileName_; }

  QFuture<std::optional<QString>> read(const QString& key) const;
  // Tokens: the credential entry (or the value held for this run), not the backend.
  QFuture<core::SecretResult> readSecret(const QString& key) const;
  // For a token the backend's copy is removed only once the credential store has it.
  QFuture<core::SecretResult> write(const QString& key, const QString& value);

  // Any entry of the credential store by its account name, with the memory for refused ones:
  // a value held for this run is read first, a refused write is held, a removal forgets it.
  QFuture<core::SecretResult> readSecretEntry(const QString& account) const;
  QFuture<core::SecretResult> writeSecretEntry(const QString& account, const QString& secret);
  QFuture<core::SecretResult> removeSecretEntry(const QString& account);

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
  std::shared_ptr<HeldSecrets> held_;
};

// The region and endpoints the HTTP core and the chat service start from; none (for the
// region: the device's region) when they cannot be read.
http::AppRegion loadAppRegion();
std::optional<QString> readStoredApiEndpoint();
std::optional<QString> readStoredWsEndpoint();

} // namespace yorb::auth
