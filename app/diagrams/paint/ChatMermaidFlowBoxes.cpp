// The corrections applied to the layered layout's boxes, in the order the flowchart layout runs
// them. Sorting is stable throughout, with the map's order breaking ties.
#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidOverlapPass.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace yorb::diagrams {

namespace {

constexpr double kGap = 28;       // the level separation
constexpr double kWidestGap = 72; // the node separation
// Bounds the overlap passes, since moving one pair apart can push a box into another.
constexpr int kMaxPasses = 16;

std::vector<int> indices(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// Chains of boxes (in `order`) whose extents on one axis overlap the chain's last box, with a
// tolerance of 1.
std::vector<std::vector<int>> chains(const ChatMermaidBoxMap& boxes, const std::vector<int>& order,
                                     bool byX) {
  // Each box is compared with the last one of the current chain, not with the whole chain, so
  // `order` must be sorted along the axis. Extents 0..50, 40..90 and 80..130 form one chain
  // although the first and third do not meet.
  std::vector<std::vector<int>> result;
  for (int i : order) {
    const QRectF& b = boxes.boxAt(i);
    if (!result.empty()) {
      const QRectF& last = boxes.boxAt(result.back().back());
      const double overlap =
          byX ? std::min(b.right(), last.right()) - std::max(b.left(), last.left())
              : std::min(b.bottom(), last.bottom()) - std::max(b.top(), last.top());
      // A gap of up to 1 still joins: after 0..100, a box starting at 101 gives -1 and stays in
      // the chain, one starting at 102 opens a new one.
      if (overlap >= -1) {
        result.back().push_back(i);
        continue;
      }
    }
    result.push_back({i});
  }
  return result;
}

} // namespace

// Lines up boxes that overlap on the cross axis (x for a vertical flow) by moving each chain to
// the mean of its centres: centres 100 and 110 both go to 105. Centres are read from the input and
// moves written to the copy, so a move cannot disturb a mean.
ChatMermaidBoxMap alignFlowLayers(ChatMermaidFlowDirection direction,
                                  const ChatMermaidBoxMap& boxes) {
  const bool vertical = isVerticalFlow(direction);
  std::vector<int> order = indices(boxes.size());
  const auto centre = [&](int i) {
    const QPointF c = boxes.boxAt(i).center();
    return vertical ? c.x() : c.y();
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return centre(a) < centre(b); });
  ChatMermaidBoxMap result = boxes;
  for (const auto& chain : chains(boxes, order, vertical)) {
    double sum = 0;
    for (int i : chain)
      sum += centre(i);
    const double mean = sum / double(chain.size());
    for (int i : chain) {
      const double d = mean - centre(i);
      if (d != 0)
        result.setBoxAt(i, boxes.boxAt(i).translated(vertical ? QPointF(d, 0) : QPointF(0, d)));
    }
  }
  return result;
}

// Keeps at least kGap between neighbours in a layer. Chains are formed along the flow axis, then
// each is walked along the cross axis. Boxes move only right or down, and the first of a chain
// stays put.
ChatMermaidBoxMap spaceWithinLayers(ChatMermaidFlowDirection direction,
                                    const ChatMermaidBoxMap& boxes) {
  const bool vertical = isVerticalFlow(direction);
  std::vector<int> order = indices(boxes.size());
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QRectF& x = boxes.boxAt(a);
    const QRectF& y = boxes.boxAt(b);
    if (vertical) return x.top() != y.top() ? x.top() < y.top() : x.left() < y.left();
    return x.left() != y.left() ? x.left() < y.left() : x.top() < y.top();
  });
  ChatMermaidBoxMap result = boxes;
  // Taken by value, because the chain is sorted again by cross-axis position.
  for (auto chain : chains(boxes, order, !vertical)) {
    std::stable_sort(chain.begin(), chain.end(), [&](int a, int b) {
      return vertical ? boxes.boxAt(a).left() < boxes.boxAt(b).left()
                      : boxes.boxAt(a).top() < boxes.boxAt(b).top();
    });
    double previousEnd = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
      QRectF b = result.boxAt(chain[k]);
      if (k > 0) {
        const double start = vertical ? b.left() : b.top();
        // Pushes carry on down the chain, as the end is taken after the move. With extents 0..100,
        // 110..200 and 205..260, the second moves to 128..218 and the third then starts at 246.
        if (start < previousEnd + kGap) {
          if (vertical)
            b.moveLeft(previousEnd + kGap);
          else
            b.moveTop(previousEnd + kGap);
          result.setBoxAt(chain[k], b);
        }
      }
      previousEnd = vertical ? b.right() : b.bottom();
    }
  }
  return result;
}

// Repeats the overlap pass until one moves nothing or kMaxPasses is reached, after which the boxes
// are taken as they stand.
ChatMermaidBoxMap resolveBoxOverlaps(const ChatMermaidBoxMap& boxes) {
  const int n = boxes.size();
  if (n < 2) return boxes;
  std::vector<QRectF> rects(boxes.boxes().begin(), boxes.boxes().end());
  bool changed = false;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const bool moved = overlapPass(
        rects, kGap, [](int, int) { return false; },
        [&](int k, QPointF d) { return rects[std::size_t(k)].translated(d); });
    if (!moved) break;
    changed = true;
  }
  if (!changed) return boxes;
  ChatMermaidBoxMap result = boxes;
  for (int i = 0; i < n; ++i)
    result.setBoxAt(i, rects[std::size_t(i)]);
  return result;
}

// Narrows empty bands wider than kWidestGap to exactly that width, shifting everything beyond them
// back. Extents 0..100, 300..400 and 450..500 have a first gap of 200, so the other two shift by
// 128 to 172..272 and 322..372, and their own gap of 50 is kept.
ChatMermaidBoxMap compressCrossAxisGaps(ChatMermaidFlowDirection direction,
                                        const ChatMermaidBoxMap& boxes) {
  const int n = boxes.size();
  if (n < 2) return boxes;
  const bool vertical = isVerticalFlow(direction);
  const auto start = [&](int i) { return vertical ? boxes.boxAt(i).left() : boxes.boxAt(i).top(); };
  const auto end = [&](int i) {
    return vertical ? boxes.boxAt(i).right() : boxes.boxAt(i).bottom();
  };
  std::vector<int> order = indices(n);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return start(a) < start(b); });
  std::vector<double> shift(std::size_t(n), 0);
  double runningEnd = end(order[0]);
  double total = 0;
  for (std::size_t k = 1; k < order.size(); ++k) {
    const int i = order[k];
    const double gap = start(i) - runningEnd;
    if (gap > kWidestGap) total += gap - kWidestGap;
    shift[std::size_t(i)] = total;
    // The furthest end so far, not the previous box's end: a long box may reach past later ones,
    // and the space beside it is not empty.
    runningEnd = std::max(runningEnd, end(i));
  }
  if (total == 0) return boxes;
  ChatMermaidBoxMap result = boxes;
  for (int i = 0; i < n; ++i) {
    const double s = shift[std::size_t(i)];
    if (s != 0)
      result.setBoxAt(i, boxes.boxAt(i).translated(vertical ? QPointF(-s, 0) : QPointF(0, -s)));
  }
  return result;
}

} // namespace yorb::diagrams
