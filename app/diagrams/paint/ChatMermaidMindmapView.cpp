/*
 * Lays a mindmap out once, on construction, and paints the finished tree of boxes by recursion.
 * The layout holds sizes and relative offsets, so positions are worked out while painting: each
 * call receives the top-left corner of the band its subtree fills, centres its own box in it and
 * derives the bands of its children. Line and background colours arrive with each paint, so a
 * theme change needs no new layout.
 */
#include "diagrams/paint/ChatMermaidMindmapView.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace yorb::diagrams {

// With a band at y 24, a subtree 100 high and a box 30 high, the box starts at 24 + (100 - 30) / 2
// = 59.
QRectF ChatMermaidMindmapPainter::nodeRect(const ChatMermaidMindmapBox& box, QPointF bandTopLeft) {
  return {bandTopLeft.x(), bandTopLeft.y() + (box.subtreeHeight - box.height) / 2, box.width,
          box.height};
}

void ChatMermaidMindmapPainter::paint(QPainter* painter) const {
  if (!painter || !layout_) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  paintNode(painter, *layout_, origin);
  painter->restore();
}

void ChatMermaidMindmapPainter::paintNode(QPainter* painter, const ChatMermaidMindmapBox& box,
                                          QPointF band) const {
  const QRectF rect = nodeRect(box, band);
  const double r = rect.right();
  const double cy = rect.center().y();
  const quint32 c = mermaidMindmapColor(box.depth);
  const bool dark = isDarkDiagramBackground(backgroundColor_);
  const bool pill = box.node && box.node->shape == ChatMermaidNodeShape::circle;

  painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(c, dark ? 0.6 : 0.4)), strokeWidth));
  painter->setBrush(QColor::fromRgba(mermaidWithAlpha(c, dark ? 0.25 : 0.1)));
  painter->drawPath(pillPath(rect, pill ? pillRadius : boxRadius));
  const quint32 text = !dark ? c : box.depth == 0 ? mermaidWhiteColor : 0xE6FFFFFF;
  box.label.paint(painter, rect.topLeft() + QPointF(14, 8), text);

  QPen connector(QColor::fromRgba(lineColor_), connectorWidth);
  connector.setCapStyle(Qt::RoundCap);
  for (std::size_t i = 0; i < box.children.size(); ++i) {
    const ChatMermaidMindmapBox& child = box.children[i];
    // The band starts from this box's own right edge, so children of a wide node sit further right
    // than those of its narrower sibling.
    const QPointF childBand(r + ChatMermaidMindmapBox::levelGap,
                            band.y() + box.childOffsets[qsizetype(i)]);
    const double childCy = nodeRect(child, childBand).center().y();
    QPainterPath curve(QPointF(r, cy));
    // Both control points share one x and take the height of their own end, so the curve leaves
    // and arrives horizontally.
    curve.cubicTo(QPointF(r + 16, cy), QPointF(r + 16, childCy), QPointF(childBand.x(), childCy));
    painter->setPen(connector);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(curve);
    paintNode(painter, child, childBand);
  }
}

DiagramTextStyle ChatMermaidMindmapView::nodeStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 1).withWeight(600);
}

// The initialisers depend on the members' declaration order: the layout reads the diagram, and the
// size reads the layout. A subtree of 300 by 100 gives a scene of 348 by 148.
ChatMermaidMindmapView::ChatMermaidMindmapView(std::shared_ptr<const ChatMermaidMindmap> diagram,
                                               const DiagramTextStyle& textStyle,
                                               Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)),
      layout_(layoutMindmap(diagram_->root, nodeStyle(textStyle), direction, 0)),
      size_(layout_.subtreeWidth + margin, layout_.subtreeHeight + margin) {}

std::optional<DiagramZoomSpec> ChatMermaidMindmapView::zoomSpec() const {
  return DiagramZoomSpec{std::clamp(size_.height(), 1.0, maxViewportHeight), minScale, maxScale};
}

void ChatMermaidMindmapView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  ChatMermaidMindmapPainter(&layout_, mermaidMindmapLineColor(context.textColor),
                            context.backgroundColor)
      .paint(painter);
}

} // namespace yorb::diagrams
