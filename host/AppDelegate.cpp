/*
 * Sets up the Qt application under the name Yorb and lets it outlive its last window.
 */
#include "AppDelegate.h"

namespace yorb::host {

AppDelegate::AppDelegate(int& argc, char** argv) : QApplication(argc, argv) {
  setQuitOnLastWindowClosed(false);
  setApplicationName(QStringLiteral("Yorb"));
  setOrganizationName(QStringLiteral("Yorb"));
}

}  // namespace yorb::host
