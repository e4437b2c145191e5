#pragma once

// DesktopAutoUpdaterService: points the automatic updater at the service's update feed, lets it
// check daily in the background, and runs the interactive checks of the tray menu and the about
// page. Registered among the deferred services after the first frame; before that the tray finds
// no updater.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/update/AppUpdater.h"

#include <QObject>
#include <QString>

#include <memory>

namespace yorb::core {

inline constexpr int kUpdateCheckIntervalSeconds = 86400;
inline constexpr const char* kUpdaterNotReadyMessage = "desktop updater not initialized";

// The build-time base URL (never the region's) followed by "/app/appcast.xml?platform=macos".
QString desktopUpdateFeedUrl();

class DesktopAutoUpdaterService : public QObject {
  Q_OBJECT
public:
  // `updater` defaults to the appcast reader of this platform.
  explicit DesktopAutoUpdaterService(std::shared_ptr<AppUpdater> updater = {},
                                     QObject* parent = nullptr);
  ~DesktopAutoUpdaterService() override;

  bool ready() const { return ready_; }

  // Hands over the feed, sets the daily schedule and starts a background check. Never fails: a
  // failure is logged, and `ready` stays false only when the feed could not be handed over.
  Task<void> init();
  // Fails with "desktop updater not initialized" when not ready, else as the updater's check.
  Task<Outcome<void>> checkInteractively();

private:
  std::shared_ptr<AppUpdater> updater_;
  bool ready_ = false;
};

} // namespace yorb::core
