/*
 * Lays out a state diagram when the view is built, then paints that fixed geometry on demand. The
 * constructor sends the model through layoutStateDiagram() and joins the states that got a box
 * with their labels in nodes_. paint() takes colours from the context, gives the shared layout to
 * the edge painter and the joined states to node painters, and draws names and label chips itself.
 * The layout is const and shared, so repainting measures no text, and parts outside the exposed
 * rectangle are skipped.
 */
#include "diagrams/paint/ChatMermaidStateView.h"

#include "diagrams/paint/ChatMermaidLabelChip.h"
#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

// A null exposed rectangle, the default argument of the edge painter, means "draw everything".
// QRectF::intersects() is false for an empty rectangle, so the box passed in must have an area to
// be drawn in a partial repaint.
bool meets(const QRectF& exposed, const QRectF& box) {
  return exposed.isNull() || exposed.intersects(box);
}

// A route's line, round caps and head cover at most this rectangle.
QRectF routeBounds(const ChatMermaidStateEdgeRoute& route) {
  // The margin also gives straight routes an area: a vertical line from (50, 40) to (50, 90) has a
  // bounding box of zero width, which would never intersect, but becomes 24 by 74 here.
  return QPolygonF(route.points).boundingRect().adjusted(-12, -12, 12, 12);
}

constexpr double kChipPadding = 4;

} // namespace

ChatMermaidStateColors ChatMermaidStateColors::of(const DiagramPaintContext& context) {
  ChatMermaidStateColors c;
  c.ink = mermaidGraphTextColor(context.textColor);
  c.text = context.textColor.value_or(mermaidInkColor);
  c.boxFill = mermaidBoxFillColor(context.backgroundColor);
  c.labelBackground = mermaidLabelBackgroundColor(context.backgroundColor);
  c.chipBorder = mermaidWithAlpha(c.ink, 0.32);
  return c;
}

// Works from the unit vector u of the last segment and its normal n. For a segment from (50, 40)
// to (50, 90), u is (0, 1) and n is (-1, 0), so the base centre is (50, 80) and the corners are
// (45, 80) and (55, 80).
std::optional<QPolygonF> stateArrowHead(const QList<QPointF>& points) {
  if (points.size() < 2) return std::nullopt;
  const QPointF tip = points.last();
  const QPointF d = tip - points[points.size() - 2];
  const double length = std::hypot(d.x(), d.y());
  // Written as a negated comparison so that NaN is refused as well as zero, before the division
  // below.
  if (!(length > 0)) return std::nullopt;
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  const QPointF base = tip - 10.0 * u;
  return QPolygonF{tip, base + 5.0 * n, base - 5.0 * n};
}

void ChatMermaidStateEdgePainter::paint(QPainter* painter, const QRectF& exposed) const {
  if (!painter || !layout_) return;
  const QColor ink = QColor::fromRgba(ink_);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const ChatMermaidStateEdgeRoute& route : layout_->routes) {
    if (route.points.size() < 2 || !meets(exposed, routeBounds(route))) continue;
    // Pen and brush are set again for every route because drawing a head leaves no pen and an ink
    // brush, which would hide the next line and fill its polyline.
    painter->setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(QPolygonF(route.points));
    if (const auto head = stateArrowHead(route.points)) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(ink);
      painter->drawPolygon(*head);
    }
  }
  painter->restore();
}

void ChatMermaidStateNodePainter::paint(QPainter* painter, const QRectF& area) const {
  if (!painter || area.isEmpty()) return;
  const QColor color = QColor::fromRgba(ink);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  switch (kind) {
  case ChatMermaidStateNodeKind::regular: {
    const QPainterPath path = pillPath(area, 14);
    painter->fillPath(path, QColor::fromRgba(boxFill));
    painter->strokePath(path, QPen(color, 1.35));
    break;
  }
  case ChatMermaidStateNodeKind::start:
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawEllipse(area);
    break;
  case ChatMermaidStateNodeKind::end:
    // The ring's stroke stays inside the marker's box.
    painter->setPen(QPen(color, 1.6));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(area.adjusted(0.8, 0.8, -0.8, -0.8));
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    // In a 24-wide marker the dot is 16 wide. The ring covers the outer 1.6, which leaves a gap of
    // 2.4 between the two.
    painter->drawEllipse(area.adjusted(4, 4, -4, -4));
    break;
  }
  painter->restore();
}

// The initialisers depend on the declaration order in the class: layout_ reads diagram_ and
// styles_, so it must stay declared after both. The diagram is dereferenced at once and must not
// be null.
ChatMermaidStateView::ChatMermaidStateView(std::shared_ptr<const ChatMermaidStateDiagram> diagram,
                                           const DiagramTextStyle& textStyle,
                                           Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)), styles_(ChatMermaidStateStyles::of(textStyle)),
      layout_(std::make_shared<const ChatMermaidStateLayout>(
          layoutStateDiagram(padding(), *diagram_, styles_, direction))) {
  // Walks the model's list rather than the hash of boxes, so states are painted in a stable order.
  // Start and end markers have no entry in labels and receive a default layout.
  for (const ChatMermaidStateNode& s : diagram_->states) {
    const auto box = layout_->boxes.constFind(s.id);
    if (box == layout_->boxes.constEnd()) continue;
    nodes_.push_back({s, *box, layout_->labels.value(s.id)});
  }
}

std::optional<DiagramZoomSpec> ChatMermaidStateView::zoomSpec() const {
  return DiagramZoomSpec{std::clamp(size().height(), 1.0, maxViewportHeight), minScale, maxScale};
}

// Returns indexes into layout().routes, using the same size test as the chip loop in paint().
QList<int> ChatMermaidStateView::chipRoutes() const {
  QList<int> out;
  for (qsizetype i = 0; i < layout_->routes.size(); ++i)
    if (!layout_->routes[i].labelSize.isEmpty()) out.push_back(int(i));
  return out;
}

void ChatMermaidStateView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  const ChatMermaidStateColors colors = ChatMermaidStateColors::of(context);
  const QRectF& exposed = context.exposed;
  ChatMermaidStateEdgePainter(layout_, colors.ink).paint(painter, exposed);

  for (const ChatMermaidStateNodeView& node : nodes_) {
    // The border is stroked centred on the outline, so about 0.68 of its 1.35 lies outside the
    // box; the extra 1 keeps that edge in the test.
    if (!meets(exposed, node.box.adjusted(-1, -1, 1, 1))) continue;
    ChatMermaidStateNodePainter{node.state.kind, colors.boxFill, colors.ink}.paint(painter,
                                                                                   node.box);
    if (node.state.kind != ChatMermaidStateNodeKind::regular) continue;
    const QRectF inner = node.box.adjusted(10, 8, -10, -8);
    // With a box 60 high the inner height is 44, so a name 20 high starts 8 + 12 = 20 below the
    // box top.
    const double top = inner.top() + (inner.height() - node.label.height()) / 2;
    node.label.paint(painter, QPointF(inner.left(), top), colors.text,
                     std::max(0.0, inner.width()));
  }

  // The chip is exactly the measured label box: its text is the layout's own, not measured again.
  ChatMermaidLabelChip chip;
  chip.backgroundColor = colors.labelBackground;
  chip.borderColor = colors.chipBorder;
  chip.horizontalPadding = kChipPadding;
  const double insetX = chip.horizontalInset();
  const double insetY = ChatMermaidLabelChip::verticalInset();
  for (const ChatMermaidStateEdgeRoute& route : layout_->routes) {
    if (route.labelSize.isEmpty()) continue;
    const QRectF box = route.labelBox();
    if (!meets(exposed, box)) continue;
    chip.paintFrame(painter, box);
    route.label.paint(painter, QPointF(box.left() + insetX, box.top() + insetY), colors.text,
                      std::max(0.0, box.width() - 2 * insetX));
  }
}

} // namespace yorb::diagrams
