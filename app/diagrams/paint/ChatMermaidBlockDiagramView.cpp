/*
 * Lays out a block diagram once, when the view is constructed, and draws each paint from that
 * fixed layout. The constructor turns the offered width into a canvas width, computes the layout
 * and sizes the panel from it; another width means another view, made by atWidth. Painting draws
 * the panel, moves the origin to the canvas and hands over to a temporary painter, which draws
 * shapes by depth and then the edges. Diagram and layout are held as shared pointers to const.
 */
#include "diagrams/paint/ChatMermaidBlockDiagramView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yorb::diagrams {

namespace {

// Length of the two slanted sides of an arrowhead, in layout units.
constexpr double kArrowLength = 6.0;

QColor accent(double alpha) {
  return QColor::fromRgba(mermaidWithAlpha(mermaidBlockAccentColor, alpha));
}

} // namespace

// Builds the outline inside `rect`; the same path serves for fill and stroke. There is no default
// case, so a shape not listed here gives an empty path.
QPainterPath ChatMermaidBlockDiagramPainter::shapePath(ChatMermaidNodeShape shape,
                                                       const QRectF& rect) {
  QPainterPath path;
  const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  const double w = rect.width(), h = rect.height();
  const QPointF c = rect.center();
  switch (shape) {
  case ChatMermaidNodeShape::rectangle:
    path.addRoundedRect(rect, 4, 4);
    break;
  case ChatMermaidNodeShape::rounded:
    path.addRoundedRect(rect, 10, 10);
    break;
  case ChatMermaidNodeShape::stadium:
    // Qt limits each corner radius to half its side, so a box taller than wide comes out as an
    // ellipse.
    path.addRoundedRect(rect, h / 2, h / 2);
    break;
  case ChatMermaidNodeShape::subroutine:
    path.addRect(rect);
    break;
  case ChatMermaidNodeShape::circle: {
    // The smaller side is the diameter, so a wide box leaves room left and right of the circle.
    const double d = std::min(w, h);
    path.addEllipse(c, d / 2, d / 2);
    break;
  }
  case ChatMermaidNodeShape::diamond:
    path.moveTo(c.x(), t);
    path.lineTo(r, c.y());
    path.lineTo(c.x(), b);
    path.lineTo(l, c.y());
    path.closeSubpath();
    break;
  case ChatMermaidNodeShape::hexagon: {
    const double g = 0.16 * w;
    path.moveTo(l + g, t);
    path.lineTo(r - g, t);
    path.lineTo(r, c.y());
    path.lineTo(r - g, b);
    path.lineTo(l + g, b);
    path.lineTo(l, c.y());
    path.closeSubpath();
    break;
  }
  case ChatMermaidNodeShape::cylindrical: {
    // The caps grow with the height up to a limit: height 40 gives 6.4, height 50 and above gives
    // 8.
    const double g = std::min(0.16 * h, 8.0);
    // Each arc starts where the path already stands, so arcTo adds no joining line; closing the
    // path draws the left side.
    path.moveTo(l, t + g);
    // Over the top: the upper half of the ellipse of radii (w / 2, g) centred at (cx, t + g).
    path.arcTo(QRectF(l, t, w, 2 * g), 180, -180);
    path.lineTo(r, b - g);
    // Under the bottom: the lower half of the ellipse centred at (cx, b - g).
    path.arcTo(QRectF(l, b - 2 * g, w, 2 * g), 0, -180);
    path.closeSubpath();
    break;
  }
  }
  return path;
}

QPointF ChatMermaidBlockDiagramPainter::borderPoint(const QRectF& rect, QPointF toward) {
  const QPointF c = rect.center();
  const QPointF d = toward - c;
  // Coinciding centres give no direction, and q would be 0 in the division below.
  if (d.x() == 0 && d.y() == 0) return c;
  // q is the larger of the two offsets, each measured in half-sides, so dividing by it lands on
  // the side reached first. For a 100 x 40 rectangle centred at (0, 0) and a target at (100, 20),
  // the ratios are 2 and 1, q is 2 and the point is (50, 10) on the right side. The 1e-6 floor
  // avoids dividing by zero for a flat rectangle.
  const double q = std::max(std::abs(d.x()) / std::max(rect.width() / 2, 1e-6),
                            std::abs(d.y()) / std::max(rect.height() / 2, 1e-6));
  return c + d / q;
}

QPolygonF ChatMermaidBlockDiagramPainter::arrowHead(QPointF start, QPointF end) {
  const double theta = std::atan2(end.y() - start.y(), end.x() - start.x());
  // 30 degrees to each side of the line makes the triangle equilateral. An edge from (0, 0) to
  // (10, 0) has its tip at (10, 0) and its back corners near (4.8, 3) and (4.8, -3).
  const double spread = std::numbers::pi / 6;
  const QPointF a =
      end - kArrowLength * QPointF(std::cos(theta - spread), std::sin(theta - spread));
  const QPointF b =
      end - kArrowLength * QPointF(std::cos(theta + spread), std::sin(theta + spread));
  return QPolygonF({end, a, b});
}

void ChatMermaidBlockDiagramPainter::drawTextInRect(QPainter* painter, const QString& text,
                                                    const QRectF& rect,
                                                    const DiagramTextStyle& style, quint32 color,
                                                    DiagramTextAlign align, bool centreVertically,
                                                    int maxLines,
                                                    std::optional<quint32> background) {
  // Written as negated comparisons so that a NaN side is rejected too.
  if (!(rect.width() > 0) || !(rect.height() > 0) || text.isEmpty()) return;
  DiagramTextOptions options;
  options.maxWidth = rect.width();
  options.maxLines = std::max(1, maxLines);
  options.ellipsis = QStringLiteral("…");
  options.align = align;
  const DiagramTextLayout laid = DiagramText::layout(text, style, options);
  double x = rect.left();
  if (align == DiagramTextAlign::center) x += (rect.width() - laid.width()) / 2;
  double y = rect.top();
  // Text taller than the rectangle starts at its top, so the clip cuts the end of the text and not
  // its beginning.
  if (centreVertically) y = std::max(rect.top(), y + (rect.height() - laid.height()) / 2);
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  // The background covers the measured text, not the whole rectangle.
  if (background)
    painter->fillRect(QRectF(x, y, laid.width(), laid.height()), QColor::fromRgba(*background));
  laid.paint(painter, QPointF(x, y), color, laid.width());
  painter->restore();
}

void ChatMermaidBlockDiagramPainter::paint(QPainter* painter) const {
  // A missing layout stops everything, while a missing diagram only leaves out the edges.
  if (!painter || !layout_) return;
  // Sorts pointers into the layout's own list, which stays in place while this painter holds the
  // layout. The sort is stable, so placements of equal depth keep their layout order.
  QList<const ChatMermaidBlockPlacement*> order;
  order.reserve(layout_->placements.size());
  for (const ChatMermaidBlockPlacement& p : layout_->placements)
    order.push_back(&p);
  // Outer levels first, so children are drawn over their group.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->depth < b->depth; });
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const ChatMermaidBlockPlacement* p : order) {
    if (!p->block || p->block->isSpace) continue;
    if (p->block->isGroup)
      paintGroup(painter, *p);
    else
      paintBlock(painter, *p);
  }
  // Edges come last, so a line that crosses other blocks stays visible over them.
  paintEdges(painter);
  painter->restore();
}

void ChatMermaidBlockDiagramPainter::paintBlock(QPainter* painter,
                                                const ChatMermaidBlockPlacement& p) const {
  // The 2 unit inset leaves room for the 1.2 wide stroke, half of which falls outside the path.
  const QRectF r = p.rect.adjusted(2, 2, -2, -2);
  const QPainterPath path = shapePath(p.block->shape, r);
  painter->fillPath(path, accent(0.12));
  painter->strokePath(path, QPen(accent(0.75), 1.2));
  const double base = mermaidBaseFontSize(textStyle_);
  drawTextInRect(painter, p.block->label, r.adjusted(4, 4, -4, -4),
                 textStyle_.withFontSize(base - 2), textStyle_.color.value_or(mermaidInkColor),
                 DiagramTextAlign::center, true, 2);
}

void ChatMermaidBlockDiagramPainter::paintGroup(QPainter* painter,
                                                const ChatMermaidBlockPlacement& p) const {
  QPainterPath frame;
  frame.addRoundedRect(p.rect, 8, 8);
  painter->fillPath(frame, accent(0.05));
  painter->strokePath(frame, QPen(accent(0.5), 1.2));
  if (p.block->label.isEmpty()) return;
  const double base = mermaidBaseFontSize(textStyle_);
  // The title strip is 16 high, starts 2 below the frame's top and stays 6 away from either side.
  // A group no wider than 12 gets no title, because drawTextInRect refuses an empty width.
  drawTextInRect(painter, p.block->label,
                 QRectF(p.rect.left() + 6, p.rect.top() + 2, p.rect.width() - 12, 16),
                 textStyle_.withFontSize(base - 3).withWeight(700), mermaidBlockAccentColor,
                 DiagramTextAlign::left);
}

void ChatMermaidBlockDiagramPainter::paintEdges(QPainter* painter) const {
  if (!diagram_) return;
  const QPen line(accent(0.8), 1.4);
  const double base = mermaidBaseFontSize(textStyle_);
  for (const ChatMermaidBlockEdge& edge : diagram_->edges) {
    const auto from = layout_->rects.constFind(edge.from);
    const auto to = layout_->rects.constFind(edge.to);
    // An edge is skipped when either end has no rectangle in the layout.
    if (from == layout_->rects.constEnd() || to == layout_->rects.constEnd()) continue;
    // Each end aims at the other's centre, so the drawn line is part of the one joining both
    // centres.
    const QPointF s = borderPoint(*from, to->center());
    const QPointF e = borderPoint(*to, from->center());
    painter->setPen(line);
    painter->setBrush(Qt::NoBrush);
    painter->drawLine(s, e);
    // Every edge ends in an arrowhead, whatever arrow the source wrote.
    QPainterPath head;
    head.addPolygon(arrowHead(s, e));
    head.closeSubpath();
    painter->fillPath(head, QColor::fromRgba(mermaidBlockAccentColor));
    if (edge.label && !edge.label->isEmpty()) {
      const QPointF mid = (s + e) / 2;
      // The label gets a box of 80 x 14 centred on the line; longer text is cut, and the
      // background separates it from the line beneath.
      drawTextInRect(painter, *edge.label, QRectF(mid.x() - 40, mid.y() - 7, 80, 14),
                     textStyle_.withFontSize(base - 4), mermaidBlockAccentColor,
                     DiagramTextAlign::center, true, 1, 0xD9FFFFFF);
    }
  }
}

bool ChatMermaidBlockDiagramPainter::shouldRepaint(
    const ChatMermaidBlockDiagramPainter& old) const {
  // Diagram and layout are compared by pointer, so a recomputed layout counts as changed even with
  // equal contents.
  return diagram_ != old.diagram_ || layout_ != old.layout_ || !(textStyle_ == old.textStyle_);
}

ChatMermaidBlockDiagramView::ChatMermaidBlockDiagramView(
    std::shared_ptr<const ChatMermaidBlockDiagram> diagram, DiagramTextStyle textStyle,
    std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  // A width of 200 leaves 176 inside, which the canvas raises to 220 while the panel stays 200; a
  // width of 500 leaves 476, lowered to 360, and the panel stays 500.
  const double inner =
      width && std::isfinite(*width) ? *width - 2 * inset : std::numeric_limits<double>::infinity();
  const double w = ChatMermaidBlockLayout::canvasWidth(inner);
  // The diagram is dereferenced here, so it must not be null.
  layout_ =
      std::make_shared<const ChatMermaidBlockLayout>(ChatMermaidBlockLayout::compute(*diagram_, w));
  // Without a finite width the panel wraps the canvas; a negative width becomes an empty panel.
  const double panelWidth = std::isfinite(inner) ? std::max(0.0, *width) : w + 2 * inset;
  panel_ = QRectF(0, 0, panelWidth, layout_->height + 2 * inset);
}

QSizeF ChatMermaidBlockDiagramView::size() const {
  // The drawing may run past a panel narrower than 220 + 24; the scene holds all of it.
  return {std::max(panel_.width(), layout_->width + 2 * inset), panel_.height()};
}

// The new view shares the diagram but computes its own layout; this one stays unchanged.
DiagramScenePtr ChatMermaidBlockDiagramView::atWidth(double width) const {
  return std::make_shared<ChatMermaidBlockDiagramView>(diagram_, textStyle_, width);
}

void ChatMermaidBlockDiagramView::paint(QPainter* painter,
                                        const DiagramPaintContext& context) const {
  if (!painter) return;
  // Drawn before the translation, because the panel is in scene coordinates and the diagram in
  // canvas coordinates.
  paintMermaidChartPanel(painter, panel_, context, radius);
  painter->save();
  painter->translate(canvasOrigin());
  // The text colour is taken from the context at each paint, so changing it needs no new layout.
  ChatMermaidBlockDiagramPainter(diagram_, layout_,
                                 textStyle_.withColor(mermaidStyleTextColor(context)))
      .paint(painter);
  painter->restore();
}

} // namespace yorb::diagrams
