#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace yorb::diagrams {

// The text style a diagram is given by its block (that of the message around it) and the styles
// each kind derives from it. Sizes are logical pixels; the colour and the size may be unset.
struct DiagramTextStyle {
  QStringList families;           // the first one that has a glyph wins; empty: the app's font
  std::optional<double> fontSize; // fractional sizes are kept
  std::optional<quint32> color;   // 0xAARRGGBB
  int weight = 400;               // 100..900
  bool italic = false;
  std::optional<double> lineHeight; // a multiple of the font size; unset: the font's own

  DiagramTextStyle withFontSize(double size) const {
    DiagramTextStyle s = *this;
    s.fontSize = size;
    return s;
  }
  DiagramTextStyle withWeight(int w) const {
    DiagramTextStyle s = *this;
    s.weight = w;
    return s;
  }
  DiagramTextStyle withColor(std::optional<quint32> c) const {
    DiagramTextStyle s = *this;
    s.color = c;
    return s;
  }
  DiagramTextStyle withLineHeight(std::optional<double> h) const {
    DiagramTextStyle s = *this;
    s.lineHeight = h;
    return s;
  }

  // Everything that changes how text measures (the colour does not).
  QString layoutKey() const;

  bool operator==(const DiagramTextStyle&) const = default;
};

} // namespace yorb::diagrams
