#pragma once

// Whether the operating system lets the application post notifications. Desktop Linux asks for no
// permission, so this is an interface of ours: the desktop one reports and grants the permission
// and has no system settings page to open; tests install fakes that answer each status.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"

#include <QColor>

#include <memory>
#include <optional>

namespace yorb::settings {

YORB_ENUM(NotificationPermissionStatus, denied, granted, restricted, limited, permanentlyDenied,
          provisional)

// How the notification page shows a status: its text key and its colour.
struct NotificationStatusLook {
  const char16_t* textKey;
  QColor color;
};
NotificationStatusLook notificationStatusLook(NotificationPermissionStatus status);

class NotificationPermission {
public:
  virtual ~NotificationPermission() = default;
  // The current status, without asking the user.
  virtual core::Task<core::Outcome<NotificationPermissionStatus>> check() = 0;
  // Asks the user; the reply may carry no status for the notification permission.
  virtual core::Task<core::Outcome<std::optional<NotificationPermissionStatus>>> request() = 0;
  // Opens the application's page in the system settings; true when that worked.
  virtual core::Task<bool> openSettings() = 0;
};

// Desktop notifications need no permission here: granted, and no settings page to open.
class DesktopNotificationPermission final : public NotificationPermission {
public:
  core::Task<core::Outcome<NotificationPermissionStatus>> check() override;
  core::Task<core::Outcome<std::optional<NotificationPermissionStatus>>> request() override;
  core::Task<bool> openSettings() override;
};

// The permission service the notification page uses: the desktop one unless another was
// installed; installing none restores it.
std::shared_ptr<NotificationPermission> notificationPermission();
void setNotificationPermission(std::shared_ptr<NotificationPermission> permission);

} // namespace yorb::settings
