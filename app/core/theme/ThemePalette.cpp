/*
 * Holds the colour tables of the light and dark palettes and expands a palette into a full colour
 * scheme. ColorScheme::from() passes some roles on from the palette and picks most others by its
 * brightness, so that field has to match the palette's colours.
 */
#include "core/theme/ThemePalette.h"

namespace yorb::theme {

namespace {
// fromRgba() keeps the top byte as alpha, which QColor's QRgb constructor ignores; the translucent
// scrims depend on it.
QColor argb(QRgb value) {
  return QColor::fromRgba(value);
}
} // namespace

ThemePalette ThemePalette::light() {
  // Initialised by position: the values must follow the field order of ThemePalette, and the
  // compiler would not notice two swapped colours.
  return {Brightness::light, argb(0xFFFFFCF5), argb(0xFFE63946), argb(0xFFE8DDC8),
          argb(0xFFF7F0E0),  argb(0xFF2A2214), argb(0xFFFDF9EF), argb(0xFF7A6641),
          argb(0xFFE63946),  argb(0xFFB78A8A)};
}

ThemePalette ThemePalette::dark() {
  return {Brightness::dark, argb(0xFF241B0D), argb(0xFFFF5D6A), argb(0xFF4B3B1F), argb(0xFF302311),
          argb(0xFFF8F2E7), argb(0xFF181208), argb(0xFFC2B397), argb(0xFFFF5D6A), argb(0xFF8A5A5A)};
}

ThemePalette ThemePalette::of(Brightness brightness) {
  return brightness == Brightness::dark ? dark() : light();
}

ColorScheme ColorScheme::from(const ThemePalette& p) {
  const bool dark = p.brightness == Brightness::dark;
  ColorScheme s;
  s.brightness = p.brightness;
  // Both themes share one primary colour; the accent only changes the interactive details.
  s.primary = argb(0xFFE63946);
  s.onPrimary = argb(0xFFFFFFFF);
  s.primaryContainer = dark ? argb(0xFF5C1D22) : argb(0xFFFFDAD9);
  s.onPrimaryContainer = dark ? argb(0xFFFFDAD9) : argb(0xFF40000A);
  s.error = dark ? argb(0xFFFF8A80) : argb(0xFFBA1A1A);
  s.onError = dark ? argb(0xFF690005) : argb(0xFFFFFFFF);
  s.surface = p.surface;
  s.onSurface = p.text;
  s.onSurfaceVariant = p.secondaryText;
  s.surfaceContainer = dark ? argb(0xFF2C2213) : argb(0xFFFFFCF5);
  s.outline = dark ? argb(0xFF9C8C70) : argb(0xFF8C7B5E);
  s.outlineVariant = p.divider;
  s.background = p.background;
  s.shadow = argb(0xFF000000);
  s.scrim = dark ? argb(0x99000000) : argb(0x8A000000);
  return s;
}

QColor withOpacity(QColor color, qreal opacity) {
  // Multiplies the alpha instead of replacing it: a half-transparent colour at opacity 0.5 ends at
  // about 0.25.
  color.setAlphaF(float(color.alphaF() * qBound(0.0, opacity, 1.0)));
  return color;
}

} // namespace yorb::theme
