#include "diagrams/paint/ChatMermaidFlowRouting.h"
#include "diagrams/paint/DiagramRectGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace yorb::diagrams {

namespace {

constexpr double kObstacleMargin = 6;
constexpr double kLabelMargin = 3;

QRectF centredRect(QPointF c, QSizeF s) {
  return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

// The sum of overlapArea over the rectangles the grid names, taken in list order, so it equals
// the sum over the whole list bit for bit (the others add nothing).
class OverlapIndex {
public:
  OverlapIndex(double margin, double cell) : margin_(margin), grid_(cell) {}

  void add(const QRectF& rect) {
    const QRectF grown = rect.adjusted(-margin_, -margin_, margin_, margin_);
    grid_.insert(int(grown_.size()), grown);
    grown_.push_back(grown);
  }

  double area(const QRectF& rect) {
    hits_.clear();
    grid_.forCandidates(rect, [&](int i) { hits_.push_back(i); });
    std::sort(hits_.begin(), hits_.end());
    hits_.erase(std::unique(hits_.begin(), hits_.end()), hits_.end());
    double sum = 0;
    for (int i : hits_) {
      const QRectF& g = grown_[std::size_t(i)];
      const double w = std::min(rect.right(), g.right()) - std::max(rect.left(), g.left());
      const double h = std::min(rect.bottom(), g.bottom()) - std::max(rect.top(), g.top());
      if (w > 0 && h > 0) sum += w * h;
    }
    return sum;
  }

private:
  double margin_;
  DiagramRectGrid grid_;
  std::vector<QRectF> grown_;
  std::vector<int> hits_;
};

} // namespace

QList<ChatMermaidEdgeRoute> placeEdgeLabels(const QList<ChatMermaidEdgeRoute>& routes,
                                            const QList<QRectF>& obstacles) {
  QList<ChatMermaidEdgeRoute> result = routes;
  const double cell = DiagramRectGrid::cellFor(obstacles, 32);
  OverlapIndex fixed(kObstacleMargin, cell);
  for (const QRectF& o : obstacles)
    fixed.add(o);
  OverlapIndex placed(kLabelMargin, cell);
  for (ChatMermaidEdgeRoute& route : result) {
    const QSizeF size = route.labelSize;
    if (size.isEmpty()) continue;
    const QPointF origin = route.labelCenter;
    QPointF best = origin;
    double bestCost = std::numeric_limits<double>::infinity();
    for (const QPointF& c : labelCandidates(origin, size)) {
      const QRectF label = centredRect(c, size);
      const double cost = fixed.area(label) + placed.area(label) +
                          0.01 * std::hypot(c.x() - origin.x(), c.y() - origin.y());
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
                                          const ChatMermaidBoxMap& nodeBoxes,
                                          const QList<ChatMermaidSubgraphFrame>& frames,
                                          const QList<ChatMermaidEdgeRoute>& routes) {
  const QMarginsF pad = config.padding;
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  const auto take = [&](const QRectF& r) {
    minX = std::min(minX, r.left());
    minY = std::min(minY, r.top());
    maxX = std::max(maxX, r.right());
    maxY = std::max(maxY, r.bottom());
  };
  for (const QRectF& b : nodeBoxes.boxes())
    take(b);
  for (const ChatMermaidSubgraphFrame& f : frames) {
    take(f.frame);
    take(f.titleBox);
  }
  for (const ChatMermaidEdgeRoute& r : routes) {
    for (const QPointF& p : r.points)
      take(QRectF(p, QSizeF(0, 0)));
    if (!r.labelSize.isEmpty()) take(centredRect(r.labelCenter, r.labelSize));
  }
  if (!std::isfinite(minX))
    return ChatMermaidFlowLayout(QSizeF(pad.left() + pad.right(), pad.top() + pad.bottom()),
                                 nodeBoxes, frames, routes);

  const QPointF d(pad.left() - (minX - 2), pad.top() - (minY - 2));
  ChatMermaidBoxMap boxes = nodeBoxes;
  for (int i = 0; i < boxes.size(); ++i)
    boxes.setBoxAt(i, boxes.boxAt(i).translated(d));
  QList<ChatMermaidSubgraphFrame> movedFrames = frames;
  for (ChatMermaidSubgraphFrame& f : movedFrames) {
    f.frame.translate(d);
    f.titleBox.translate(d);
  }
  QList<ChatMermaidEdgeRoute> movedRoutes = routes;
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
