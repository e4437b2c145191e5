#pragma once

#include <QMainWindow>

namespace yorb::host {

// The main window. Its initial size is the host's; installing the library's content keeps it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  void setContent(QWidget* content);  // keeps the current geometry
};

}  // namespace yorb::host
