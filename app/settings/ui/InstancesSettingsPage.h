#pragma once

// The instances settings section (the settings tab of the system page): the profiles of this
// installation with their windows, a row that opens a window for a further account, and the
// close-to-tray and start-at-login switches.

#include "settings/InstancesSettingsController.h"

#include <QWidget>

namespace yorb::core {
class SettingsCard;
class SettingsSwitchTile;
class SettingsTile;
} // namespace yorb::core

namespace yorb::settings {

class InstancesSettingsPage : public QWidget {
  Q_OBJECT
public:
  // Opens the controller (switch values, list) at once.
  explicit InstancesSettingsPage(InstancesSettingsController::Dependencies dependencies,
                                 QWidget* parent = nullptr);

  InstancesSettingsController& controller() const { return *controller_; }
  // The rows of the profiles card, the add row last; empty when the list is not shown.
  QList<core::SettingsTile*> instanceRows() const;
  core::SettingsSwitchTile* closeToTrayRow() const { return closeToTray_; }
  core::SettingsSwitchTile* autoStartRow() const { return autoStart_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void follow();
  void rebuildInstanceRows();

  InstancesSettingsController* controller_;
  QWidget* instancesGroup_ = nullptr;
  core::SettingsCard* instancesCard_ = nullptr;
  QList<core::SettingsTile*> instanceRows_;
  QList<ProfileInstanceInfo> shown_;
  core::SettingsSwitchTile* closeToTray_;
  core::SettingsSwitchTile* autoStart_;
};

} // namespace yorb::settings
