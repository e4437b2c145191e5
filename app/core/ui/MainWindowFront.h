#pragma once

class QWidget;

namespace yorb::core {

// Restores the main window when it is minimised (a maximised or full-screen one stays so), shows
// it, raises it and gives it the keyboard focus.
void bringMainWindowToFront(QWidget* window);

} // namespace yorb::core
