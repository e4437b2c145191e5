#pragma once

#include <QPalette>
#include <QString>

namespace yorb::theme {

class Theme;

// The style sheet of the stock widgets (buttons, text fields, scroll bars, menus, tool tips, item
// views) in a theme. It sets no fonts and no label colours: widgets get those from the palette and
// from their own setFont, which a style sheet rule would override.
//
// Buttons take a "variant" property: none is a tonal button, "filled" the accent button, "text" a
// flat button in the primary colour; "destructive" paints a text button in the error colour and
// "compact" gives it the 64 x 48 minimum of compact windows.
QString appStyleSheet(const Theme& theme);

// The rules a dialog adds over the application's: outlined text fields of the dialog theme.
QString dialogStyleSheet(const Theme& dialogTheme);

// The application palette of a theme (window, text, base, highlight, placeholder, link...).
QPalette appPalette(const Theme& theme);

// "#AARRGGBB" as style sheets read it ("rgba()" would round the alpha).
QString cssColor(const QColor& color);

} // namespace yorb::theme
