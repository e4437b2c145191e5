/*
 * Builds the text styles of a theme from its palette and turns a single style into a QFont. Styles
 * are plain values: the `with...` functions return changed copies, so a theme's table can be
 * adapted for dialogs without touching the original. The QFont takes over size, weight and letter
 * spacing; colour and line height stay in the TextStyle, and the painting code has to apply them
 * itself.
 */
#include "core/theme/TextStyles.h"

#include "core/startup/UiFontPreload.h"
#include "core/theme/ThemePalette.h"

#include <algorithm>

namespace yorb::theme {

TextStyle TextStyle::withSize(qreal px) const {
  TextStyle s = *this;
  s.size = px;
  return s;
}

TextStyle TextStyle::withWeight(int w) const {
  TextStyle s = *this;
  s.weight = w;
  return s;
}

TextStyle TextStyle::withColor(QColor c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}

TextTheme TextTheme::from(const ThemePalette& p) {
  auto style = [](qreal size, int weight, QColor color, qreal spacing = 0,
                  std::optional<qreal> height = std::nullopt) {
    return TextStyle{size, weight, color, spacing, height};
  };
  const QColor text = p.text;
  const QColor secondary = p.secondaryText;
  TextTheme t;
  t.displayLarge = style(57, 400, text, -0.25);
  t.displayMedium = style(45, 400, text);
  t.displaySmall = style(36, 400, text);
  t.headlineLarge = style(32, 400, text);
  t.headlineMedium = style(28, 400, text);
  t.headlineSmall = style(24, 400, text);
  t.titleLarge = style(17, 700, text, -0.1);
  t.titleMedium = style(15, 600, text);
  t.titleSmall = style(14, 600, text);
  t.bodyLarge = style(14, 400, text, 0, 1.42);
  t.bodyMedium = style(13, 400, text, 0, 1.38);
  t.bodySmall = style(12, 400, secondary, 0, 1.33);
  t.labelLarge = style(13, 600, text);
  t.labelMedium = style(12, 500, secondary);
  t.labelSmall = style(11, 500, secondary);
  return t;
}

// A 17 px style becomes 16, one without a size 13, and one of 10 stays at 10.
TextStyle dialogTextStyle(const TextStyle& style) {
  return style.withSize(std::clamp(style.sizeOr() - 1, qreal(10), qreal(64)));
}

TextTheme dialogTextTheme(const TextTheme& base) {
  TextTheme t = base;
  // The pointers lead into the copy `t`, so `base` keeps its sizes.
  for (TextStyle* s : {&t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
                       &t.bodySmall, &t.labelLarge, &t.labelMedium})
    *s = dialogTextStyle(*s);
  return t;
}

const QStringList& uiFontFamilies() {
  static const QStringList families = {QString::fromLatin1(core::kUiFontFamily),
                                       QStringLiteral("Noto Sans CJK SC"),
                                       QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
  return families;
}

QFont fontFor(const TextStyle& style) {
  QFont font;
  font.setFamilies(uiFontFamilies());
  // QFont takes only pixel sizes above zero, hence the lower bound; fractions are rounded, 12.4 to
  // 12.
  font.setPixelSize(qMax(1, qRound(style.sizeOr())));
  // The cast checks nothing, so a weight out of range goes to the nearer end first: 950 becomes
  // 900.
  font.setWeight(QFont::Weight(std::clamp(style.weight, 100, 900)));
  if (style.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

QFont monospaceFontFor(const TextStyle& style) {
  static const QStringList families = {QStringLiteral("DejaVu Sans Mono"),
                                       QStringLiteral("Noto Sans Mono CJK SC"),
                                       QStringLiteral("Noto Sans Mono")};
  // Size, weight and spacing come from fontFor(); only the families are replaced, and the style
  // hint guides the choice when none of them is installed.
  QFont font = fontFor(style);
  font.setFamilies(families);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

} // namespace yorb::theme
