#pragma once

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::core {

// The outcome of one credential-store call. A read of a missing entry is ok with no value.
struct SecretResult {
  bool ok = true;
  std::optional<QString> value;
  QString error;

  static SecretResult success(std::optional<QString> v = std::nullopt) {
    return {true, std::move(v), {}};
  }
  static SecretResult failure(QString e) { return {false, std::nullopt, std::move(e)}; }
};

// The platform's secure credential store: secret entries named by service and account. The
// futures complete on the thread that started the call.
class SecretStore {
public:
  virtual ~SecretStore() = default;

  virtual QFuture<SecretResult> read(const QString& account) = 0;
  virtual QFuture<SecretResult> write(const QString& account, const QString& secret) = 0;
  // Removing an entry that does not exist succeeds.
  virtual QFuture<SecretResult> remove(const QString& account) = 0;

  // The process-wide store: in memory in a test run, else the system keychain.
  static SecretStore& instance();
  // Tests: replace the process-wide store (null puts back the default one on next use).
  static void setInstanceForTesting(std::unique_ptr<SecretStore> store);
};

// The service name every entry of this application is stored under.
inline constexpr const char* kSecretServiceName = "Yorb";

} // namespace yorb::core
