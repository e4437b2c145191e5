#pragma once

// The notification permission page ("/settings/notifications"): whether the system lets the
// application post notifications, asking for it or opening the system settings, and the way on
// to the agent notification preferences and the privacy page.

#include "settings/NotificationPermission.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace yorb::settings {

class NotificationPermissionPageState;
class SettingsActionRow;

class NotificationPermissionPage : public QWidget {
  Q_OBJECT
public:
  // `permission` defaults to the installed permission service.
  explicit NotificationPermissionPage(std::shared_ptr<NotificationPermission> permission = {},
                                      QWidget* parent = nullptr);

  NotificationPermissionPageState& state() const { return *state_; }
  bool showsSpinner() const;
  QLabel* statusText() const { return statusText_; }
  SettingsActionRow* requestRow() const { return request_; }
  SettingsActionRow* openSettingsRow() const { return openSettings_; }
  SettingsActionRow* agentNotificationsRow() const { return agents_; }
  SettingsActionRow* privacyRow() const { return privacy_; }

private:
  void follow();

  NotificationPermissionPageState* state_;
  QStackedLayout* stack_;
  QWidget* spinnerPage_;
  QLabel* statusText_;
  SettingsActionRow* request_;
  SettingsActionRow* openSettings_;
  SettingsActionRow* agents_;
  SettingsActionRow* privacy_;
};

} // namespace yorb::settings
