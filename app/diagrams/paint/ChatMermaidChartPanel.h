#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace yorb::diagrams {

// The rounded panel the charts that do not zoom sit on: the block's surface colour and a 1-pixel
// border in the text colour at 0.18, drawn inside `box`.
void paintMermaidChartPanel(QPainter* painter, const QRectF& box,
                            const DiagramPaintContext& context, double radius = 16.0);

// The colour of text in the block's text style: its own, or the ink colour when it has none.
quint32 mermaidStyleTextColor(const DiagramPaintContext& context);
// The block's text colour at `alpha`, or the ink colour when the style has none.
quint32 mermaidStyleTextColor(const DiagramPaintContext& context, double alpha);

// Items of the given sizes placed left to right, wrapping to a new line when the next one does
// not fit in `maxWidth`; each line centred in `maxWidth`, items at the top of their line. The
// positions are relative to the top-left corner of the `maxWidth` column.
struct ChatMermaidFlowWrap {
  QList<QPointF> positions;
  double height = 0;
  double widest = 0; // the widest line

  static ChatMermaidFlowWrap place(const QList<QSizeF>& sizes, double maxWidth, double gap,
                                   double lineGap);
};

// A text laid out on one line at most `maxWidth` wide (unbounded when unset), cut with "…".
DiagramTextLayout mermaidOneLine(const QString& text, const DiagramTextStyle& style,
                                 std::optional<double> maxWidth,
                                 DiagramTextAlign align = DiagramTextAlign::left);

// The width a chart lays itself out for: the width offered, or `natural` when unbounded or not a
// number.
double mermaidOfferedWidth(std::optional<double> width, double natural);

} // namespace yorb::diagrams
