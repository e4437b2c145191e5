/*
 * Prepares the icon font, the application theme and the root overlay, then connects the toast,
 * link warning and snackbar hooks of the core to the widgets that show them.
 */
#include "core/ui/RootUi.h"

#include "core/links/LinkOpener.h"
#include "core/theme/AppIcons.h"
#include "core/toast/SnackbarSink.h"
#include "core/toast/ToastSink.h"
#include "core/ui/LinkSafetyWarningDialog.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SnackbarOverlay.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ToastOverlay.h"

namespace yorb::core {

void installRootUi(QWidget* rootWindow) {
  theme::loadIconFont();
  installApplicationTheme();
  OverlayHost::install(rootWindow);
  setToastSink([](const QString& text, bool isError) { showToast(text, isError); });
  setLinkSafetyWarningPresenter(showLinkSafetyWarningDialog);
  // Both callbacks look the overlay up at call time, so a request made while there is none is
  // dropped.
  setSnackbarSink({[](const SnackbarRequest& request) {
                     if (SnackbarOverlay* overlay = SnackbarOverlay::root()) overlay->show(request);
                   },
                   [] {
                     if (SnackbarOverlay* overlay = SnackbarOverlay::root())
                       overlay->closeCurrent();
                   }});
}

} // namespace yorb::core
