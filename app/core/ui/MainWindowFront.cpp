#include "core/ui/MainWindowFront.h"

#include <QDebug>
#include <QWidget>

namespace yorb::core {

void bringMainWindowToFront(QWidget* window) {
  // showNormal() would also drop a maximised or full-screen state; only the minimising goes.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  qInfo().noquote() << QStringLiteral("🪟 Main window brought to front");
}

} // namespace yorb::core
