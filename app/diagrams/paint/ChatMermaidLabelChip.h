#pragma once

#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/DiagramTextStyle.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace yorb::diagrams {

// The pill-shaped text label of edges and frames, painted by the diagram's scene. Its text sits
// inside the border and the padding, centred, wrapping allowed, at text scale 1.0.
struct ChatMermaidLabelChip {
  static constexpr double verticalPadding = 2.0;
  static constexpr double borderWidth = 1.0;
  static constexpr double fontSizeStep = -1.0;
  static constexpr double minFontSize = 10.0;

  QString text;
  DiagramTextStyle style;
  quint32 backgroundColor = 0;
  quint32 borderColor = 0;
  double horizontalPadding = 0;
  std::optional<double> minWidth;
  std::optional<double> maxWidth;

  // The style's size (12 when unset) minus 1, at least 10; everything else kept.
  DiagramTextStyle chipStyle() const;
  // The chip's own size: the text's natural width plus the insets, constrained to
  // [minWidth, maxWidth] when either is given.
  QSizeF size(Qt::LayoutDirection direction = Qt::LeftToRight) const;
  // Draws the chip filling `box`; the text is laid out at the box's inner width, top-aligned.
  void paint(QPainter* painter, const QRectF& box,
             Qt::LayoutDirection direction = Qt::LeftToRight) const;
  // The pill and its border alone, filling `box`.
  void paintFrame(QPainter* painter, const QRectF& box) const;

  double horizontalInset() const { return horizontalPadding + borderWidth; }
  static constexpr double verticalInset() { return verticalPadding + borderWidth; }
};

} // namespace yorb::diagrams
