/*
 * Maps each notification status to the text key and colour the page shows, answers for the desktop
 * with an immediate "granted", and holds the one shared slot for the permission service.
 * notificationPermission() fills an empty slot on demand, so a replacement has to be installed
 * before the code that uses it fetches the service.
 */
#include "settings/NotificationPermission.h"

namespace yorb::settings {

namespace {

using Status = NotificationPermissionStatus;

// QColor::fromRgba reads alpha first, so the leading FF makes these colours fully opaque.
const QColor kGranted = QColor::fromRgba(0xFF1E8E3E);
const QColor kRefused = QColor::fromRgba(0xFFB3261E);
const QColor kPartial = QColor::fromRgba(0xFFB26A00);

std::shared_ptr<NotificationPermission>& installed() {
  static std::shared_ptr<NotificationPermission> permission;
  return permission;
}

} // namespace

NotificationStatusLook notificationStatusLook(NotificationPermissionStatus status) {
  switch (status) {
  case Status::granted:
    return {u"settings_notification_status_granted", kGranted};
  case Status::permanentlyDenied:
    return {u"settings_notification_status_blocked", kRefused};
  case Status::denied:
    return {u"settings_notification_status_denied", kRefused};
  case Status::restricted:
    return {u"settings_notification_status_restricted", kRefused};
  case Status::limited:
    return {u"settings_notification_status_limited", kPartial};
  case Status::provisional:
    return {u"settings_notification_status_provisional", kPartial};
  }
  // Reached only by a value outside the enumerators. With no default case, the compiler can warn
  // when a new status is left unhandled.
  return {u"common_unknown_error", kRefused};
}

core::Task<core::Outcome<Status>> DesktopNotificationPermission::check() {
  co_return core::Outcome<Status>::success(Status::granted);
}

core::Task<core::Outcome<std::optional<Status>>> DesktopNotificationPermission::request() {
  co_return core::Outcome<std::optional<Status>>::success(Status::granted);
}

core::Task<bool> DesktopNotificationPermission::openSettings() {
  // The page state answers this false with its failure toast.
  co_return false;
}

std::shared_ptr<NotificationPermission> notificationPermission() {
  if (!installed()) installed() = std::make_shared<DesktopNotificationPermission>();
  return installed();
}

void setNotificationPermission(std::shared_ptr<NotificationPermission> permission) {
  installed() = std::move(permission);
}

} // namespace yorb::settings
