#pragma once

#include <QApplication>

namespace yorb::host {

// The application object. Closing the last window must not end the process: the tray stays.
class AppDelegate : public QApplication {
  Q_OBJECT
 public:
  AppDelegate(int& argc, char** argv);
};

}  // namespace yorb::host
