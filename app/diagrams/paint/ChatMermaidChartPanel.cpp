/*
 * Drawing and measuring helpers for charts: a panel background, text colour fallbacks, centred
 * wrapping rows, single-line text and the width to lay out for. The functions share no state and
 * work from their arguments alone.
 */
#include "diagrams/paint/ChatMermaidChartPanel.h"

#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace yorb::diagrams {

void paintMermaidChartPanel(QPainter* painter, const QRectF& box,
                            const DiagramPaintContext& context, double radius) {
  if (!painter || box.isEmpty()) return;
  // A stroke 1 wide is centred on its path, so the half-unit inset keeps its outer edge on the
  // box.
  const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(inner, radius, radius);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(path, QColor::fromRgba(mermaidSurfaceColor(context.backgroundColor)));
  painter->strokePath(
      path, QPen(QColor::fromRgba(mermaidWithAlpha(mermaidTextColor(context.textColor), 0.18)), 1));
  painter->restore();
}

quint32 mermaidStyleTextColor(const DiagramPaintContext& context) {
  return context.textColor.value_or(mermaidInkColor);
}

quint32 mermaidStyleTextColor(const DiagramPaintContext& context, double alpha) {
  return context.textColor ? mermaidWithAlpha(*context.textColor, alpha) : mermaidInkColor;
}

ChatMermaidFlowWrap ChatMermaidFlowWrap::place(const QList<QSizeF>& sizes, double maxWidth,
                                               double gap, double lineGap) {
  ChatMermaidFlowWrap out;
  out.positions.resize(sizes.size());
  qsizetype lineStart = 0;
  double lineWidth = 0, lineHeight = 0, y = 0;
  // Centring needs the full line width, so positions are written only when a line ends. Widths 40
  // and 50 with gap 10 in 120 make a line of 100, placed at x 10 and 60.
  const auto closeLine = [&](qsizetype end) {
    const double x0 = (maxWidth - lineWidth) / 2;
    double x = x0;
    for (qsizetype i = lineStart; i < end; ++i) {
      out.positions[i] = QPointF(x, y);
      x += sizes[i].width() + gap;
    }
    out.widest = std::max(out.widest, lineWidth);
    y += lineHeight;
  };
  for (qsizetype i = 0; i < sizes.size(); ++i) {
    const double w = sizes[i].width();
    // The first item of a line is taken whatever its width; one wider than maxWidth therefore
    // starts at a negative x.
    if (i > lineStart && lineWidth + gap + w > maxWidth) {
      closeLine(i);
      y += lineGap;
      lineStart = i;
      lineWidth = 0;
      lineHeight = 0;
    }
    lineWidth += (i > lineStart ? gap : 0) + w;
    lineHeight = std::max(lineHeight, sizes[i].height());
  }
  // The loop closes a line only when a later item wraps, so the last one is closed here, without a
  // lineGap after it.
  if (!sizes.isEmpty()) closeLine(sizes.size());
  out.height = y;
  return out;
}

DiagramTextLayout mermaidOneLine(const QString& text, const DiagramTextStyle& style,
                                 std::optional<double> maxWidth, DiagramTextAlign align) {
  DiagramTextOptions options;
  if (maxWidth) options.maxWidth = std::max(0.0, *maxWidth);
  options.maxLines = 1;
  options.ellipsis = QStringLiteral("…");
  options.align = align;
  return DiagramText::layout(text, style, options);
}

double mermaidOfferedWidth(std::optional<double> width, double natural) {
  if (!width || !std::isfinite(*width)) return natural;
  return std::max(0.0, *width);
}

} // namespace yorb::diagrams
