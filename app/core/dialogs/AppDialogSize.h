#pragma once

#include "core/enums/EnumText.h"

#include <QSizeF>

namespace yorb::core {

// The three dialog widths, in logical pixels: compact 360, standard 480, wide 640.
YORB_ENUM(AppDialogSize, compact, standard, wide)

int appDialogWidth(AppDialogSize size);

// Windows narrower than this are compact: dialogs take the window width minus 32, dialog buttons
// get a 64 x 48 minimum and action lists open as bottom sheets.
inline constexpr qreal kCompactWindowWidth = 600;
inline constexpr qreal kCompactDialogMargin = 32;
inline constexpr qreal kDialogMaxHeightFraction = 0.8;

// True below 600 logical pixels; a width that is not a number is not compact.
bool isCompactWindowWidth(qreal width);

struct DialogConstraints {
  qreal minWidth = 0;
  qreal maxWidth = 0;
  qreal minHeight = 0;
  qreal maxHeight = 0;
};

// The box a dialog of `size` may take in a window: at most the size's width (the window width
// minus 32 on a compact window, never below 0) and 80 % of the window height.
DialogConstraints appDialogConstraints(QSizeF window, AppDialogSize size);

} // namespace yorb::core
