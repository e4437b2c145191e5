#pragma once

// The desktop tray host over the system tray. The menu is installed as the icon's context menu,
// which the desktop itself opens on a right click (on some desktops the click never reaches the
// application), so popping it up is left to the desktop.

#include "core/desktop/DesktopTrayHost.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace yorb::core {

class QtDesktopTrayHost : public QObject, public DesktopTrayHost {
  Q_OBJECT
public:
  QtDesktopTrayHost();
  ~QtDesktopTrayHost() override;

  bool isAvailable() const override;
  Outcome<void> setIcon(const QString& assetPath) override;
  Outcome<void> setToolTip(const QString& text) override;
  void setContextMenu(const QList<TrayMenuItem>& items) override;
  void popUpContextMenu() override {}
  void setEventListener(EventListener listener) override { listener_ = std::move(listener); }

  QSystemTrayIcon& icon() { return icon_; }

private:
  void activated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon icon_;
  std::unique_ptr<QMenu> menu_;
  EventListener listener_;
};

} // namespace yorb::core
