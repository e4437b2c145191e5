/*
 * Assembles the light and dark themes from their palettes, derives the dialog variant and keeps
 * the brightness now shown. The two base themes are built once, on first use, and shared by const
 * reference, while dialogTheme() returns a separate value. ThemeState stores only the brightness
 * and looks the theme up from it.
 */
#include "core/theme/Theme.h"

namespace yorb::theme {

Theme Theme::build(const ThemePalette& p) {
  Theme t;
  t.palette = p;
  t.colors = ColorScheme::from(p);
  t.text = TextTheme::from(p);
  t.input.filled = true;
  t.input.fill = p.inputFill;
  t.input.enabled = {};
  t.input.focused = {1.5, p.accent};
  t.input.error = {1, t.colors.error};
  t.input.focusedError = {1.5, t.colors.error};
  t.input.hint = t.text.bodyLarge.withColor(p.secondaryText).withSize(14);
  t.input.label = t.text.bodyLarge.withColor(p.secondaryText);
  t.dialog.title = t.text.titleLarge.withSize(17).withWeight(600).withColor(t.colors.onSurface);
  return t;
}

const Theme& Theme::light() {
  static const Theme theme = build(ThemePalette::light());
  return theme;
}

const Theme& Theme::dark() {
  static const Theme theme = build(ThemePalette::dark());
  return theme;
}

const Theme& Theme::of(Brightness brightness) {
  return brightness == Brightness::dark ? dark() : light();
}

Theme Theme::dialogTheme() const {
  Theme t = *this;
  // Deriving a second time would take another pixel off the text styles.
  if (isDialog) return t;
  t.isDialog = true;
  t.text = dialogTextTheme(text);
  // The explicit size keeps the dialog title at 17 px, although titleLarge in `t.text` has just
  // gone down to 16.
  t.dialog.title = text.titleLarge.withSize(17).withWeight(600).withColor(colors.onSurface);
  // Dialog fields are outlined rather than filled: they sit on the dialog's own surface.
  t.input.filled = false;
  t.input.contentPadding = QMargins(12, 9, 12, 9);
  t.input.label = dialogTextStyle(input.label);
  t.input.radius = 8;
  t.input.enabled = {1, withOpacity(colors.outline, 0.5)};
  t.input.focused = {1.2, colors.primary};
  t.input.error = {1, colors.error};
  t.input.focusedError = {1.2, colors.error};
  return t;
}

QColor Theme::selection() const {
  QColor c = palette.accent;
  // Replaces the accent's own alpha; the default 0x66 of 0xFF is 40 %.
  c.setAlpha(metrics.selectionAlpha);
  return c;
}

ThemeState& ThemeState::instance() {
  static ThemeState* state = new ThemeState; // lives for the process, like the screens using it
  return *state;
}

void ThemeState::setBrightness(Brightness brightness) {
  if (brightness == brightness_) return;
  // Stored before the signal, because slots read the new theme through current().
  brightness_ = brightness;
  Q_EMIT changed();
}

} // namespace yorb::theme
