/*
 * Splits auth data between two places: the access and refresh tokens go to the secret store, other
 * keys to the backend. Backend calls finish before they return, while token calls give futures
 * whose continuations copy the shared pointers and names they need. HeldSecrets sits in front of
 * the secret store: it is asked first on a read, filled when a write is refused and emptied when a
 * write succeeds or a removal starts. The static string functions need no AuthStorage object, as
 * they open the endpoint store anew on each call.
 */
#include "auth/AuthStorage.h"

#include "auth/AuthKeys.h"
#include "core/prefs/Preferences.h"
#include "core/profile/AppProfile.h"

#include <QDebug>

namespace yorb::auth {

namespace {

// Picks the route in read and write: a key that does not match here is stored as a plain value in
// the backend.
bool isToken(const QString& key) {
  return key == QLatin1String(kAccessTokenKey) || key == QLatin1String(kRefreshTokenKey);
}

// The endpoint keys' store: the profile's, or the preference store in a test run.
std::optional<AuthStorageBackend> endpointBackend() {
  const ProfileLocalStore::Opened store = ProfileLocalStore::instanceUnlessTest();
  if (store.store) return AuthStorageBackend(store.store);
  // An error ends the search, so a profile store that failed to open is not silently replaced by
  // the preferences; they are tried only when there is neither a store nor an error.
  if (!store.error.isEmpty()) return std::nullopt;
  const core::Preferences::Opened prefs =
      core::Preferences::open(core::Preferences::Scope::profile);
  if (!prefs.store) return std::nullopt;
  return AuthStorageBackend(prefs.store);
}

// Takes the store and the held secrets as arguments instead of being a member, so that
// clearSessionKeys can call it from a continuation. The held value is dropped before the store
// answers: even if the removal fails, later reads no longer find it in memory. The failure still
// reaches the caller in the result.
QFuture<core::SecretResult> removeEntry(core::SecretStore* secrets,
                                        const std::shared_ptr<HeldSecrets>& held,
                                        const QString& account) {
  held->drop(account);
  return secrets->remove(account).then([held](const core::SecretResult& result) {
    if (!result.ok) held->noticeUnavailable(result.error);
    return result;
  });
}

} // namespace

// None means that nothing is held; a held empty string comes back as a value.
std::optional<QString> HeldSecrets::value(const QString& account) const {
  const auto it = held_.constFind(account);
  if (it == held_.constEnd()) return std::nullopt;
  return *it;
}

void HeldSecrets::noticeUnavailable(const QString& error) {
  // The flag is never reset, so later errors are not logged here, even when their text differs.
  if (noticed_) return;
  noticed_ = true;
  qWarning().noquote() << QStringLiteral("⚠️ Secure credential store unavailable (") + error +
                              QStringLiteral("): sign-in will not be remembered on this machine");
}

std::shared_ptr<HeldSecrets> HeldSecrets::process() {
  static const auto held = std::make_shared<HeldSecrets>();
  return held;
}

// The secret store is kept as a plain pointer and must outlive this object and its pending calls.
// A null `held` is replaced here, which lets the other methods use held_ without a check.
AuthStorage::AuthStorage(AuthStorageBackend backend, core::SecretStore& secrets,
                         QString profileName, std::shared_ptr<HeldSecrets> held)
    : backend_(std::move(backend)), secrets_(&secrets), profileName_(std::move(profileName)),
      held_(held ? std::move(held) : std::make_shared<HeldSecrets>()) {}

std::unique_ptr<AuthStorage> AuthStorage::create(QString* error) {
  std::optional<AuthStorageBackend> backend = AuthStorageBackend::create(error);
  if (!backend) return nullptr;
  return forProcess(std::move(*backend));
}

std::unique_ptr<AuthStorage> AuthStorage::forProcess(AuthStorageBackend backend) {
  return std::make_unique<AuthStorage>(std::move(backend), core::SecretStore::instance(),
                                       core::AppProfile::current().name, HeldSecrets::process());
}

// Profile "work" and key "k" give "work/k". Reads, writes and removals must build the same name,
// and a changed format would leave stored entries unreachable.
QString AuthStorage::secretAccount(const QString& profileName, const QString& key) {
  return profileName + QLatin1Char('/') + key;
}

QFuture<core::SecretResult> AuthStorage::readSecretEntry(const QString& account) const {
  // The held value wins because it comes from a refused write and so may be newer than what the
  // store has.
  if (const std::optional<QString> held = held_->value(account))
    return QtFuture::makeReadyFuture(core::SecretResult::success(*held));
  return secrets_->read(account).then([held = held_](const core::SecretResult& result) {
    if (!result.ok) held->noticeUnavailable(result.error);
    return result;
  });
}

// The result is passed on unchanged: a refused write reports failure although readSecretEntry will
// now find the value in memory. Memory changes only once the store has answered, so a read before
// that can still see the older value.
QFuture<core::SecretResult> AuthStorage::writeSecretEntry(const QString& account,
                                                          const QString& secret) {
  return secrets_->write(account, secret)
      .then([held = held_, account, secret](const core::SecretResult& result) {
        if (result.ok) {
          // Without this, a value held from an earlier refusal would keep hiding the one just
          // stored.
          held->drop(account);
        } else {
          held->hold(account, secret);
          held->noticeUnavailable(result.error);
        }
        return result;
      });
}

QFuture<core::SecretResult> AuthStorage::removeSecretEntry(const QString& account) {
  return removeEntry(secrets_, held_, account);
}

QFuture<core::SecretResult> AuthStorage::readSecret(const QString& key) const {
  return readSecretEntry(secretAccount(profileName_, key));
}

QFuture<std::optional<QString>> AuthStorage::read(const QString& key) const {
  if (!isToken(key)) return QtFuture::makeReadyFuture(backend_.getString(key));
  return readSecret(key).then([backend = backend_, key](const core::SecretResult& result) {
    // A failed read and a successful one without an entry both fall through to the backend. The
    // reason for a failure is lost here; readSecret keeps it.
    if (result.ok && result.value) return result.value;
    return backend.getString(key); // left there by an earlier version
  });
}

QFuture<core::SecretResult> AuthStorage::write(const QString& key, const QString& value) {
  if (!isToken(key)) {
    backend_.setString(key, value);
    return QtFuture::makeReadyFuture(core::SecretResult::success());
  }
  return writeSecretEntry(secretAccount(profileName_, key), value)
      .then([backend = backend_, key](const core::SecretResult& result) mutable {
        // Runs after the store has confirmed the token, so a refused write leaves the backend's
        // copy in place.
        if (result.ok && backend.contains(key)) backend.remove(key);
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

// Runs as a chain: access entry, its backend copy, refresh entry, its backend copy, then the other
// keys. Account names are built up front because the later steps cannot use `this`. The work is
// complete only when the returned future finishes.
QFuture<void> AuthStorage::clearSessionKeys() {
  const QString access = QString::fromLatin1(kAccessTokenKey);
  const QString refresh = QString::fromLatin1(kRefreshTokenKey);
  const QString refreshAccount = secretAccount(profileName_, refresh);
  // The continuations hold what they use: the storage may be gone when the store answers.
  return removeEntry(secrets_, held_, secretAccount(profileName_, access))
      .then([secrets = secrets_, held = held_, backend = backend_, access,
             refreshAccount](const core::SecretResult&) mutable {
        // Done whatever the secret store answered, since read falls back to the backend and would
        // still find a token left there.
        backend.remove(access);
        // This returns a future, so the chain is unwrapped to make the next step wait for the
        // refresh entry's removal.
        return removeEntry(secrets, held, refreshAccount);
      })
      .unwrap()
      .then([backend = backend_, refresh](const core::SecretResult&) mutable {
        backend.remove(refresh);
        // Entries 0 and 1 are skipped as the two tokens handled above, so the order of
        // kSessionKeys matters: another key placed there would not be removed. With twelve keys
        // the loop covers 2 to 11.
        for (std::size_t i = 2; i < kSessionKeys.size(); ++i) {
          backend.remove(QString::fromLatin1(kSessionKeys[i]));
        }
      });
}

// None stands both for a store that cannot be opened and for a key without a value.
std::optional<QString> AuthStorage::readString(const QString& key) {
  const std::optional<AuthStorageBackend> backend = endpointBackend();
  if (!backend) return std::nullopt;
  return backend->getString(key);
}

// False means that no store could be opened and nothing was written.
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
  // A missing region is passed on as none, which leaves the choice of a default to appRegionFrom.
  return http::appRegionFrom(AuthStorage::readRegion());
}

std::optional<QString> readStoredApiEndpoint() {
  return AuthStorage::readString(QString::fromLatin1(kAppApiEndpointKey));
}

std::optional<QString> readStoredWsEndpoint() {
  return AuthStorage::readString(QString::fromLatin1(kAppWsEndpointKey));
}

} // namespace yorb::auth
