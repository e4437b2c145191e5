/*
 * Draws a finished flowchart layout with QPainter: node outlines, subgraph frames, and edges with
 * their end markers. Nodes and frames are painted from their own origin, edges in the canvas
 * coordinates of the layout's routes. Geometry is worked out afresh on each paint. For an edge,
 * the style gives the stroke width, the width gives the marker's size, and both give the bounds by
 * which routes outside the exposed area are skipped, so a change to one must be carried through
 * the others.
 */
#include "diagrams/paint/ChatMermaidFlowPainters.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

// 8 painted and 6 blank. The round caps of the edge pen lengthen a dash by half the stroke width
// at both ends, so at 1.8 it shows about 9.8 long with a gap of 4.2.
constexpr double kDashOn = 8.0;
constexpr double kDashPeriod = 14.0;

QPolygonF polyline(const QList<QPointF>& points) {
  return QPolygonF(points);
}

} // namespace

QPainterPath flowNodeShapePath(ChatMermaidNodeShape shape, QSizeF size) {
  using S = ChatMermaidNodeShape;
  const double w = size.width();
  const double h = size.height();
  const QRectF box(0, 0, w, h);
  QPainterPath path;
  switch (shape) {
  case S::rectangle:
    return pillPath(box, 10);
  case S::rounded:
    return pillPath(box, 999);
  case S::stadium:
    return pillPath(box, h / 2);
  case S::diamond:
    // addPolygon leaves the subpath open; without closeSubpath the fourth side would get no
    // stroke.
    path.addPolygon(QPolygonF{{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}});
    path.closeSubpath();
    return path;
  case S::circle:
    path.addEllipse(box);
    return path;
  case S::subroutine:
    // The two-point subpaths enclose no area: the fill comes from the pill alone, and these lines
    // appear only when the path is stroked.
    path.moveTo(6, 0);
    path.lineTo(w - 6, 0);
    path.moveTo(6, h);
    path.lineTo(w - 6, h);
    path.addPath(pillPath(box, 8));
    path.moveTo(6, 0);
    path.lineTo(6, h);
    path.moveTo(w - 6, 0);
    path.lineTo(w - 6, h);
    return path;
  case S::cylindrical: {
    // The box corners are the control points of the curves, which keeps the outline within the
    // box. For h = 50, e is 10: the sides run straight from y = 10 to 40, and the curves meet at
    // mid-width on the top and bottom edges.
    const double e = 0.2 * h;
    path.moveTo(0, e);
    path.lineTo(0, h - e);
    path.quadTo(0, h, w / 2, h);
    path.quadTo(w, h, w, h - e);
    path.lineTo(w, e);
    path.quadTo(w, 0, w / 2, 0);
    path.quadTo(0, 0, 0, e);
    path.closeSubpath();
    return path;
  }
  case S::hexagon: {
    const double e = 0.15 * w;
    path.addPolygon(QPolygonF{{e, 0}, {w - e, 0}, {w, h / 2}, {w - e, h}, {e, h}, {0, h / 2}});
    path.closeSubpath();
    return path;
  }
  }
  // Reached only by a value without a case above, which then gets the rectangle's outline.
  return pillPath(box, 10);
}

void ChatMermaidFlowNodePainter::paint(QPainter* painter, QSizeF size) const {
  const QPainterPath path = flowNodeShapePath(shape, size);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The fill goes first because the stroke is centred on the outline: its inner half covers the
  // edge of the fill, its outer half (0.675) lies outside `size`.
  painter->fillPath(path, QColor::fromRgba(fillColor));
  QPen pen(QColor::fromRgba(strokeColor), strokeWidth);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->strokePath(path, pen);
  painter->restore();
}

void ChatMermaidSubgraphPainter::paint(QPainter* painter, QSizeF size) const {
  const QPainterPath path = pillPath(QRectF(QPointF(0, 0), size), cornerRadius);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(path, QColor::fromRgba(fillColor));
  painter->strokePath(path, QPen(QColor::fromRgba(strokeColor), strokeWidth));
  painter->restore();
}

double flowEdgeStrokeWidth(ChatMermaidEdgeStyle style) {
  return style == ChatMermaidEdgeStyle::thickArrow ? 2.6 : 1.8;
}

std::optional<ChatMermaidEdgeMarker> flowEdgeMarker(const QList<QPointF>& points,
                                                    ChatMermaidEdgeStyle style) {
  using E = ChatMermaidEdgeStyle;
  if (style == E::solidLine || points.size() < 2) return std::nullopt;
  const QPointF p = points.last();
  const QPointF d = p - points[points.size() - 2];
  const double length = std::hypot(d.x(), d.y());
  // Without a distance there is no direction to divide out; the negated test turns away NaN as
  // well.
  if (!(length > 0)) return std::nullopt;
  const QPointF u = d / length;
  const double s = flowEdgeStrokeWidth(style);
  ChatMermaidEdgeMarker m;
  // Width 1.8 gives 9.9 and 5.04, width 2.6 gives 14.3 and 7.28; the floors of 8 and 5 matter only
  // for thinner strokes. flowEdgeBounds repeats both formulas and must follow any change here.
  m.length = std::max(5.5 * s, 8.0);
  m.halfWidth = std::max(2.8 * s, 5.0);
  const double g = m.halfWidth;
  const QPointF q = p - m.length * u;
  // The circle and the cross lie along the edge: `u` forward, `n` across it (for an edge running
  // to the right, u = (1, 0) and n = (0, 1), the screen's x and y).
  const QPointF n(-u.y(), u.x());
  switch (style) {
  case E::circle:
    m.kind = ChatMermaidEdgeMarker::Kind::circle;
    m.center = q + g / 2 * u;
    m.radius = g / 2;
    break;
  case E::cross:
    m.kind = ChatMermaidEdgeMarker::Kind::cross;
    m.stroke1 = QLineF(q - g / 2 * n, q + g / 2 * u + g / 2 * n);
    m.stroke2 = QLineF(q, q + g / 2 * u - g / 2 * n);
    break;
  default:
    m.kind = ChatMermaidEdgeMarker::Kind::arrowhead;
    // The base corners are q plus and minus g across the edge. With the tip at (100, 50), an edge
    // running right and width 1.8, they are (90.1, 55.04) and (90.1, 44.96).
    m.triangle = QPolygonF{p, QPointF(q.x() - g * u.y(), q.y() + g * u.x()),
                           QPointF(q.x() + g * u.y(), q.y() - g * u.x())};
    break;
  }
  return m;
}

QPainterPath flowEdgePath(const QList<QPointF>& points, ChatMermaidEdgeStyle style) {
  if (points.size() < 2) return {};
  if (style == ChatMermaidEdgeStyle::dashedArrow)
    return dashPath(polyline(points), kDashOn, kDashPeriod);
  QPainterPath path;
  path.moveTo(points.first());
  for (qsizetype i = 1; i < points.size(); ++i)
    path.lineTo(points[i]);
  return path;
}

QRectF flowEdgeBounds(const ChatMermaidEdgeRoute& route) {
  if (route.points.isEmpty()) return {};
  QRectF bounds = polyline(route.points).boundingRect();
  const double s = flowEdgeStrokeWidth(route.edge.style);
  // The marker reaches at most its length behind the tip and its half-width beside it.
  const double reach = std::max(5.5 * s, 8.0) + std::max(2.8 * s, 5.0) + s;
  // The growth is 16.74 at width 1.8 and 24.18 at 2.6. It also gives a horizontal or vertical
  // route some area: QRectF::intersects is false for a rectangle without width or height, so the
  // route would otherwise be skipped.
  return bounds.adjusted(-reach, -reach, reach, reach);
}

void ChatMermaidFlowchartPainter::paint(QPainter* painter, QSizeF, const QRectF& exposed) const {
  if (!layout_ || !painter) return;
  const QColor color = QColor::fromRgba(lineColor_);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const ChatMermaidEdgeRoute& route : layout_->edgeRoutes()) {
    if (route.points.size() < 2) continue;
    if (!exposed.isNull() && !flowEdgeBounds(route).intersects(exposed)) continue;
    const double s = flowEdgeStrokeWidth(route.edge.style);
    QPen pen(color, s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Pen and brush are set again for each route because the previous marker leaves its own
    // behind. A brush still set would make drawPath fill the area between the bends of a
    // four-point route.
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(flowEdgePath(route.points, route.edge.style));
    const auto marker = flowEdgeMarker(route.points, route.edge.style);
    if (!marker) continue;
    switch (marker->kind) {
    case ChatMermaidEdgeMarker::Kind::arrowhead:
      painter->setPen(Qt::NoPen);
      painter->setBrush(color);
      painter->drawPolygon(marker->triangle);
      break;
    case ChatMermaidEdgeMarker::Kind::circle:
      painter->setPen(Qt::NoPen);
      painter->setBrush(color);
      painter->drawEllipse(marker->center, marker->radius, marker->radius);
      break;
    case ChatMermaidEdgeMarker::Kind::cross:
      painter->setPen(QPen(color, s, Qt::SolidLine, Qt::FlatCap));
      painter->drawLine(marker->stroke1);
      painter->drawLine(marker->stroke2);
      break;
    }
  }
  painter->restore();
}

} // namespace yorb::diagrams
