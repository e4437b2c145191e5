#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>

namespace yorb::theme {

struct ThemePalette;

// One text style: sizes are logical pixels; a missing size means the toolkit's default of 14.
struct TextStyle {
  std::optional<qreal> size;
  int weight = 400; // 100..900
  QColor color;
  qreal letterSpacing = 0;
  std::optional<qreal> lineHeight; // a multiple of the size

  qreal sizeOr(qreal fallback = kDefaultSize) const { return size.value_or(fallback); }
  TextStyle withSize(qreal px) const;
  TextStyle withWeight(int w) const;
  TextStyle withColor(QColor c) const;

  static constexpr qreal kDefaultSize = 14;
};

struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  static TextTheme from(const ThemePalette& palette);
};

// A dialog's version of a style: one pixel smaller, clamped to 10..64 (no size counts as 14).
TextStyle dialogTextStyle(const TextStyle& style);

// The text theme inside dialogs: the title, body and large and medium label styles get
// dialogTextStyle; the small label, display and headline styles stay as they are.
TextTheme dialogTextTheme(const TextTheme& base);

// The user-interface font families in order of preference; the first one the system has wins, so
// Latin and Chinese text both render with a face made for the screen.
const QStringList& uiFontFamilies();

// The font of a style, in the user-interface families.
QFont fontFor(const TextStyle& style);

// The font of a style in monospace families (Latin first, then a CJK face of the same widths),
// for source text and code.
QFont monospaceFontFor(const TextStyle& style);

} // namespace yorb::theme
