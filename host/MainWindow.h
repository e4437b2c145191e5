#pragma once

#include <QMainWindow>

namespace yorb::host {

// The main window. Its initial size is the host's; the library installs its content keeping it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace yorb::host
