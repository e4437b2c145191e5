/*
 * Passes each read, write and remove on to a store that comes from a separately loaded module. All
 * three first ask backend(), which loads the module once and remembers either the store or the
 * reason there is none.
 */
#include "core/secrets/KeychainSecretStore.h"

#include "core/log/Log.h"
#include "core/modules/FeatureModule.h"

namespace yorb::core {

namespace {

// Without the build-path macro, `built` stays empty and is passed on like that.
QStringList standardCandidates() {
#ifdef YORB_KEYCHAIN_MODULE_BUILD_PATH
  const QString built = QStringLiteral(YORB_KEYCHAIN_MODULE_BUILD_PATH);
#else
  const QString built;
#endif
  return featureModuleCandidates(QString::fromLatin1(kKeychainModuleFileName), built);
}

// Wraps the error in a finished future, so callers handle a missing module like any other failed
// call.
QFuture<SecretResult> failed(const QString& error) {
  return QtFuture::makeReadyFuture(SecretResult::failure(error));
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : KeychainSecretStore(std::move(service), standardCandidates()) {}

KeychainSecretStore::KeychainSecretStore(QString service, QStringList moduleCandidates)
    : service_(std::move(service)), candidates_(std::move(moduleCandidates)) {}

KeychainSecretStore::~KeychainSecretStore() = default;

// After the first call either backend_ or failure_ is set, so a failed load is not tried again. A
// null result thus guarantees that *failure_ can be read.
SecretStore* KeychainSecretStore::backend() {
  if (backend_ || failure_) return backend_.get();
  QString error;
  const auto entry = reinterpret_cast<KeychainModuleEntry>(loadFeatureModuleEntry(
      candidates_, kKeychainModuleEntry, QStringLiteral("the keychain module"), &error));
  if (entry) backend_.reset(entry(service_));
  if (!backend_) {
    failure_ = entry ? QStringLiteral("the keychain module gave no store") : error;
    writeLog(QStringLiteral("[Keychain] ") + *failure_);
  }
  return backend_.get();
}

QFuture<SecretResult> KeychainSecretStore::read(const QString& account) {
  SecretStore* store = backend();
  return store ? store->read(account) : failed(*failure_);
}

QFuture<SecretResult> KeychainSecretStore::write(const QString& account, const QString& secret) {
  SecretStore* store = backend();
  return store ? store->write(account, secret) : failed(*failure_);
}

QFuture<SecretResult> KeychainSecretStore::remove(const QString& account) {
  SecretStore* store = backend();
  return store ? store->remove(account) : failed(*failure_);
}

} // namespace yorb::core
