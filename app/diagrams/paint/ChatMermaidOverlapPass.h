#pragma once

#include "diagrams/paint/DiagramRectGrid.h"

#include <QList>
#include <QRectF>

#include <algorithm>
#include <numeric>
#include <vector>

namespace yorb::diagrams {

// One pass of the flowchart's overlap correction over `rects`: sorted by centre x, then centre
// y, every pair (i before j) whose rectangles overlap as they are at that moment, unless
// `skip(i, j)`, is pushed apart: when the overlap is wider than tall, the one whose centre is
// lower (j on a tie) moves down by the overlap's height + gap, otherwise the one further right
// (j on a tie) moves right by the overlap's width + gap. `move(k, delta)` moves item k and gives
// its new rectangle. Returns whether anything moved.
//
// Same result as visiting every pair: within the row of item i, the only pairs that change
// anything are the later items overlapping i as it is when they are reached, and a grid names
// those in order, so non-overlapping pairs cost nothing.
template <class Skip, class Move>
bool overlapPass(std::vector<QRectF>& rects, double gap, Skip&& skip, Move&& move) {
  const int n = int(rects.size());
  if (n < 2) return false;
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const QPointF ca = rects[std::size_t(a)].center();
    const QPointF cb = rects[std::size_t(b)].center();
    return ca.x() != cb.x() ? ca.x() < cb.x() : ca.y() < cb.y();
  });
  std::vector<int> rank(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r)
    rank[std::size_t(order[std::size_t(r)])] = r;
  QList<QRectF> all(rects.begin(), rects.end());
  DiagramExtent extent;
  for (const QRectF& r : all)
    extent.take(r);
  DiagramRectGrid grid(DiagramRectGrid::cellFor(all, 32), extent.box(), all.size());
  for (int i = 0; i < n; ++i)
    grid.insert(i, rects[std::size_t(i)]);

  const auto overlap = [](const QRectF& a, const QRectF& b) {
    return QPointF(std::min(a.right(), b.right()) - std::max(a.left(), b.left()),
                   std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()));
  };
  bool moved = false;
  for (int a = 0; a < n; ++a) {
    const int i = order[std::size_t(a)];
    int after = a;
    for (;;) {
      int next = n;
      grid.forCandidates(rects[std::size_t(i)], [&](int j) {
        const int rj = rank[std::size_t(j)];
        if (rj <= after || rj >= next) return;
        const QPointF o = overlap(rects[std::size_t(i)], rects[std::size_t(j)]);
        if (o.x() > 0 && o.y() > 0 && !skip(i, j)) next = rj;
      });
      if (next == n) break;
      const int j = order[std::size_t(next)];
      const QRectF& ri = rects[std::size_t(i)];
      const QRectF& rj = rects[std::size_t(j)];
      const QPointF o = overlap(ri, rj);
      int mover;
      QPointF delta;
      if (o.x() > o.y()) {
        mover = ri.center().y() > rj.center().y() ? i : j;
        delta = QPointF(0, o.y() + gap);
      } else {
        mover = ri.center().x() > rj.center().x() ? i : j;
        delta = QPointF(o.x() + gap, 0);
      }
      const QRectF before = rects[std::size_t(mover)];
      rects[std::size_t(mover)] = move(mover, delta);
      grid.move(mover, before, rects[std::size_t(mover)]);
      moved = true;
      after = next;
    }
  }
  return moved;
}

} // namespace yorb::diagrams
