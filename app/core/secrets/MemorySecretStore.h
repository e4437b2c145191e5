#pragma once

#include "core/secrets/SecretStore.h"

#include <QHash>

namespace yorb::core {

// Keeps secrets in memory for the life of the object; used by test runs.
class MemorySecretStore : public SecretStore {
public:
  QFuture<SecretResult> read(const QString& account) override;
  QFuture<SecretResult> write(const QString& account, const QString& secret) override;
  QFuture<SecretResult> remove(const QString& account) override;

  // Tests: make the following calls fail with this error (empty: succeed again).
  void setFailure(const QString& error) { failure_ = error; }
  bool contains(const QString& account) const { return entries_.contains(account); }

private:
  QHash<QString, QString> entries_;
  QString failure_;
};

} // namespace yorb::core
