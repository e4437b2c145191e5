/*
 * Turns a window size and a dialog size into upper bounds for the dialog's box, while the minimums
 * stay at 0.
 */
#include "core/dialogs/AppDialogSize.h"

#include <cmath>

namespace yorb::core {

int appDialogWidth(AppDialogSize size) {
  switch (size) {
  case AppDialogSize::compact:
    return 360;
  case AppDialogSize::standard:
    return 480;
  case AppDialogSize::wide:
    return 640;
  }
  return 480;
}

bool isCompactWindowWidth(qreal width) {
  return !std::isnan(width) && width < kCompactWindowWidth;
}

DialogConstraints appDialogConstraints(QSizeF window, AppDialogSize size) {
  DialogConstraints c;
  // A window 400 wide is compact and gives 368; one 20 wide would give -12 and is held at 0.
  c.maxWidth = isCompactWindowWidth(window.width())
                   ? qMax(qreal(0), window.width() - kCompactDialogMargin)
                   : qreal(appDialogWidth(size));
  c.maxHeight = qMax(qreal(0), window.height() * kDialogMaxHeightFraction);
  return c;
}

} // namespace yorb::core
