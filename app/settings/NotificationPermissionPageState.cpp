/*
 * Keeps the page's status and loading flag in step with the permission service. Checks start at
 * construction and on each return to the foreground, while requests and opening the settings run
 * when called; status changes are announced through changed(). Overlapping checks are numbered so
 * that only the newest one may write its result.
 */
#include "settings/NotificationPermissionPageState.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <QGuiApplication>

namespace yorb::settings {

using Status = NotificationPermissionStatus;

// A null permission falls back to the installed service, which is fetched once here: installing
// another one later does not affect this page. Without a QGuiApplication there is no foreground
// signal to follow, and only explicit calls refresh the status.
NotificationPermissionPageState::NotificationPermissionPageState(
    std::shared_ptr<NotificationPermission> permission, QObject* parent)
    : QObject(parent), permission_(permission ? std::move(permission) : notificationPermission()) {
  // A change made in the system settings shows as soon as the user comes back.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) refreshStatus();
    });
  refreshStatus();
}

core::Task<void> NotificationPermissionPageState::refreshStatus() {
  co_await core::bindTo(this);
  const int check = ++checks_;
  // loading_ starts as true, so the first check emits nothing here and changed() first comes with
  // its result.
  if (!loading_) {
    loading_ = true;
    Q_EMIT changed();
  }
  std::shared_ptr<NotificationPermission> permission = permission_;
  core::Task<core::Outcome<Status>> checking = permission->check();
  const core::Outcome<Status> result = co_await checking;
  // If check 1 is still waiting when check 2 starts, checks_ is 2 and the late result of check 1
  // is dropped. The spinner then stays until check 2 ends.
  if (check != checks_) co_return;
  status_ = result.ok() ? result.value() : Status::denied;
  loading_ = false;
  Q_EMIT changed();
}

core::Task<void> NotificationPermissionPageState::request() {
  co_await core::bindTo(this);
  std::shared_ptr<NotificationPermission> permission = permission_;
  core::Task<core::Outcome<std::optional<Status>>> asking = permission->request();
  const core::Outcome<std::optional<Status>> result = co_await asking;
  if (!result.ok()) {
    core::requestToast(i18n::tr(u"settings_notification_open_settings_failed"), true);
    co_return;
  }
  status_ = result.value().value_or(Status::denied);
  Q_EMIT changed();
}

core::Task<void> NotificationPermissionPageState::openSettings() {
  co_await core::bindTo(this);
  std::shared_ptr<NotificationPermission> permission = permission_;
  core::Task<bool> opening = permission->openSettings();
  const bool opened = co_await opening;
  if (!opened) core::requestToast(i18n::tr(u"settings_notification_open_settings_failed"), true);
}

} // namespace yorb::settings
