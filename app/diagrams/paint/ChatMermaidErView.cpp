/*
 * Paints an entity-relationship diagram in two layers: first the relationship lines with their
 * cardinality marks and label chips, then the entity boxes. The view's constructor computes the
 * layout and lays out the names once, and paint() reuses both. For the first layer, paint() builds
 * a temporary ChatMermaidErPainter that borrows the view's layout by raw pointer, so the layout
 * must outlive it. Lines run from centre to centre, so the boxes have to come second to cover the
 * part inside them.
 */
#include "diagrams/paint/ChatMermaidErView.h"

#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace yorb::diagrams {

namespace {

QPen linePen(quint32 color) {
  QPen pen(QColor::fromRgba(color), ChatMermaidErPainter::lineWidth);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

DiagramTextLayout singleLine(const QString& text, const DiagramTextStyle& style,
                             Qt::LayoutDirection direction) {
  DiagramTextOptions options;
  options.maxLines = 1;
  options.direction = direction;
  return DiagramText::layout(text, style, options);
}

} // namespace

// Draws the marks for the end at `p`; paint() calls it again with the points swapped for the other
// end. The painter's pen and brush stay changed on return.
void ChatMermaidErPainter::drawCardinality(QPainter* painter, QPointF p, QPointF q,
                                           ChatMermaidErCardinality cardinality,
                                           quint32 lineColor) {
  const ChatMermaidErMarks marks = ChatMermaidErMarks::of(p, q, cardinality);
  // The chip of an earlier relationship leaves its brush set, which would otherwise fill the
  // rings.
  painter->setBrush(Qt::NoBrush);
  painter->setPen(linePen(lineColor));
  for (const QLineF& l : marks.bars)
    painter->drawLine(l);
  for (const QLineF& l : marks.foot)
    painter->drawLine(l);
  painter->setPen(QPen(QColor::fromRgba(lineColor), ringWidth));
  for (const QPointF& c : marks.rings)
    painter->drawEllipse(c, ChatMermaidErMarks::ringRadius, ChatMermaidErMarks::ringRadius);
}

// For a line from (0, 0) to (100, 0) and a text of 40 by 14, the centre is (50, -12) and the chip
// is 50 by 20 with its top left at (25, -22).
QRectF ChatMermaidErPainter::chipRect(QPointF p, QPointF q, QSizeF text) {
  const QPointF c = (p + q) / 2 - QPointF(0, chipLift);
  const double w = text.width() + 2 * chipPaddingX;
  const double h = text.height() + 2 * chipPaddingY;
  return {c.x() - w / 2, c.y() - h / 2, w, h};
}

void ChatMermaidErPainter::paint(QPainter* painter) const {
  if (!painter || !diagram_ || !layout_) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const quint32 textColor = labelStyle_.color.value_or(lineColor_);
  for (const ChatMermaidErRelationship& r : diagram_->relationships) {
    const auto p = layout_->centre(r.from);
    const auto q = layout_->centre(r.to);
    // If either entity has no centre in the layout, the whole relationship is left out: line,
    // marks and label.
    if (!p || !q) continue;
    painter->setPen(linePen(lineColor_));
    painter->drawLine(*p, *q);
    drawCardinality(painter, *p, *q, r.fromCardinality, lineColor_);
    drawCardinality(painter, *q, *p, r.toCardinality, lineColor_);
    if (r.label.isEmpty()) continue;
    // Laid out while painting: a relationship's text is not a layout input.
    const DiagramTextLayout text = singleLine(r.label, labelStyle_, Qt::LeftToRight);
    const QRectF chip = chipRect(*p, *q, text.size());
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(labelBackgroundColor_));
    painter->drawRoundedRect(chip, chipRadius, chipRadius);
    text.paint(painter, chip.topLeft() + QPointF(chipPaddingX, chipPaddingY), textColor);
  }
  painter->restore();
}

DiagramTextStyle ChatMermaidErView::nameStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 1).withWeight(700);
}

DiagramTextStyle ChatMermaidErView::labelStyle(const DiagramTextStyle& textStyle) {
  DiagramTextStyle s = textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 2);
  s.italic = true;
  return s;
}

// `diagram` must not be null, as it is dereferenced here. The body reads the member because the
// parameter has already been moved from.
ChatMermaidErView::ChatMermaidErView(std::shared_ptr<const ChatMermaidErDiagram> diagram,
                                     const DiagramTextStyle& textStyle,
                                     Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)), labelStyle_(labelStyle(textStyle)) {
  // The layout and the name texts share this style; with different ones the computed widths would
  // not match the text drawn.
  const DiagramTextStyle name = nameStyle(textStyle);
  layout_ = ChatMermaidErLayout::compute(*diagram_, name, direction);
  for (const ChatMermaidErEntity& e : diagram_->entities) {
    const QRectF box(layout_.positions.value(e.name),
                     QSizeF(layout_.widths.value(e.name), ChatMermaidErLayout::boxHeight));
    boxes_.push_back({box, singleLine(e.name, name, direction)});
  }
}

std::optional<DiagramZoomSpec> ChatMermaidErView::zoomSpec() const {
  return DiagramZoomSpec{layout_.viewportHeight, minScale, maxScale};
}

void ChatMermaidErView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  const quint32 ink = mermaidGraphTextColor(context.textColor);
  // The colours come with the paint, the sizes with the layout.
  DiagramTextStyle label = labelStyle_;
  label.color = context.textColor.value_or(ink);
  ChatMermaidErPainter(diagram_, &layout_, ink, label,
                       mermaidLabelBackgroundColor(context.backgroundColor))
      .paint(painter);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(QColor::fromRgba(ink), borderWidth));
  painter->setBrush(QColor::fromRgba(mermaidBoxFillColor(context.backgroundColor)));
  const quint32 nameColor = context.textColor.value_or(mermaidInkColor);
  // The stroke is centred on its path, so the path is inset by half the border to keep the
  // stroke's outer edge on the box: 0.6 on each side, with the corner radius cut from 10 to 9.4.
  const double half = borderWidth / 2;
  // Forces the alpha to opaque whatever the context passes: 0x00FFFFFF becomes 0xFFFFFFFF.
  const QColor underlay = QColor::fromRgba(context.backgroundColor | 0xFF000000u);
  for (const Box& b : boxes_) {
    // A null exposed rectangle means paint everything; tested for first, since no box intersects a
    // null rectangle. The margin of 1 keeps boxes whose antialiased edge just touches the exposed
    // area.
    if (!context.exposed.isNull() && !context.exposed.intersects(b.box.adjusted(-1, -1, 1, 1)))
      continue;
    QPainterPath shape;
    shape.addRoundedRect(b.box.adjusted(half, half, -half, -half), radius - half, radius - half);
    // The dark fill is nearly clear: on the block's own background first, so that no line or
    // mark runs through the name.
    painter->fillPath(shape, underlay);
    painter->drawPath(shape);
    const QPointF at(b.box.left() + (b.box.width() - b.name.width()) / 2,
                     b.box.top() + (b.box.height() - b.name.height()) / 2);
    b.name.paint(painter, at, nameColor);
  }
  painter->restore();
}

} // namespace yorb::diagrams
