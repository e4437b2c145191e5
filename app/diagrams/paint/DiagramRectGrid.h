#pragma once

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace yorb::diagrams {

// A uniform grid of rectangles by index, so that the rectangles meeting one rectangle are found
// without looking at all of them. Each rectangle is listed in every cell it touches; a query
// names every rectangle that shares a cell (the caller tests the real overlap), possibly twice.
class DiagramRectGrid {
public:
  explicit DiagramRectGrid(double cell) : cell_(std::max(1.0, cell)) {}

  // A cell of about the mean longer side of `rects`, at least `minimum`.
  static double cellFor(const QList<QRectF>& rects, double minimum) {
    if (rects.isEmpty()) return minimum;
    double sum = 0;
    for (const QRectF& r : rects)
      sum += std::max(r.width(), r.height());
    return std::max(minimum, sum / double(rects.size()));
  }

  void insert(int index, const QRectF& rect) {
    forCells(rect, [&](std::uint64_t key) { cells_[key].push_back(index); });
  }

  void move(int index, const QRectF& from, const QRectF& to) {
    forCells(from, [&](std::uint64_t key) {
      auto& list = cells_[key];
      const auto it = std::find(list.begin(), list.end(), index);
      if (it != list.end()) list.erase(it);
    });
    insert(index, to);
  }

  template <class F> void forCandidates(const QRectF& rect, F&& f) const {
    forCells(rect, [&](std::uint64_t key) {
      const auto it = cells_.find(key);
      if (it == cells_.end()) return;
      for (int i : it->second)
        f(i);
    });
  }

private:
  template <class F> void forCells(const QRectF& rect, F&& f) const {
    const auto cellOf = [&](double v) {
      return std::int32_t(std::clamp(std::floor(v / cell_), -2.0e9, 2.0e9));
    };
    const std::int32_t x0 = cellOf(rect.left()), x1 = cellOf(rect.right());
    const std::int32_t y0 = cellOf(rect.top()), y1 = cellOf(rect.bottom());
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y)
        f((std::uint64_t(std::uint32_t(std::int32_t(x))) << 32) | std::uint32_t(std::int32_t(y)));
  }

  double cell_;
  std::unordered_map<std::uint64_t, std::vector<int>> cells_;
};

} // namespace yorb::diagrams
