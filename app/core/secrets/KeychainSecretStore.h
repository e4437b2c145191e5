#pragma once

#include "core/secrets/SecretStore.h"

namespace yorb::core {

// The system keychain through QtKeychain (Secret Service or KWallet on Linux). Never falls back
// to a plain-text file: when no keychain is there, calls fail.
class KeychainSecretStore : public SecretStore {
public:
  explicit KeychainSecretStore(QString service = QString::fromLatin1(kSecretServiceName));

  QFuture<SecretResult> read(const QString& account) override;
  QFuture<SecretResult> write(const QString& account, const QString& secret) override;
  QFuture<SecretResult> remove(const QString& account) override;

private:
  QString service_;
};

} // namespace yorb::core
