/*
 * Gives a main window its central widget, then restores the size measured beforehand.
 */
#include "core/ui/MainWindowContent.h"

#include <QMainWindow>

namespace yorb::core {

void setMainWindowContent(QMainWindow* window, QWidget* content) {
  const QSize size = window->size();
  window->setCentralWidget(content);
  window->resize(size);
}

} // namespace yorb::core
