#pragma once

// The state and actions of the instances settings section: the profiles and their windows, the
// close-to-tray switch and the start-at-login switch. Its page draws it; it lives with the page,
// so a list that arrives after the page closed is dropped.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "settings/ProfileInstanceManager.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace yorb::core {
class DesktopWindowController;
class LaunchAtStartupController;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::settings {

class ProfileInstanceWatcher;

// After starting a new account window, the list is read again this much later.
inline constexpr int kAddAccountReloadDelayMs = 1000;

// The row of a profile: the trimmed name of who is signed in, else "not logged in"; the profile's
// name, marked when it is this instance or another one that runs.
QString instanceRowTitle(const ProfileInstanceInfo& info);
QString instanceRowSubtitle(const ProfileInstanceInfo& info);

class InstancesSettingsController : public QObject {
  Q_OBJECT
public:
  struct Dependencies {
    core::DesktopWindowController* window = nullptr;
    core::LaunchAtStartupController* launchAtStartup = nullptr;
    ProfileInstanceManager* manager = nullptr; // none: one of its own
    std::function<bool()> isTestRun;           // none: the process's
    core::TimerSource* timers = nullptr;       // none: the system's
  };

  explicit InstancesSettingsController(Dependencies dependencies, QObject* parent = nullptr);
  // The window and login-item controllers the desktop start-up registered.
  static Dependencies fromRegistry(core::ServiceRegistry& registry);

  // Takes the switches' values and loads the list; from then on the list is read again whenever
  // a profile starts, ends, signs in or out.
  void open();
  core::Task<void> reload();
  // Brings the profile to the front or starts it, then reads the list again.
  core::Task<void> openInstance(QString name);
  // Starts a window for a further account, waits 1 s and reads the list again.
  core::Task<void> addAccountWindow();
  void setCloseToTray(bool value);
  void setAutoStart(bool value);

  // The profile rows are left out in a test run.
  bool showsInstances() const { return !isTestRun_(); }
  bool closeToTray() const { return closeToTray_; }
  // Without a tray icon closing cannot hide the window, so the switch has nothing to do.
  bool closeToTrayAvailable() const;
  bool autoStart() const { return autoStart_; }
  const QList<ProfileInstanceInfo>& instances() const { return instances_; }
  ProfileInstanceManager& manager() const { return *manager_; }

Q_SIGNALS:
  void changed();

private:
  core::DesktopWindowController* window_;
  core::LaunchAtStartupController* launchAtStartup_;
  ProfileInstanceManager* manager_;
  std::function<bool()> isTestRun_;
  core::TimerSource* timers_;
  bool closeToTray_ = true;
  bool autoStart_ = false;
  QList<ProfileInstanceInfo> instances_;
  ProfileInstanceWatcher* watcher_;
};

} // namespace yorb::settings
