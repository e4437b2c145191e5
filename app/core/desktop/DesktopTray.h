#pragma once

// DesktopTray: the tray icon with its tooltip (named like the window) and its menu: show the
// window, check for an update, quit. Created, set up and registered (permanent) by the desktop
// start-up step; it reaches the window controller and the updater through the registry, so a
// menu action whose target is not registered does nothing (or logs, for the update check).

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/desktop/DesktopTrayHost.h"

#include <QList>
#include <QObject>
#include <QPropertyNotifier>
#include <QString>

#include <memory>
#include <optional>

namespace yorb::core {

class ServiceRegistry;
class DesktopAutoUpdaterService;

inline constexpr const char* kTrayIconAsset = ":/assets/images/tray_icon.png";
inline constexpr const char* kTrayShowWindowKey = "show_window";
inline constexpr const char* kTrayCheckUpdateKey = "check_update";
inline constexpr const char* kTrayQuitKey = "quit";

class DesktopTray : public QObject {
  Q_OBJECT
public:
  DesktopTray(std::unique_ptr<DesktopTrayHost> host, QString profileName, ServiceRegistry& registry,
              QObject* parent = nullptr);
  ~DesktopTray() override;

  // Icon, tooltip without a name, menu, event listening. Fails when the icon cannot be set.
  Outcome<void> init();
  void updateTooltip(const std::optional<QString>& name);
  // Builds the menu in the current language; a later translation table builds it again, since
  // the tray is set up before start-up installs the tables.
  void buildMenu();
  void handleTrayEvent(const TrayEvent& event);
  // The interactive update check of the menu; its failure becomes the toast update_check_failed.
  void checkForUpdates();

  const QList<TrayMenuItem>& menu() const { return menu_; }
  DesktopTrayHost& host() const { return *host_; }
  bool isAvailable() const { return host_->isAvailable(); }

private:
  Task<void> runUpdateCheck(DesktopAutoUpdaterService* updater);

  std::unique_ptr<DesktopTrayHost> host_;
  QString profileName_;
  ServiceRegistry& registry_;
  QList<TrayMenuItem> menu_;
  QPropertyNotifier translationsChanged_;
};

} // namespace yorb::core
