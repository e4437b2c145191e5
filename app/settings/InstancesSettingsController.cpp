/*
 * Keeps the profile list and the two switches of the instances section and signals changed()
 * whenever they are set. open() copies the switch values and starts reload(), which fetches the
 * profiles from the manager, stores them and gives their folders to the watcher. The watcher's
 * signal calls reload() again, so the list and the watched folders follow each other. The window
 * and login controllers may be null, while a manager exists from construction on.
 */
#include "settings/InstancesSettingsController.h"

#include "core/TestRun.h"
#include "core/async/Awaiters.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/desktop/LaunchAtStartupController.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "settings/ProfileInstanceWatcher.h"

namespace yorb::settings {

using core::Outcome;
using core::Task;

QString instanceRowTitle(const ProfileInstanceInfo& info) {
  const QString name = info.displayName ? text::trimmed(*info.displayName) : QString();
  return name.isEmpty() ? i18n::tr(u"system_instance_not_logged_in") : name;
}

QString instanceRowSubtitle(const ProfileInstanceInfo& info) {
  // The current instance is tested first, so it gets the "current" mark even when it is also
  // flagged as running.
  if (info.isCurrent)
    return info.name + QStringLiteral(" · ") + i18n::tr(u"system_instance_current");
  if (info.isRunning)
    return info.name + QStringLiteral(" · ") + i18n::tr(u"system_instance_running");
  return info.name;
}

InstancesSettingsController::InstancesSettingsController(Dependencies dependencies, QObject* parent)
    : QObject(parent), window_(dependencies.window), launchAtStartup_(dependencies.launchAtStartup),
      manager_(dependencies.manager),
      isTestRun_(dependencies.isTestRun ? std::move(dependencies.isTestRun)
                                        : std::function<bool()>([] { return isTestRun(); })),
      timers_(dependencies.timers ? dependencies.timers : &core::TimerSource::system()),
      watcher_(new ProfileInstanceWatcher(this)) {
  // manager() and the tasks dereference the pointer without a test, so a missing manager is
  // replaced here by one this object owns.
  if (!manager_) manager_ = new ProfileInstanceManager(this);
  connect(watcher_, &ProfileInstanceWatcher::changed, this, [this] { reload(); });
}

InstancesSettingsController::Dependencies
InstancesSettingsController::fromRegistry(core::ServiceRegistry& registry) {
  Dependencies dependencies;
  dependencies.window = registry.find<core::DesktopWindowController>();
  dependencies.launchAtStartup = registry.find<core::LaunchAtStartupController>();
  return dependencies;
}

bool InstancesSettingsController::closeToTrayAvailable() const {
  // With no window controller the answer is true; only a controller that reports no tray makes it
  // false.
  return !window_ || window_->isTrayAvailable();
}

void InstancesSettingsController::open() {
  // A missing controller leaves its switch at the value it had, at first on for close-to-tray and
  // off for auto start.
  if (window_) closeToTray_ = window_->closeToTray();
  if (launchAtStartup_) autoStart_ = launchAtStartup_->enabled();
  // Signalled before the load so that the switches can be drawn without waiting for the profiles;
  // reload() signals again once it has them.
  Q_EMIT changed();
  reload();
}

Task<void> InstancesSettingsController::reload() {
  co_await core::bindTo(this);
  if (!showsInstances()) co_return;
  Task<Outcome<QList<ProfileInstanceInfo>>> listing = manager_->listProfiles();
  const Outcome<QList<ProfileInstanceInfo>> listed = co_await listing;
  // On failure the earlier list and the earlier watch both stay in place.
  if (!listed.ok()) {
    core::writeLog(QStringLiteral("⚠️ Listing profiles failed: ") + listed.error().message);
    co_return;
  }
  instances_ = listed.value();
  QStringList folders;
  QStringList running;
  // This instance's own folder changes with its every write, and its row with this window.
  for (const ProfileInstanceInfo& info : std::as_const(instances_)) {
    if (info.isCurrent) continue;
    const QString folder = manager_->profileFolder(info.name);
    folders << folder;
    // The running folders are a subset of the watched ones: with a current, b running and c idle,
    // folders holds b and c, and running holds b.
    if (info.isRunning) running << folder;
  }
  // The watch is set anew on each successful load, because profiles may have been added or changed
  // their running state since the last one.
  watcher_->watch(manager_->profilesFolder(), folders, running);
  Q_EMIT changed();
}

Task<void> InstancesSettingsController::openInstance(QString name) {
  co_await core::bindTo(this);
  Task<Outcome<void>> opening = manager_->openInstance(name);
  const Outcome<void> opened = co_await opening;
  // A failed start ends here without a reload, so the rows stay as they were.
  if (!opened.ok()) {
    core::writeLog(QStringLiteral("⚠️ Opening instance failed: ") + opened.error().message);
    co_return;
  }
  Task<void> again = reload();
  co_await again;
}

Task<void> InstancesSettingsController::addAccountWindow() {
  co_await core::bindTo(this);
  Task<Outcome<void>> adding = manager_->addAccountWindow();
  const Outcome<void> added = co_await adding;
  if (!added.ok()) {
    core::writeLog(QStringLiteral("⚠️ Adding account window failed: ") + added.error().message);
    co_return;
  }
  // The wait runs on timers_, so a timer source given in the dependencies controls it.
  co_await core::delay(kAddAccountReloadDelayMs, *timers_);
  Task<void> again = reload();
  co_await again;
}

void InstancesSettingsController::setCloseToTray(bool value) {
  // Listeners of changed() see the new value before the window controller has been told of it.
  closeToTray_ = value;
  Q_EMIT changed();
  if (window_) window_->setCloseToTray(value);
}

void InstancesSettingsController::setAutoStart(bool value) {
  // The switch keeps the new position even when the change fails: that is only logged.
  autoStart_ = value;
  Q_EMIT changed();
  if (launchAtStartup_) launchAtStartup_->setEnabled(value);
}

} // namespace yorb::settings
