#include "richtext/TexBraces.h"

#include "richtext/TexFonts.h"

#include <algorithm>

namespace yorb::richtext {

namespace {

// The Size4 font's brace corners (TeX's \braceld, \bracerd, \bracelu, \braceru) and its bar.
constexpr char32_t kLeftDown = 0xE150, kRightDown = 0xE151, kLeftUp = 0xE152, kRightUp = 0xE153;
constexpr char32_t kBar = 0xE154;
// TeX's bar of a brace when the font cannot say, in ems.
constexpr qreal kBarThickness = 0.12;
// Between the formula and its brace, and beyond the brace, in ems.
constexpr qreal kBraceGap = 0.15, kBraceClearance = 0.1;

} // namespace

TexBox texHorizontalBrace(TexFonts& fonts, qreal width, qreal em, bool over, QColor color) {
  // Left to right: a corner, a bar, the two corners of the tip, a bar, a corner.
  const char32_t corners[4] = {over ? kLeftDown : kLeftUp, over ? kRightUp : kRightDown,
                               over ? kLeftUp : kLeftDown, over ? kRightDown : kRightUp};
  TexBox box;
  qreal cornersWidth = 0;
  quint32 glyphs[4] = {};
  TexFonts::Metrics metrics[4];
  for (int i = 0; i < 4; ++i) {
    glyphs[i] = fonts.glyph(TexFont::size4, corners[i]);
    metrics[i] = fonts.metrics(TexFont::size4, glyphs[i]);
    cornersWidth += metrics[i].advance * em;
  }
  const quint32 barGlyph = fonts.glyph(TexFont::size4, kBar);
  const qreal barMetric = barGlyph ? fonts.metrics(TexFont::size4, barGlyph).height : 0;
  const qreal bar = (barMetric > 0 ? barMetric : kBarThickness) * em;
  const qreal squeeze = cornersWidth > width && cornersWidth > 0 ? width / cornersWidth : 1.0;
  const qreal barLength = std::max<qreal>(0, (width - cornersWidth) / 2);
  qreal x = 0;
  const auto corner = [&](int i) {
    if (glyphs[i]) {
      TexItem item;
      item.font = TexFont::size4;
      item.glyph = glyphs[i];
      item.size = em;
      item.at = QPointF(x, 0);
      item.scaleX = squeeze;
      item.color = color;
      box.items.push_back(item);
    }
    box.height = std::max(box.height, metrics[i].height * em);
    box.depth = std::max(box.depth, metrics[i].depth * em);
    x += metrics[i].advance * em * squeeze;
  };
  const auto straight = [&] {
    if (barLength <= 0) return;
    box.addRule(x, -bar, barLength, bar);
    box.items.back().color = color;
    x += barLength;
  };
  corner(0);
  straight();
  corner(1);
  corner(2);
  straight();
  corner(3);
  box.width = x;
  box.height = std::max(box.height, bar);
  return box;
}

TexBox texBracedBox(const TexBox& base, const TexBox& brace, qreal em, bool over) {
  TexBox box;
  box.width = std::max(base.width, brace.width);
  box.place(base, (box.width - base.width) / 2, 0);
  box.height = base.height;
  box.depth = base.depth;
  const qreal x = (box.width - brace.width) / 2;
  if (over) {
    const qreal y = -(base.height + kBraceGap * em + brace.depth);
    box.place(brace, x, y);
    box.height = -y + brace.height + kBraceClearance * em;
  } else {
    const qreal y = base.depth + kBraceGap * em + brace.height;
    box.place(brace, x, y);
    box.depth = y + brace.depth + kBraceClearance * em;
  }
  return box;
}

} // namespace yorb::richtext
