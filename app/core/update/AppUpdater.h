#pragma once

// The automatic updater as the desktop updater service drives it: a feed URL, a scheduled check
// interval, and checks in the background or for the user. It presents what it finds itself.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QString>

namespace yorb::core {

class AppUpdater {
public:
  virtual ~AppUpdater() = default;
  virtual Outcome<void> setFeedUrl(const QString& url) = 0;
  virtual Outcome<void> setScheduledCheckInterval(int seconds) = 0;
  // Fails when the feed cannot be read; finding nothing newer is a success.
  virtual Task<Outcome<void>> checkForUpdates(bool inBackground) = 0;
};

} // namespace yorb::core
