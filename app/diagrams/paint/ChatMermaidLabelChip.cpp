/*
 * Measures and paints a pill-shaped label in two separate steps. size() tells a caller how much
 * room the text wants, and paint() fills whatever box it is then given, laying the text out again
 * at that box's inner width. Both use chipStyle() and the same insets, so a box of the measured
 * size suits the text.
 */
#include "diagrams/paint/ChatMermaidLabelChip.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace yorb::diagrams {

DiagramTextStyle ChatMermaidLabelChip::chipStyle() const {
  // An unset size gives 11, while a size of 10 stays at 10.
  return style.withFontSize(std::max(minFontSize, style.fontSize.value_or(12.0) + fontSizeStep));
}

QSizeF ChatMermaidLabelChip::size(Qt::LayoutDirection direction) const {
  const double inset = horizontalInset();
  DiagramTextOptions options;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  if (maxWidth) options.maxWidth = std::max(0.0, *maxWidth - 2 * inset);
  const DiagramTextLayout text = DiagramText::layout(this->text, chipStyle(), options);
  double width = text.width() + 2 * inset;
  // The upper bound is raised to the minimum when the two conflict, since std::clamp needs ordered
  // bounds: a minimum of 80 with a maximum of 60 gives 80.
  if (minWidth || maxWidth)
    width = std::clamp(width, minWidth.value_or(0.0),
                       std::max(minWidth.value_or(0.0),
                                maxWidth.value_or(std::numeric_limits<double>::infinity())));
  return {width, text.height() + 2 * verticalInset()};
}

void ChatMermaidLabelChip::paintFrame(QPainter* painter, const QRectF& box) const {
  if (!painter || box.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The border lies inside the box.
  const double half = borderWidth / 2;
  const QRectF outline = box.adjusted(half, half, -half, -half);
  painter->setPen(QPen(QColor::fromRgba(borderColor), borderWidth));
  painter->setBrush(QColor::fromRgba(backgroundColor));
  painter->drawPath(pillPath(outline));
  painter->restore();
}

void ChatMermaidLabelChip::paint(QPainter* painter, const QRectF& box,
                                 Qt::LayoutDirection direction) const {
  if (!painter || box.isEmpty()) return;
  paintFrame(painter, box);
  const double inner = std::max(0.0, box.width() - 2 * horizontalInset());
  DiagramTextOptions options;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  options.maxWidth = inner;
  const DiagramTextLayout text = DiagramText::layout(this->text, chipStyle(), options);
  const quint32 color = style.color.value_or(0xFF000000);
  text.paint(painter, QPointF(box.left() + horizontalInset(), box.top() + verticalInset()), color,
             inner);
}

} // namespace yorb::diagrams
