#pragma once

#include "core/theme/Theme.h"

class QWidget;

namespace yorb::core {

// The theme a widget draws in: the application's current one, or its dialog theme inside a
// dialog. Painted widgets read it in paintEvent and repaint on ThemeState::changed().
const theme::Theme& themeOf(const QWidget* widget);

// The dialog theme of the current brightness.
const theme::Theme& currentDialogTheme();

// Makes `scope` and everything in it use the dialog theme (its fonts and its outlined fields);
// follows theme changes.
void setDialogThemeScope(QWidget* scope);

// Gives the application the palette, base font and style sheet of the current theme, now and at
// every change of ThemeState. Called once by the entry point (and by screen tests).
void installApplicationTheme();

// Sets a widget's font and text colour from a text style (a label's colour goes through its
// palette, which the application style sheet leaves alone).
void applyTextStyle(QWidget* widget, const theme::TextStyle& style);

} // namespace yorb::core
