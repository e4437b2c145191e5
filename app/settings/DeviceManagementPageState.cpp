/*
 * Keeps the list of signed-in device sessions and removes single ones through a service created in
 * initState(), which must run before anything can load. Results reach the page by signals and
 * toasts, and a successful removal loads the list again.
 */
#include "settings/DeviceManagementPageState.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

namespace yorb::settings {

DeviceManagementPageState::DeviceManagementPageState(QObject* parent) : QObject(parent) {}

bool DeviceManagementPageState::initState(
    const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (deviceService_) {
    core::writeLog(QStringLiteral("[DeviceManagement] device service set twice, refused"));
    return false;
  }
  // The service is a child of this object and is destroyed with it.
  deviceService_ = (new DeviceService(this))->bindAuth(bindHttpClient);
  core::Task<void> started = loadDevices();
  return true;
}

void DeviceManagementPageState::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  Q_EMIT loadingChanged(loading);
}

core::Task<void> DeviceManagementPageState::loadDevices() {
  co_await core::bindTo(this);
  if (!deviceService_) co_return;
  setLoading(true);
  DeviceListResult result = co_await deviceService_->listSessions();
  // On failure the earlier list stays in place and only a toast is shown.
  if (result.ok) {
    devices_ = std::move(result.sessions);
    Q_EMIT devicesChanged();
  }
  setLoading(false);
  if (!result.ok) {
    const QString text = result.error.trimmed().isEmpty()
                             ? i18n::tr(u"device_management_load_failed")
                             : result.error;
    core::requestToast(text, true);
  }
}

core::Task<void> DeviceManagementPageState::removeDevice(DeviceSession session) {
  co_await core::bindTo(this);
  // The trimmed id is the key for the request, the busy set and the signals alike.
  const QString id = session.sessionId.trimmed();
  if (!deviceService_ || id.isEmpty() || removingIds_.contains(id)) co_return;
  // Entered before the wait, so a second removal of the same session is ignored while others may
  // run beside it.
  removingIds_.insert(id);
  Q_EMIT removingChanged(id);
  http::ApiResult<> result = co_await deviceService_->removeSession(id);
  // Cleared on every answer, so a failure never leaves the tile busy.
  removingIds_.remove(id);
  Q_EMIT removingChanged(id);
  if (result.success) {
    core::requestToast(i18n::tr(u"device_management_remove_success"), false);
    co_await loadDevices();
    co_return;
  }
  const QString text = result.message.trimmed().isEmpty()
                           ? i18n::tr(u"device_management_remove_failed")
                           : result.message;
  core::requestToast(text, true);
}

} // namespace yorb::settings
