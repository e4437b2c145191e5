#pragma once

// What the notification permission page shows and runs: the last known status, the check behind
// the spinner (run when the page opens and each time the application comes back to the front),
// the request and the opening of the system settings. Results that arrive after the page closed
// are dropped with it.

#include "core/async/Task.h"
#include "settings/NotificationPermission.h"

#include <QObject>

#include <memory>

namespace yorb::settings {

class NotificationPermissionPageState : public QObject {
  Q_OBJECT
public:
  // Starts the first check.
  explicit NotificationPermissionPageState(std::shared_ptr<NotificationPermission> permission,
                                           QObject* parent = nullptr);

  NotificationPermissionStatus status() const { return status_; }
  bool loading() const { return loading_; }

  // A failing check reads as denied, without a toast.
  core::Task<void> refreshStatus();
  // A reply without the notification permission's status reads as denied; a failing request
  // shows "settings_notification_open_settings_failed" and keeps the status.
  core::Task<void> request();
  // Shows "settings_notification_open_settings_failed" when the settings did not open.
  core::Task<void> openSettings();

Q_SIGNALS:
  // The status or the loading flag changed (both at once after a check).
  void changed();

private:
  std::shared_ptr<NotificationPermission> permission_;
  NotificationPermissionStatus status_ = NotificationPermissionStatus::denied;
  bool loading_ = true;
  int checks_ = 0; // the latest check wins when the application comes back during one
};

} // namespace yorb::settings
