#include "MainWindow.h"

namespace yorb::host {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Yorb"));
  resize(1200, 800);
}

void MainWindow::setContent(QWidget* content) {
  const QRect frame = geometry();
  setCentralWidget(content);
  setGeometry(frame);
}

}  // namespace yorb::host
