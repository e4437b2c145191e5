#include "core/ui/RootUi.h"

#include "core/theme/AppIcons.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

namespace yorb::core {

void installRootUi(QWidget* rootWindow) {
  theme::loadIconFont();
  installApplicationTheme();
  OverlayHost::install(rootWindow);
}

} // namespace yorb::core
