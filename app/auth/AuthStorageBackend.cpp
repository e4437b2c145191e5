/*
 * Forwards typed reads and writes to whichever of two stores the object was built with. Each
 * constructor fills one pointer and leaves the other null; the accessors test profileStore_ and
 * otherwise use preferences_ unchecked. Copies share the same store, which lets AuthStorage
 * capture a copy in a continuation and still change the same data.
 */
#include "auth/AuthStorageBackend.h"

#include "auth/AuthKeys.h"
#include "core/TestRun.h"
#include "core/prefs/Preferences.h"

namespace yorb::auth {

// The pointer must not be null: calls would then go to preferences_, which is null too.
AuthStorageBackend::AuthStorageBackend(std::shared_ptr<ProfileLocalStore> profileStore)
    : profileStore_(std::move(profileStore)) {}

AuthStorageBackend::AuthStorageBackend(std::shared_ptr<core::Preferences> preferences)
    : preferences_(std::move(preferences)) {}

// Writes to `error` only on failure, and only when the caller passed a pointer, so a success
// leaves the caller's old text there. The test-run check comes first, which keeps this function
// from opening the profile store in a test run.
std::optional<AuthStorageBackend> AuthStorageBackend::create(QString* error) {
  if (isTestRun()) {
    core::Preferences::Opened prefs = core::Preferences::open(core::Preferences::Scope::profile);
    if (!prefs.store && error) *error = prefs.error;
    if (!prefs.store) return std::nullopt;
    return AuthStorageBackend(prefs.store);
  }
  ProfileLocalStore::Opened store = ProfileLocalStore::instance();
  if (!store.store && error) *error = store.error;
  if (!store.store) return std::nullopt;
  return AuthStorageBackend(store.store);
}

std::optional<QString> AuthStorageBackend::getString(const QString& key) const {
  return profileStore_ ? profileStore_->getString(key) : preferences_->getString(key);
}

std::optional<qint64> AuthStorageBackend::getInt(const QString& key) const {
  return profileStore_ ? profileStore_->getInt(key) : preferences_->getInt(key);
}

// The profile store has its own getter for this value, so getInt with the same key is not a
// drop-in replacement there; the preferences read it as a plain integer.
std::optional<qint64> AuthStorageBackend::getAccessExpiresAtMs() const {
  return profileStore_ ? profileStore_->getAccessExpiresAtMs()
                       : preferences_->getInt(QString::fromLatin1(kAccessExpiresAtMsKey));
}

std::optional<bool> AuthStorageBackend::getBool(const QString& key) const {
  return profileStore_ ? profileStore_->getBool(key) : preferences_->getBool(key);
}

bool AuthStorageBackend::contains(const QString& key) const {
  return profileStore_ ? profileStore_->containsKey(key) : preferences_->contains(key);
}

void AuthStorageBackend::setString(const QString& key, const QString& value) {
  if (profileStore_) {
    profileStore_->setValue(key, StoreValue(value));
  } else {
    preferences_->setString(key, value);
  }
}

void AuthStorageBackend::setInt(const QString& key, qint64 value) {
  if (profileStore_) {
    profileStore_->setValue(key, StoreValue(value));
  } else {
    preferences_->setInt(key, value);
  }
}

void AuthStorageBackend::setBool(const QString& key, bool value) {
  if (profileStore_) {
    profileStore_->setValue(key, StoreValue(value));
  } else {
    preferences_->setBool(key, value);
  }
}

void AuthStorageBackend::remove(const QString& key) {
  if (profileStore_) {
    profileStore_->remove(key);
  } else {
    preferences_->remove(key);
  }
}

} // namespace yorb::auth
