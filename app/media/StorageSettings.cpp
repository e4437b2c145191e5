/*
 * Both clean-ups look up the store's active user at the time of the call and treat having none as
 * nothing to do.
 */
#include "media/StorageSettings.h"

#include "media/UserImageCacheManager.h"
#include "store/LocalDb.h"

namespace yorb::settings {

void StorageSettings::clearImageCache() {
  // No user and a blank id end in the same empty case.
  const QString id = store::LocalDb::activeUserId().value_or(QString()).trimmed();
  if (id.isEmpty()) return;
  chat::UserImageCacheManager::forUser(id)->clear();
}

core::Task<core::Outcome<bool>> StorageSettings::clearLocalData() {
  if (!store::LocalDb::activeUserId()) co_return core::Outcome<bool>::success(false);
  co_return co_await store::LocalDb::recreateSchema();
}

} // namespace yorb::settings
