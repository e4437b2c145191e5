#pragma once

#include "core/secrets/SecretStore.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace yorb::core {

// The system keychain through QtKeychain (Secret Service or KWallet on Linux). QtKeychain lives in
// a module of its own (libyorb_keychain.so), loaded at the first call, so that a start that asks
// the keychain nothing maps none of it. Never falls back to a plain-text file: when no keychain is
// there, or the module cannot be loaded, calls fail.
class KeychainSecretStore : public SecretStore {
public:
  explicit KeychainSecretStore(QString service = QString::fromLatin1(kSecretServiceName));
  // Tests: the module files to try instead of the standard places.
  KeychainSecretStore(QString service, QStringList moduleCandidates);
  ~KeychainSecretStore() override;

  QFuture<SecretResult> read(const QString& account) override;
  QFuture<SecretResult> write(const QString& account, const QString& secret) override;
  QFuture<SecretResult> remove(const QString& account) override;

private:
  // The module's store, loaded on the first call; null when the module cannot be loaded, with
  // failure_ saying why (logged once).
  SecretStore* backend();

  QString service_;
  QStringList candidates_;
  std::unique_ptr<SecretStore> backend_;
  std::optional<QString> failure_;
};

// The module's entry point, a C name so that it is found by name; the number changes with the
// faces of SecretStore.h. The caller owns the store it gives.
inline constexpr const char* kKeychainModuleEntry = "yorb_keychain_store_v1";
using KeychainModuleEntry = SecretStore* (*)(const QString& service);
inline constexpr const char* kKeychainModuleFileName = "libyorb_keychain.so";

} // namespace yorb::core
