#pragma once

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace yorb::diagrams {

// The smallest box around the rectangles taken so far (empty while left > right).
struct DiagramExtent {
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  void take(const QRectF& r) {
    left = std::min(left, r.left());
    top = std::min(top, r.top());
    right = std::max(right, r.right());
    bottom = std::max(bottom, r.bottom());
  }
  QRectF box() const {
    return left <= right ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
  }
};

// A uniform grid of rectangles by index, so that the rectangles meeting one rectangle are found
// without looking at all of them. Each rectangle is listed in every cell it touches; a query
// names every rectangle that shares a cell (the caller tests the real overlap), possibly twice. The
// cells cover `bounds`; a rectangle beyond them is listed in the border cells it lies past, so any
// rectangle may be added, one far outside only costs more queries.
class DiagramRectGrid {
public:
  // About `expected` rectangles will be listed: the grid keeps to a few cells for each, making
  // its cells larger than `cell` when the bounds are wide and the rectangles few.
  DiagramRectGrid(double cell, const QRectF& bounds, std::size_t expected) {
    const double w = std::isfinite(bounds.width()) ? std::max(0.0, bounds.width()) : 0.0;
    const double h = std::isfinite(bounds.height()) ? std::max(0.0, bounds.height()) : 0.0;
    x0_ = std::isfinite(bounds.left()) ? bounds.left() : 0.0;
    y0_ = std::isfinite(bounds.top()) ? bounds.top() : 0.0;
    cell_ = std::max(1.0, cell);
    const double maxCells = double(std::max<std::size_t>(4096, 4 * expected));
    const auto across = [&](double extent) { return std::floor(extent / cell_) + 1; };
    if (across(w) * across(h) > maxCells) cell_ *= std::sqrt(across(w) * across(h) / maxCells);
    while (across(w) * across(h) > maxCells)
      cell_ *= 2;
    nx_ = int(across(w));
    ny_ = int(across(h));
    perCell_ = 1 / cell_;
    heads_.assign(std::size_t(nx_) * std::size_t(ny_), -1);
    tails_.assign(heads_.size(), -1);
  }

  // A cell of about the mean longer side of `rects`, at least `minimum`.
  static double cellFor(const QList<QRectF>& rects, double minimum) {
    if (rects.isEmpty()) return minimum;
    double sum = 0;
    for (const QRectF& r : rects)
      sum += std::max(r.width(), r.height());
    return std::max(minimum, sum / double(rects.size()));
  }

  void insert(int index, const QRectF& rect) {
    forCells(rect, [&](std::size_t c) {
      int e = free_;
      if (e >= 0) {
        free_ = entries_[std::size_t(e)].next;
        entries_[std::size_t(e)] = {index, -1};
      } else {
        e = int(entries_.size());
        entries_.push_back({index, -1});
      }
      // Appended: a cell names its rectangles in the order they were added.
      if (tails_[c] >= 0)
        entries_[std::size_t(tails_[c])].next = e;
      else
        heads_[c] = e;
      tails_[c] = e;
    });
  }

  void move(int index, const QRectF& from, const QRectF& to) {
    forCells(from, [&](std::size_t c) {
      int previous = -1;
      for (int e = heads_[c]; e >= 0; previous = e, e = entries_[std::size_t(e)].next) {
        if (entries_[std::size_t(e)].index != index) continue;
        const int next = entries_[std::size_t(e)].next;
        if (previous >= 0)
          entries_[std::size_t(previous)].next = next;
        else
          heads_[c] = next;
        if (tails_[c] == e) tails_[c] = previous;
        entries_[std::size_t(e)].next = free_;
        free_ = e;
        break;
      }
    });
    insert(index, to);
  }

  template <class F> void forCandidates(const QRectF& rect, F&& f) const {
    forCells(rect, [&](std::size_t c) {
      for (int e = heads_[c]; e >= 0; e = entries_[std::size_t(e)].next)
        f(entries_[std::size_t(e)].index);
    });
  }

private:
  struct Entry {
    int index;
    int next; // the next entry of the same cell, or -1
  };

  // Not a number counts as the first cell.
  int cellOf(double v, double origin, int count) const {
    const double c = (v - origin) * perCell_;
    if (!(c >= 1)) return 0;
    return c >= count - 1 ? count - 1 : int(c);
  }

  template <class F> void forCells(const QRectF& rect, F&& f) const {
    const int x0 = cellOf(rect.left(), x0_, nx_), x1 = cellOf(rect.right(), x0_, nx_);
    const int y0 = cellOf(rect.top(), y0_, ny_), y1 = cellOf(rect.bottom(), y0_, ny_);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        f(std::size_t(y) * std::size_t(nx_) + std::size_t(x));
  }

  double cell_ = 1;
  double perCell_ = 1;
  double x0_ = 0;
  double y0_ = 0;
  int nx_ = 1;
  int ny_ = 1;
  std::vector<int> heads_; // per cell: its first entry, or -1
  std::vector<int> tails_; // per cell: its last entry, or -1
  std::vector<Entry> entries_;
  int free_ = -1; // entries of moved rectangles, for reuse
};

} // namespace yorb::diagrams
