/*
 * Creates the process-wide secret store on first use and lets tests swap it.
 */
#include "core/secrets/SecretStore.h"

#include "core/TestRun.h"
#include "core/secrets/KeychainSecretStore.h"
#include "core/secrets/MemorySecretStore.h"

namespace yorb::core {

namespace {
std::unique_ptr<SecretStore>& processStore() {
  static std::unique_ptr<SecretStore> store;
  return store;
}
} // namespace

SecretStore& SecretStore::instance() {
  auto& store = processStore();
  if (!store) {
    if (isTestRun()) {
      store = std::make_unique<MemorySecretStore>();
    } else {
      store = std::make_unique<KeychainSecretStore>();
    }
  }
  return *store;
}

// The previous store is destroyed here, so references obtained earlier from instance() must no
// longer be used.
void SecretStore::setInstanceForTesting(std::unique_ptr<SecretStore> store) {
  processStore() = std::move(store);
}

} // namespace yorb::core
