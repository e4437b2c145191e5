#pragma once

class QWidget;

namespace yorb::core {

// Everything the root window needs before screens, dialogs and toasts can show: the application
// theme, the icon font and the root overlay on `rootWindow`. One call from the entry point (the
// router later passes its navigator widget instead).
void installRootUi(QWidget* rootWindow);

} // namespace yorb::core
