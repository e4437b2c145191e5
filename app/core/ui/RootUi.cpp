#include "core/ui/RootUi.h"

#include "core/theme/AppIcons.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ToastOverlay.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

namespace yorb::core {

void installRootUi(QWidget* rootWindow) {
  theme::loadIconFont();
  installApplicationTheme();
  OverlayHost::install(rootWindow);
  setToastSink([](const QString& text, bool isError) { showToast(text, isError); });
}

} // namespace yorb::core
