#pragma once

class QMainWindow;
class QWidget;

namespace yorb::core {

// Installs the library's root content in the host's main window. The window keeps the size the
// host gave it; no position is set, so the window manager places the window (a position read
// from a window that was never shown is 0,0 and would pin it to the screen's corner).
void setMainWindowContent(QMainWindow* window, QWidget* content);

} // namespace yorb::core
