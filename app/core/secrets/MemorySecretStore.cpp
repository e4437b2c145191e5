/*
 * Serves secrets from a hash and answers with futures that are already finished, or with the set
 * error while failure_ is not empty.
 */
#include "core/secrets/MemorySecretStore.h"

namespace yorb::core {

QFuture<SecretResult> MemorySecretStore::read(const QString& account) {
  if (!failure_.isEmpty()) return QtFuture::makeReadyFuture(SecretResult::failure(failure_));
  const auto it = entries_.constFind(account);
  // A missing account is a success without a value, which differs from a stored empty string.
  if (it == entries_.constEnd()) return QtFuture::makeReadyFuture(SecretResult::success());
  return QtFuture::makeReadyFuture(SecretResult::success(*it));
}

QFuture<SecretResult> MemorySecretStore::write(const QString& account, const QString& secret) {
  // Checked first, so a failing call leaves the entries unchanged.
  if (!failure_.isEmpty()) return QtFuture::makeReadyFuture(SecretResult::failure(failure_));
  entries_.insert(account, secret);
  return QtFuture::makeReadyFuture(SecretResult::success());
}

QFuture<SecretResult> MemorySecretStore::remove(const QString& account) {
  if (!failure_.isEmpty()) return QtFuture::makeReadyFuture(SecretResult::failure(failure_));
  entries_.remove(account);
  return QtFuture::makeReadyFuture(SecretResult::success());
}

} // namespace yorb::core
