#include "core/desktop/ui/QtDesktopTrayHost.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>

namespace yorb::core {

QtDesktopTrayHost::QtDesktopTrayHost() {
  connect(&icon_, &QSystemTrayIcon::activated, this, &QtDesktopTrayHost::activated);
}

QtDesktopTrayHost::~QtDesktopTrayHost() {
  icon_.setContextMenu(nullptr);
}

bool QtDesktopTrayHost::isAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

Outcome<void> QtDesktopTrayHost::setIcon(const QString& assetPath) {
  // Read in the format its name gives: an icon left to guess it loads every image format plugin
  // to ask, before the first window is drawn.
  QImageReader reader(assetPath, QFileInfo(assetPath).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull())
    return Outcome<void>::failure(QStringLiteral("tray icon not found: ") + assetPath);
  icon_.setIcon(QIcon(QPixmap::fromImage(image)));
  icon_.show();
  return Outcome<void>::success();
}

Outcome<void> QtDesktopTrayHost::setToolTip(const QString& text) {
  icon_.setToolTip(text);
  return Outcome<void>::success();
}

void QtDesktopTrayHost::setContextMenu(const QList<TrayMenuItem>& items) {
  auto menu = std::make_unique<QMenu>();
  for (const TrayMenuItem& item : items) {
    if (item.isSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.label);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] {
      if (listener_) listener_(TrayEvent{TrayEventKind::menuItemClick, id});
    });
  }
  icon_.setContextMenu(menu.get());
  menu_ = std::move(menu);
}

void QtDesktopTrayHost::activated(QSystemTrayIcon::ActivationReason reason) {
  if (!listener_) return;
  // The system tray reports clicks, not button presses: a click is the press that matters here.
  switch (reason) {
  case QSystemTrayIcon::Trigger:
    listener_(TrayEvent{TrayEventKind::mouseDown});
    return;
  case QSystemTrayIcon::Context:
    listener_(TrayEvent{TrayEventKind::rightMouseDown});
    return;
  case QSystemTrayIcon::DoubleClick:
  case QSystemTrayIcon::MiddleClick:
  case QSystemTrayIcon::Unknown:
    return;
  }
}

} // namespace yorb::core
