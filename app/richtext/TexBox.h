#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace yorb::richtext {

// The formula fonts (Debian's fonts-katex), by role.
enum class TexFont : quint8 {
  main,
  mainItalic,
  mainBold,
  mathItalic,
  mathBoldItalic,
  ams,
  caligraphic,
  fraktur,
  script,
  sansSerif,
  typewriter,
  size1,
  size2,
  size3,
  size4,
  count
};

// One mark of a laid-out formula. Positions are relative to the left end of the formula's
// baseline, y growing downwards.
struct TexItem {
  enum class Kind : quint8 { glyph, rule, text };
  Kind kind = Kind::glyph;
  TexFont font = TexFont::main;
  quint32 glyph = 0;
  qreal size = 0;   // pixel size of the glyph's or the text's font
  QPointF at;       // glyph, text: the baseline origin; rule: the top-left corner
  QSizeF extent;    // rule: its size
  qreal scaleX = 1; // stretched glyphs, about their origin
  qreal scaleY = 1;
  QString text; // text: drawn with the interface font (characters no formula font has)
  QColor color; // invalid: the formula's colour
};

// A box of TeX: its width, its height above and depth below the baseline, the italic overhang
// of its last glyph, and its marks.
struct TexBox {
  qreal width = 0;
  qreal height = 0;
  qreal depth = 0;
  qreal italic = 0;
  std::vector<TexItem> items;

  // Adds `child`'s marks with its baseline origin at (x, y); the extents are the caller's. No
  // exact reservation: a row places its children one by one, and growing by exactly each one
  // would copy the row's marks once per child.
  void place(const TexBox& child, qreal x, qreal y) {
    for (TexItem item : child.items) {
      item.at += QPointF(x, y);
      items.push_back(std::move(item));
    }
  }
  void addRule(qreal x, qreal top, qreal w, qreal h) {
    TexItem rule;
    rule.kind = TexItem::Kind::rule;
    rule.at = QPointF(x, top);
    rule.extent = QSizeF(w, h);
    items.push_back(rule);
  }
};

} // namespace yorb::richtext
