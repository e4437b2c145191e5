/*
 * Computes the geometry of flowchart edges: the points of each route and a first position for its
 * label. Edges that run against the flow are first given lanes by assignDetourLanes, then
 * routeFlowEdge takes such an edge around the outside of the drawing in its lane and joins the
 * others directly between facing sides. The label helpers keep a label off the edge's own two end
 * boxes only; labelCandidates and overlapArea supply alternative positions and a measure of
 * collision for settling it among the other obstacles. Nothing here keeps state, so results depend
 * on the arguments alone.
 */
#include "diagrams/paint/ChatMermaidFlowRouting.h"

#include "diagrams/paint/DiagramText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace yorb::diagrams {

namespace {

constexpr double kLabelGap = 6;
constexpr double kLaneSpacing = 24;

// The centre's coordinate along the flow: y for vertical charts, x for horizontal ones.
double mainCentre(ChatMermaidFlowDirection direction, const QRectF& box) {
  return isVerticalFlow(direction) ? box.center().y() : box.center().x();
}

} // namespace

QSizeF measureEdgeLabel(const std::optional<QString>& label, const DiagramTextStyle& edgeLabelStyle,
                        Qt::LayoutDirection direction) {
  // A zero size stands for "no label"; the label helpers test for it and then return a bare point
  // beside the line.
  if (!label || label->isEmpty()) return {0, 0};
  const DiagramTextLayout text = edgeLabelText(*label, edgeLabelStyle, direction);
  // The text gets 10 more in width and 6 more in height, so a text of 40 by 16 takes up 50 by 22.
  return {text.width() + 10, text.height() + 6};
}

DiagramTextLayout edgeLabelText(const QString& label, const DiagramTextStyle& edgeLabelStyle,
                                Qt::LayoutDirection direction) {
  DiagramTextOptions options;
  options.maxWidth = 220;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  return DiagramText::layout(label, edgeLabelStyle, options);
}

bool needsDetour(ChatMermaidFlowDirection direction, const QRectF& source, const QRectF& target) {
  const QPointF s = source.center();
  const QPointF t = target.center();
  switch (direction) {
  // The comparison is strict: boxes with equal centres along the flow are joined directly. In a
  // top-down chart a source at y = 100 and a target at y = 40 need a detour.
  case ChatMermaidFlowDirection::topDown:
    return t.y() < s.y();
  case ChatMermaidFlowDirection::bottomTop:
    return t.y() > s.y();
  case ChatMermaidFlowDirection::leftRight:
    return t.x() < s.x();
  case ChatMermaidFlowDirection::rightLeft:
    return t.x() > s.x();
  }
  return false;
}

// Greedy interval colouring: spans are taken by their start, and each goes to the first lane whose
// last span ended more than kLaneSpacing before it. Spans 0–100, 50–200 and 130–300 get lanes 0, 1
// and 0, since 100 + 24 < 130; a start at exactly 124 would not reuse lane 0. The result is keyed
// by edge index and has no entry for self loops, edges with an unknown end or edges that need no
// detour.
QHash<int, int> assignDetourLanes(const ChatMermaidFlowchart& flowchart,
                                  const ChatMermaidBoxMap& routingMap) {
  struct Span {
    double start;
    double end;
    int edge;
  };
  std::vector<Span> spans;
  for (int i = 0; i < flowchart.edges.size(); ++i) {
    const ChatMermaidFlowEdge& e = flowchart.edges[i];
    if (e.from == e.to) continue;
    const auto s = routingMap.box(e.from);
    const auto t = routingMap.box(e.to);
    if (!s || !t || !needsDetour(flowchart.direction, *s, *t)) continue;
    const double a = mainCentre(flowchart.direction, *s);
    const double b = mainCentre(flowchart.direction, *t);
    spans.push_back({std::min(a, b), std::max(a, b), i});
  }
  // The reuse test relies on this order: a lane's stored end is then also its furthest. The stable
  // sort keeps edges with equal starts in model order, so lanes don't change between runs.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.start < b.start; });
  // For each lane, the end of the span placed in it last.
  std::vector<double> lanes;
  QHash<int, int> result;
  for (const Span& span : spans) {
    std::size_t lane = 0;
    while (lane < lanes.size() && !(lanes[lane] + kLaneSpacing < span.start))
      ++lane;
    if (lane == lanes.size())
      lanes.push_back(span.end);
    else
      lanes[lane] = span.end;
    result.insert(span.edge, int(lane));
  }
  return result;
}

// Puts the label to the right of a vertical line at `x`, centred on `y`. Boxes that share the
// label's height, give or take the gap, push it right past their own right side. One pass is
// enough, as the test doesn't depend on `left`. For x = 100, a label 40 wide and such a box ending
// at 130, `left` goes from 106 to 136 and the centre is at 156.
QPointF labelRightOf(const QList<QRectF>& boxes, QSizeF size, double x, double y) {
  if (size.isEmpty()) return {x + kLabelGap, y};
  const double w = size.width();
  const double h = size.height();
  double left = x + kLabelGap;
  for (const QRectF& b : boxes)
    if (y - h / 2 < b.bottom() + kLabelGap && y + h / 2 > b.top() - kLabelGap)
      left = std::max(left, b.right() + kLabelGap);
  return {left + w / 2, y};
}

// Takes `y` before `x`, unlike labelRightOf. The label's lower edge rises above every box that
// shares its width: with y = 100, a box top at 20 and a height of 20, `bottom` becomes 14 and the
// centre 4.
QPointF labelAbove(const QList<QRectF>& boxes, QSizeF size, double y, double x) {
  if (size.isEmpty()) return {x, y - kLabelGap};
  const double w = size.width();
  const double h = size.height();
  double bottom = y - kLabelGap;
  for (const QRectF& b : boxes)
    if (x - w / 2 < b.right() + kLabelGap && x + w / 2 > b.left() - kLabelGap)
      bottom = std::min(bottom, b.top() - kLabelGap);
  return {x, bottom - h / 2};
}

// The mirror image of labelAbove, with the same argument order: the label's upper edge moves down
// past the boxes.
QPointF labelBelow(const QList<QRectF>& boxes, QSizeF size, double y, double x) {
  if (size.isEmpty()) return {x, y + kLabelGap};
  const double w = size.width();
  const double h = size.height();
  double top = y + kLabelGap;
  for (const QRectF& b : boxes)
    if (x - w / 2 < b.right() + kLabelGap && x + w / 2 > b.left() - kLabelGap)
      top = std::max(top, b.bottom() + kLabelGap);
  return {x, top + h / 2};
}

// The loop is on the right side whatever the flow. A box with its right side at 100 and its centre
// at y = 50 gives (100, 42), (130, 42), (130, 58), (100, 58); the last stretch runs left, so the
// end marker points into the box.
ChatMermaidEdgeRoute routeSelfLoop(const ChatMermaidFlowEdge& edge, QSizeF labelSize,
                                   const QRectF& box) {
  ChatMermaidEdgeRoute route;
  route.edge = edge;
  route.labelSize = labelSize;
  const double r = box.right();
  const double cy = box.center().y();
  route.points = {QPointF(r, cy - 8), QPointF(r + 30, cy - 8), QPointF(r + 30, cy + 8),
                  QPointF(r, cy + 8)};
  route.labelCenter = labelRightOf({box}, labelSize, r + 30, cy);
  return route;
}

ChatMermaidEdgeRoute routeFlowEdge(int lane, ChatMermaidFlowDirection direction,
                                   const ChatMermaidFlowEdge& edge,
                                   const DiagramTextStyle& edgeLabelStyle, const QRectF& source,
                                   double bottomMost, double rightMost, const QRectF& target,
                                   Qt::LayoutDirection textDirection) {
  return routeFlowEdge(lane, direction, edge,
                       measureEdgeLabel(edge.label, edgeLabelStyle, textDirection), source,
                       bottomMost, rightMost, target);
}

// Takes a label size measured beforehand, which lets ChatMermaidFlowLayout::compute measure a
// repeated text once.
ChatMermaidEdgeRoute routeFlowEdge(int lane, ChatMermaidFlowDirection direction,
                                   const ChatMermaidFlowEdge& edge, QSizeF size,
                                   const QRectF& source, double bottomMost, double rightMost,
                                   const QRectF& target) {
  if (edge.from == edge.to) return routeSelfLoop(edge, size, source);
  ChatMermaidEdgeRoute route;
  route.edge = edge;
  route.labelSize = size;
  const QRectF& S = source;
  const QRectF& T = target;
  const QPointF sc = S.center();
  const QPointF tc = T.center();
  const QList<QRectF> ends{S, T};
  if (isVerticalFlow(direction)) {
    if (needsDetour(direction, S, T)) {
      // `rightMost` must be the largest right side of the routed boxes, so that the long vertical
      // stretch passes clear of them. With 400, lane 0 runs at x = 446 and lane 1 at 480.
      const double x = rightMost + 46 + 34.0 * lane;
      route.points = {QPointF(S.right(), sc.y()), QPointF(x, sc.y()), QPointF(x, tc.y()),
                      QPointF(T.right(), tc.y())};
      route.labelCenter = labelRightOf(ends, size, x, (sc.y() + tc.y()) / 2);
      return route;
    }
    const bool down = direction == ChatMermaidFlowDirection::topDown;
    const QPointF start(sc.x(), down ? S.bottom() : S.top());
    const QPointF end(tc.x(), down ? T.top() : T.bottom());
    const double midY = (start.y() + end.y()) / 2;
    // Centres at most 1 apart get a single straight segment instead of two bends with a barely
    // visible step between them.
    if (std::abs(sc.x() - tc.x()) > 1) {
      route.points = {start, QPointF(sc.x(), midY), QPointF(tc.x(), midY), end};
      route.labelCenter = labelAbove(ends, size, midY, (sc.x() + tc.x()) / 2);
    } else {
      route.points = {start, end};
      route.labelCenter = labelRightOf(ends, size, sc.x(), midY);
    }
    return route;
  }
  if (needsDetour(direction, S, T)) {
    // Horizontal charts detour below the drawing, leaving and entering through the bottom sides:
    // with `bottomMost` at 300, lane 0 runs at y = 338 and lane 1 at 368.
    const double y = bottomMost + 38 + 30.0 * lane;
    route.points = {QPointF(sc.x(), S.bottom()), QPointF(sc.x(), y), QPointF(tc.x(), y),
                    QPointF(tc.x(), T.bottom())};
    route.labelCenter = labelBelow(ends, size, y, (sc.x() + tc.x()) / 2);
    return route;
  }
  const bool right = direction == ChatMermaidFlowDirection::leftRight;
  const QPointF start(right ? S.right() : S.left(), sc.y());
  const QPointF end(right ? T.left() : T.right(), tc.y());
  const double midX = (start.x() + end.x()) / 2;
  if (std::abs(sc.y() - tc.y()) > 1) {
    route.points = {start, QPointF(midX, sc.y()), QPointF(midX, tc.y()), end};
    route.labelCenter = labelRightOf(ends, size, midX, (sc.y() + tc.y()) / 2);
  } else {
    route.points = {start, end};
    route.labelCenter = labelAbove(ends, size, sc.y(), midX);
  }
  return route;
}

// Starts with the given centre, then one step in the eight directions, then two steps, the last
// four combining two across with one up or down. A step is the label's size plus the gap, so a
// label of 50 by 22 moves by 56 or 28 and neighbouring positions don't overlap.
std::array<QPointF, 17> labelCandidates(QPointF c, QSizeF size) {
  const double dx = size.width() + kLabelGap;
  const double dy = size.height() + kLabelGap;
  const double x = c.x();
  const double y = c.y();
  return {QPointF(x, y),
          QPointF(x + dx, y),
          QPointF(x - dx, y),
          QPointF(x, y - dy),
          QPointF(x, y + dy),
          QPointF(x + dx, y - dy),
          QPointF(x + dx, y + dy),
          QPointF(x - dx, y - dy),
          QPointF(x - dx, y + dy),
          QPointF(x + 2 * dx, y),
          QPointF(x - 2 * dx, y),
          QPointF(x, y - 2 * dy),
          QPointF(x, y + 2 * dy),
          QPointF(x + 2 * dx, y - dy),
          QPointF(x + 2 * dx, y + dy),
          QPointF(x - 2 * dx, y - dy),
          QPointF(x - 2 * dx, y + dy)};
}

namespace {

// Rectangles that merely touch, or are apart in one direction, count as 0; without the test two
// negative extents would multiply to a positive area.
double intersectionArea(const QRectF& a, const QRectF& grown) {
  const double w = std::min(a.right(), grown.right()) - std::max(a.left(), grown.left());
  const double h = std::min(a.bottom(), grown.bottom()) - std::max(a.top(), grown.top());
  return w > 0 && h > 0 ? w * h : 0.0;
}

QRectF grownBy(const QRectF& r, double m) {
  return r.adjusted(-m, -m, m, m);
}

} // namespace

// Only the obstacles are grown, not `rect`. A positive margin is what makes the frame borders from
// ChatMermaidFlowLayout::compute count, since they have no thickness: a border 200 long grown by 6
// becomes 212 by 12. Where obstacles overlap each other the shared area is added more than once,
// so the sum is a score for comparing positions rather than the area covered.
double overlapArea(const QRectF& rect, const QList<QRectF>& rects, double margin) {
  double sum = 0;
  for (const QRectF& r : rects) {
    const double a = intersectionArea(rect, grownBy(r, margin));
    if (a > 0) sum += a;
  }
  return sum;
}

} // namespace yorb::diagrams
