#pragma once

// The storage clean-ups of the settings, which account deletion runs too: emptying the image cache
// and the chat data of the user whose database is open. They reach only the caches and the store.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

namespace yorb::settings {

class StorageSettings {
public:
  StorageSettings() = delete;

  // Every cached picture of the store's active user, on disk and in memory; nothing without one.
  static void clearImageCache();
  // Drops and re-creates the tables of the open user database inside the database lock; nothing
  // (a success) when no user database is open.
  static core::Task<core::Outcome<bool>> clearLocalData();
};

} // namespace yorb::settings
