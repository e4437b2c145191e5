#pragma once

#include "core/update/AppUpdater.h"

#include <QStringList>

namespace yorb::test {

// An updater that records what it was asked and answers as told.
class FakeAppUpdater : public core::AppUpdater {
public:
  QStringList calls;    // "feed <url>", "interval <s>", "check background" / "check interactive"
  QString failFeed;     // non-empty: setFeedUrl fails with it
  QString failInterval; // non-empty: setScheduledCheckInterval fails with it
  QString failCheck;    // non-empty: checks fail with it

  core::Outcome<void> setFeedUrl(const QString& url) override {
    calls << QStringLiteral("feed ") + url;
    return failFeed.isEmpty() ? core::Outcome<void>::success()
                              : core::Outcome<void>::failure(failFeed);
  }
  core::Outcome<void> setScheduledCheckInterval(int seconds) override {
    calls << QStringLiteral("interval %1").arg(seconds);
    return failInterval.isEmpty() ? core::Outcome<void>::success()
                                  : core::Outcome<void>::failure(failInterval);
  }
  core::Task<core::Outcome<void>> checkForUpdates(bool inBackground) override {
    calls << (inBackground ? QStringLiteral("check background")
                           : QStringLiteral("check interactive"));
    if (!failCheck.isEmpty()) co_return core::Outcome<void>::failure(failCheck);
    co_return core::Outcome<void>::success();
  }
};

} // namespace yorb::test
