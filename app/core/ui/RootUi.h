#pragma once

class QWidget;

namespace yorb::core {

// Everything the root window needs before screens, dialogs and toasts can show: the application
// theme, the icon font and the root overlay on `rootWindow`. One call from the entry point; the
// overlay stays on the window, so dialogs and toasts lie over the pages and the root overlay's
// banners alike, and the router counts its dialogs as routes to pop.
void installRootUi(QWidget* rootWindow);

} // namespace yorb::core
