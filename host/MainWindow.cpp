/*
 * Titles the main window and starts it at 1200 by 800.
 */
#include "MainWindow.h"

namespace yorb::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Yorb"));
  resize(1200, 800);
}

}  // namespace yorb::host
