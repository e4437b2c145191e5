/*
 * Prepares an AppUpdater and guards access to it. init hands over the feed, then sets the
 * schedule, then starts the first background check, and stops at the first step that is refused.
 * checkInteractively works once ready_ is set and returns the updater's own outcome.
 */
#include "core/update/DesktopAutoUpdaterService.h"

#include "core/http/AppRegion.h"
#include "core/log/Log.h"
#include "core/update/AppcastUpdater.h"

namespace yorb::core {

QString desktopUpdateFeedUrl() {
  return http::defaultApiBaseUrl() + QStringLiteral("/app/appcast.xml?platform=") +
         QStringLiteral("macos");
}

DesktopAutoUpdaterService::DesktopAutoUpdaterService(std::shared_ptr<AppUpdater> updater,
                                                     QObject* parent)
    : QObject(parent), updater_(updater ? std::move(updater) : std::make_shared<AppcastUpdater>()) {
}

DesktopAutoUpdaterService::~DesktopAutoUpdaterService() = default;

Task<void> DesktopAutoUpdaterService::init() {
  co_await bindTo(this);
  const QString feed = desktopUpdateFeedUrl();
  const auto failed = [](const OutcomeError& error) {
    writeLog(QStringLiteral("DesktopAutoUpdater: init failed: ") + error.message);
  };
  const Outcome<void> handed = updater_->setFeedUrl(feed);
  // A refused feed ends init with ready_ still false: no schedule is set, and interactive checks
  // are refused.
  if (!handed.ok()) {
    failed(handed.error());
    co_return;
  }
  // Set before scheduling, since an interactive check needs the feed alone: a refused interval
  // skips the first background check but leaves checkInteractively working.
  ready_ = true;
  const Outcome<void> scheduled = updater_->setScheduledCheckInterval(kUpdateCheckIntervalSeconds);
  if (!scheduled.ok()) {
    failed(scheduled.error());
    co_return;
  }
  // Started, not awaited: the updater reports what a background check finds itself.
  updater_->checkForUpdates(true);
  writeLog(QStringLiteral("DesktopAutoUpdater: initialized with feed ") + feed);
}

Task<Outcome<void>> DesktopAutoUpdaterService::checkInteractively() {
  co_await bindTo(this);
  if (!ready_) {
    writeLog(QStringLiteral("DesktopAutoUpdater: updater not ready, interactive check refused"));
    co_return Outcome<void>::failure(QString::fromLatin1(kUpdaterNotReadyMessage));
  }
  Task<Outcome<void>> check = updater_->checkForUpdates(false);
  const Outcome<void> checked = co_await check;
  // The failure is logged here and still returned, so that the caller can tell the user.
  if (!checked.ok())
    writeLog(QStringLiteral("DesktopAutoUpdater: interactive check failed: ") +
             checked.error().message);
  co_return checked;
}

} // namespace yorb::core
