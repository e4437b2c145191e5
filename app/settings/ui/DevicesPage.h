#pragma once

// The devices page ("/settings/devices"): the account's signed-in devices, each with its state,
// log-out on this device and remove on the others.

#include "settings/DeviceManagementPageState.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace yorb::core {
class CircularProgressIndicator;
class IconButton;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::settings {

// One device: platform icon and name, status and current chips, id and times, and either the
// log-out button (this device) or the remove button (the others).
class DeviceSessionTile : public QWidget {
  Q_OBJECT
public:
  DeviceSessionTile(const DeviceSession& session, bool busy, QWidget* parent = nullptr);

  const DeviceSession& session() const { return session_; }
  // Busy: the remove button is disabled and shows a small spinner in place of its label.
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* logoutButton() const { return logout_; }

Q_SIGNALS:
  void removeRequested(const DeviceSession& session);
  void logoutRequested();

protected:
  void paintEvent(QPaintEvent*) override;

private:
  DeviceSession session_;
  bool busy_ = false;
  QPushButton* remove_ = nullptr;
  QPushButton* logout_ = nullptr;
  core::CircularProgressIndicator* spinner_ = nullptr;
};

class DeviceManagementPage : public QWidget {
  Q_OBJECT
public:
  // Creates the state and starts the first load; the binder is AuthService.bindHttpClient.
  DeviceManagementPage(core::ServiceRegistry& registry,
                       std::function<void(http::HttpClient*)> bindHttpClient,
                       QWidget* parent = nullptr);

  DeviceManagementPageState& state() const { return *state_; }
  QList<DeviceSessionTile*> tiles() const;
  bool showsProgress() const;
  QWidget* emptyItem() const { return empty_; }
  core::IconButton* refreshButton() const { return refresh_; }

  // The remove question for one device; confirming runs the removal.
  core::Task<void> confirmRemove(DeviceSession session);

private:
  void rebuildList();

  core::ServiceRegistry& registry_;
  DeviceManagementPageState* state_;
  QStackedLayout* stack_;
  QWidget* progressPage_;
  QWidget* listPage_;
  QVBoxLayout* column_;
  QPointer<QWidget> empty_;
  core::IconButton* refresh_;
  QHash<QString, DeviceSessionTile*> tilesById_;
};

} // namespace yorb::settings
