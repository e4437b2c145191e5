#pragma once

// What the devices page shows: the device sessions, whether a load runs, and which removals run.
// The page draws it; its toasts go through the toast sink.

#include "settings/DeviceService.h"

#include <QObject>
#include <QSet>

#include <functional>

namespace yorb::settings {

class DeviceManagementPageState : public QObject {
  Q_OBJECT
public:
  explicit DeviceManagementPageState(QObject* parent = nullptr);

  // Creates the device service (once; a second call is refused) and starts the first load. The
  // binder is AuthService.bindHttpClient; none leaves the client unbound (tests).
  bool initState(const std::function<void(http::HttpClient*)>& bindHttpClient);

  DeviceService* deviceService() const { return deviceService_; }
  const QList<DeviceSession>& devices() const { return devices_; }
  bool loading() const { return loading_; }
  const QSet<QString>& removingIds() const { return removingIds_; }
  bool isRemoving(const DeviceSession& session) const {
    return removingIds_.contains(session.sessionId.trimmed());
  }

  core::Task<void> loadDevices();
  core::Task<void> removeDevice(DeviceSession session);

Q_SIGNALS:
  void devicesChanged();
  void loadingChanged(bool loading);
  void removingChanged(const QString& sessionId);

private:
  void setLoading(bool loading);

  DeviceService* deviceService_ = nullptr;
  QList<DeviceSession> devices_;
  bool loading_ = true;
  QSet<QString> removingIds_;
};

} // namespace yorb::settings
