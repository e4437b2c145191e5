#include "auth/AuthStorage.h"

#include "auth/AuthKeys.h"
#include "core/prefs/Preferences.h"
#include "core/profile/AppProfile.h"

#include <QDebug>

namespace yorb::auth {

namespace {

bool isToken(const QString& key) {
  return key == QLatin1String(kAccessTokenKey) || key == QLatin1String(kRefreshTokenKey);
}

void warnSecret(const QString& what, const QString& key, const QString& error) {
  qWarning().noquote() << QStringLiteral("⚠️ Secure storage ") + what +
                              QStringLiteral(" failed for ") + key + QStringLiteral(": ") + error;
}

// The endpoint keys' store: the profile's, or the preference store in a test run.
std::optional<AuthStorageBackend> endpointBackend() {
  const ProfileLocalStore::Opened store = ProfileLocalStore::instanceUnlessTest();
  if (store.store) return AuthStorageBackend(store.store);
  if (!store.error.isEmpty()) return std::nullopt;
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  if (!prefs.store) return std::nullopt;
  return AuthStorageBackend(prefs.store);
}

} // namespace

AuthStorage::AuthStorage(AuthStorageBackend backend, core::SecretStore& secrets,
                         QString profileName)
    : backend_(std::move(backend)), secrets_(&secrets), profileName_(std::move(profileName)) {}

std::unique_ptr<AuthStorage> AuthStorage::create(QString* error) {
  std::optional<AuthStorageBackend> backend = AuthStorageBackend::create(error);
  if (!backend) return nullptr;
  return std::make_unique<AuthStorage>(std::move(*backend), core::SecretStore::instance(),
                                       core::AppProfile::current().name);
}

QString AuthStorage::secretAccount(const QString& profileName, const QString& key) {
  return profileName + QLatin1Char('/') + key;
}

QFuture<core::SecretResult> AuthStorage::readSecret(const QString& key) const {
  return secrets_->read(secretAccount(profileName_, key));
}

QFuture<std::optional<QString>> AuthStorage::read(const QString& key) const {
  if (!isToken(key)) return QtFuture::makeReadyFuture(backend_.getString(key));
  return readSecret(key).then([backend = backend_, key](const core::SecretResult& result) {
    if (result.ok && result.value) return result.value;
    if (!result.ok) warnSecret(QStringLiteral("read"), key, result.error);
    return backend.getString(key); // left there by an earlier version
  });
}

QFuture<core::SecretResult> AuthStorage::write(const QString& key, const QString& value) {
  if (!isToken(key)) {
    backend_.setString(key, value);
    return QtFuture::makeReadyFuture(core::SecretResult::success());
  }
  return secrets_->write(secretAccount(profileName_, key), value)
      .then([backend = backend_, key](const core::SecretResult& result) mutable {
        if (!result.ok) {
          warnSecret(QStringLiteral("write"), key, result.error);
        } else if (backend.contains(key)) {
          backend.remove(key);
        }
        return result;
      });
}

void AuthStorage::writeAccessExpiresAtMs(qint64 value) {
  backend_.setInt(QString::fromLatin1(kAccessExpiresAtMsKey), value);
}

std::optional<bool> AuthStorage::readUsernameModified() const {
  return backend_.getBool(QString::fromLatin1(kUsernameModifiedKey));
}

void AuthStorage::writeUsernameModified(bool value) {
  backend_.setBool(QString::fromLatin1(kUsernameModifiedKey), value);
}

QFuture<void> AuthStorage::clearSessionKeys() {
  const QString access = QString::fromLatin1(kAccessTokenKey);
  const QString refresh = QString::fromLatin1(kRefreshTokenKey);
  core::SecretStore* secrets = secrets_;
  const QString refreshAccount = secretAccount(profileName_, refresh);
  return secrets->remove(secretAccount(profileName_, access))
      .then([backend = backend_, secrets, access,
             refreshAccount](const core::SecretResult& r) mutable {
        if (!r.ok) warnSecret(QStringLiteral("delete"), access, r.error);
        backend.remove(access);
        return secrets->remove(refreshAccount);
      })
      .unwrap()
      .then([backend = backend_, refresh](const core::SecretResult& r) mutable {
        if (!r.ok) warnSecret(QStringLiteral("delete"), refresh, r.error);
        backend.remove(refresh);
        for (std::size_t i = 2; i < kSessionKeys.size(); ++i) {
          backend.remove(QString::fromLatin1(kSessionKeys[i]));
        }
      });
}

std::optional<QString> AuthStorage::readString(const QString& key) {
  const std::optional<AuthStorageBackend> backend = endpointBackend();
  if (!backend) return std::nullopt;
  return backend->getString(key);
}

bool AuthStorage::writeString(const QString& key, const QString& value) {
  std::optional<AuthStorageBackend> backend = endpointBackend();
  if (!backend) return false;
  backend->setString(key, value);
  return true;
}

bool AuthStorage::removeString(const QString& key) {
  std::optional<AuthStorageBackend> backend = endpointBackend();
  if (!backend) return false;
  backend->remove(key);
  return true;
}

std::optional<QString> AuthStorage::readRegion() {
  return readString(QString::fromLatin1(kAppRegionKey));
}

http::AppRegion loadAppRegion() {
  return http::appRegionFrom(AuthStorage::readRegion());
}

std::optional<QString> readStoredApiEndpoint() {
  return AuthStorage::readString(QString::fromLatin1(kAppApiEndpointKey));
}

std::optional<QString> readStoredWsEndpoint() {
  return AuthStorage::readString(QString::fromLatin1(kAppWsEndpointKey));
}

} // namespace yorb::auth
