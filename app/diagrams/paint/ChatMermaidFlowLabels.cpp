#include "diagrams/paint/ChatMermaidFlowRouting.h"
#include "diagrams/paint/DiagramRectGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace yorb::diagrams {

namespace {

constexpr double kObstacleMargin = 6;
constexpr double kLabelMargin = 3;
constexpr double kLabelGap = 6;
// The cost, in covered area, of every pixel a label stands farther than the gap from its route.
constexpr double kOffRouteCost = 40;

QRectF centredRect(QPointF c, QSizeF s) {
  return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

// The sum of the overlap areas of a rectangle with the listed rectangles (each grown by the
// margin), taken in list order over the ones the grid names, so it equals the sum over the whole
// list bit for bit (the others add nothing). A rectangle may belong to an owner that a query
// leaves out.
class OverlapIndex {
public:
  OverlapIndex(double margin, double cell, const QRectF& bounds, std::size_t expected)
      : margin_(margin), grid_(cell, bounds, expected) {}

  void add(const QRectF& rect, qsizetype owner = -1) {
    const QRectF grown = rect.adjusted(-margin_, -margin_, margin_, margin_);
    grid_.insert(int(grown_.size()), grown);
    grown_.push_back({grown.left(), grown.top(), grown.right(), grown.bottom()});
    owners_.push_back(owner);
  }

  // `dropped(partial)` may end the sum early: the terms are never negative, so a partial sum
  // that already drops the candidate drops it as the whole sum would.
  template <class Dropped>
  double area(const QRectF& rect, qsizetype skipOwner, const Dropped& dropped) {
    hits_.clear();
    grid_.forCandidates(rect, [&](int i) { hits_.push_back(i); });
    // A rectangle within one cell finds its candidates in order already.
    if (!std::is_sorted(hits_.begin(), hits_.end())) std::sort(hits_.begin(), hits_.end());
    hits_.erase(std::unique(hits_.begin(), hits_.end()), hits_.end());
    const double left = rect.left(), top = rect.top();
    const double right = rect.right(), bottom = rect.bottom();
    double sum = 0;
    for (int i : hits_) {
      if (skipOwner >= 0 && owners_[std::size_t(i)] == skipOwner) continue;
      const Sides& g = grown_[std::size_t(i)];
      const double w = std::min(right, g.right) - std::max(left, g.left);
      const double h = std::min(bottom, g.bottom) - std::max(top, g.top);
      if (w > 0 && h > 0) {
        sum += w * h;
        if (dropped(sum)) break;
      }
    }
    return sum;
  }

private:
  // A grown rectangle's sides, taken once rather than at every query.
  struct Sides {
    double left, top, right, bottom;
  };
  double margin_;
  DiagramRectGrid grid_;
  std::vector<Sides> grown_;
  std::vector<qsizetype> owners_;
  std::vector<int> hits_;
};

// std::hypot, which is exact and cheap when one side is zero: most spots and segments are
// straight across or along from each other.
double lengthOf(double dx, double dy) {
  if (dx == 0) return std::abs(dy);
  if (dy == 0) return std::abs(dx);
  return std::hypot(dx, dy);
}

// The distance from a label to an orthogonal polyline (0 when it touches or crosses it).
double distanceToRoute(const QRectF& label, const QList<QPointF>& points) {
  double best = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    const QRectF seg = QRectF(points[i], points[i + 1]).normalized();
    const double dx = std::max({0.0, seg.left() - label.right(), label.left() - seg.right()});
    const double dy = std::max({0.0, seg.top() - label.bottom(), label.top() - seg.bottom()});
    best = std::min(best, lengthOf(dx, dy));
  }
  return best;
}

// Spots on the route itself: at the middle and the quarters of every segment, the label on the
// line or the label gap beside it on either side.
void appendRouteCandidates(const QList<QPointF>& points, QSizeF size, std::vector<QPointF>* to) {
  std::vector<QPointF>& out = *to;
  const double ox = size.width() / 2 + kLabelGap;
  const double oy = size.height() / 2 + kLabelGap;
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    const QPointF a = points[i];
    const QPointF b = points[i + 1];
    const bool horizontal = std::abs(a.y() - b.y()) < std::abs(a.x() - b.x());
    for (const double f : {0.5, 0.25, 0.75}) {
      const QPointF p = a + (b - a) * f;
      out.push_back(p);
      if (horizontal) {
        out.push_back(QPointF(p.x(), p.y() - oy));
        out.push_back(QPointF(p.x(), p.y() + oy));
      } else {
        out.push_back(QPointF(p.x() + ox, p.y()));
        out.push_back(QPointF(p.x() - ox, p.y()));
      }
    }
  }
}

} // namespace

QList<ChatMermaidEdgeRoute> placeEdgeLabels(QList<ChatMermaidEdgeRoute> routes,
                                            const QList<QRectF>& obstacles) {
  QList<ChatMermaidEdgeRoute> result = std::move(routes);
  const double cell = DiagramRectGrid::cellFor(obstacles, 32);
  // Where the obstacles and the routes lie: labels are placed near their routes.
  DiagramExtent extent;
  const auto take = [&](const QRectF& r) { extent.take(r); };
  std::size_t segments = 0;
  std::size_t labels = 0;
  for (const QRectF& o : obstacles)
    take(o.normalized());
  for (const ChatMermaidEdgeRoute& route : result) {
    for (const QPointF& p : route.points)
      take(QRectF(p, QSizeF(0, 0)));
    segments += std::size_t(std::max<qsizetype>(0, route.points.size() - 1));
    if (!route.labelSize.isEmpty()) ++labels;
  }
  const QRectF bounds = extent.box();
  OverlapIndex fixed(kObstacleMargin, cell, bounds, std::size_t(obstacles.size()));
  for (const QRectF& o : obstacles)
    fixed.add(o);
  OverlapIndex placed(kLabelMargin, cell, bounds, labels);
  // The drawn lines of every route, each segment by its route; routes do not move here.
  OverlapIndex lines(kLabelMargin, cell, bounds, segments);
  for (qsizetype r = 0; r < result.size(); ++r) {
    const QList<QPointF>& points = result[r].points;
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
      lines.add(QRectF(points[i], points[i + 1]).normalized(), r);
  }
  std::vector<QPointF> candidates;
  for (qsizetype r = 0; r < result.size(); ++r) {
    ChatMermaidEdgeRoute& route = result[r];
    const QSizeF size = route.labelSize;
    if (size.isEmpty()) continue;
    const QPointF origin = route.labelCenter;
    QPointF best = origin;
    double bestCost = std::numeric_limits<double>::infinity();
    // A drawn route draws its label to within the label gap of its line (a label off its line
    // reads as another edge's), unless every such spot covers boxes more than the way off costs.
    const bool routed = route.points.size() >= 2;
    candidates.clear();
    for (const QPointF& c : labelCandidates(origin, size))
      candidates.push_back(c);
    if (routed) appendRouteCandidates(route.points, size, &candidates);
    for (const QPointF& c : candidates) {
      const QRectF label = centredRect(c, size);
      // The cost is (covered + placed + way) + (lines + off route), every term at least zero:
      // a candidate is dropped as soon as a part of its sum is no better than the best, the
      // way and the distance off the route first (no look-ups), and the sum of one kept is
      // added up in that order. A sum of terms at least zero rounds to no less than any term.
      const double way = 0.01 * lengthOf(c.x() - origin.x(), c.y() - origin.y());
      if (way >= bestCost) continue;
      const double offRoute =
          routed ? kOffRouteCost * std::max(0.0, distanceToRoute(label, route.points) - kLabelGap)
                 : 0.0;
      if (offRoute >= bestCost) continue;
      double cost = fixed.area(label, -1, [&](double sum) { return sum >= bestCost; });
      if (cost >= bestCost) continue;
      cost += placed.area(label, -1, [&](double sum) { return cost + sum >= bestCost; });
      if (cost >= bestCost) continue;
      cost += way;
      if (cost >= bestCost) continue;
      if (routed) {
        if (cost + offRoute >= bestCost) continue;
        cost += lines.area(label, r, [&](double sum) {
          return cost + (sum + offRoute) >= bestCost;
        }) + offRoute;
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = c;
      }
      if (cost == 0) break;
    }
    route.labelCenter = best;
    placed.add(centredRect(best, size));
  }
  return result;
}

ChatMermaidFlowLayout normaliseFlowLayout(const ChatMermaidFlowLayoutConfig& config,
                                          ChatMermaidBoxMap nodeBoxes,
                                          QList<ChatMermaidSubgraphFrame> frames,
                                          QList<ChatMermaidEdgeRoute> routes) {
  const QMarginsF pad = config.padding;
  DiagramExtent extent;
  const auto take = [&](const QRectF& r) { extent.take(r); };
  for (const QRectF& b : nodeBoxes.boxes())
    take(b);
  for (const ChatMermaidSubgraphFrame& f : std::as_const(frames)) {
    take(f.frame);
    take(f.titleBox);
  }
  for (const ChatMermaidEdgeRoute& r : std::as_const(routes)) {
    for (const QPointF& p : r.points)
      take(QRectF(p, QSizeF(0, 0)));
    if (!r.labelSize.isEmpty()) take(centredRect(r.labelCenter, r.labelSize));
  }
  const double minX = extent.left, minY = extent.top, maxX = extent.right, maxY = extent.bottom;
  if (!std::isfinite(minX))
    return ChatMermaidFlowLayout(QSizeF(pad.left() + pad.right(), pad.top() + pad.bottom()),
                                 std::move(nodeBoxes), std::move(frames), std::move(routes));

  const QPointF d(pad.left() - (minX - 2), pad.top() - (minY - 2));
  // Moved in place: the caller's lists are not shared, so nothing is copied.
  ChatMermaidBoxMap boxes = std::move(nodeBoxes);
  for (int i = 0; i < boxes.size(); ++i)
    boxes.setBoxAt(i, boxes.boxAt(i).translated(d));
  QList<ChatMermaidSubgraphFrame> movedFrames = std::move(frames);
  for (ChatMermaidSubgraphFrame& f : movedFrames) {
    f.frame.translate(d);
    f.titleBox.translate(d);
  }
  QList<ChatMermaidEdgeRoute> movedRoutes = std::move(routes);
  for (ChatMermaidEdgeRoute& r : movedRoutes) {
    for (QPointF& p : r.points)
      p += d;
    r.labelCenter += d;
  }
  const QSizeF canvas(maxX - minX + 4 + pad.left() + pad.right(),
                      maxY - minY + 4 + pad.top() + pad.bottom());
  return ChatMermaidFlowLayout(canvas, std::move(boxes), std::move(movedFrames),
                               std::move(movedRoutes));
}

} // namespace yorb::diagrams
