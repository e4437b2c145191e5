// Graphs for the layered layout, from bytes: the orientation and sweeps, the two separations, the
// node count, each node's width and height, then edge pairs (duplicates, self-loops and cycles
// included). Every node gets one finite position, no two boxes overlap, and the same graph lays
// out the same twice.
#include "FuzzSupport.h"

#include "diagrams/paint/LayeredLayout.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace yorb::fuzz {

namespace {

using diagrams::LayeredLayout;
using diagrams::LayeredLayoutConfig;
using diagrams::LayeredOrientation;

constexpr int kMaxNodes = 64;
constexpr int kMaxEdges = 256;
// Boxes that only touch may overlap by rounding; a real overlap is far larger.
constexpr double kSlack = 1e-6;

QString box(int i, QPointF p, QSizeF s) {
  return QStringLiteral("%1 at (%2, %3) size %4x%5")
      .arg(i)
      .arg(p.x())
      .arg(p.y())
      .arg(s.width())
      .arg(s.height());
}

} // namespace

void layeredLayout(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  LayeredLayoutConfig config;
  config.orientation = LayeredOrientation(1 + (data[0] & 3));
  config.iterations = (data[0] >> 2) & 15;
  config.nodeSeparation = data[1];
  config.levelSeparation = data[2];
  const int n = std::min<int>(data[3] % (kMaxNodes + 1), int((size - 4) / 2));
  std::size_t at = 4;
  LayeredLayout layout;
  std::vector<QSizeF> sizes;
  for (int i = 0; i < n; ++i, at += 2) {
    // Half and quarter steps, so that fractions and zero sizes are reached as well as whole ones.
    sizes.emplace_back(data[at] / 2.0, data[at + 1] / 4.0);
    YORB_FUZZ_CHECK(layout.addNode(sizes.back()) == i, "nodes are numbered as they are added");
  }
  for (int e = 0; n > 0 && e < kMaxEdges && at + 1 < size; ++e, at += 2)
    layout.addEdge(data[at] % n, data[at + 1] % n);

  const std::vector<QPointF> positions = layout.run(config);
  YORB_FUZZ_CHECK(int(positions.size()) == n, "every node gets one position");
  YORB_FUZZ_CHECK(layout.run(config) == positions, "a graph lays out the same twice");
  for (int i = 0; i < n; ++i)
    YORB_FUZZ_CHECK(std::isfinite(positions[std::size_t(i)].x()) &&
                        std::isfinite(positions[std::size_t(i)].y()),
                    "a position is finite",
                    box(i, positions[std::size_t(i)], sizes[std::size_t(i)]));
  for (int i = 0; i < n; ++i) {
    const QPointF a = positions[std::size_t(i)];
    const QSizeF as = sizes[std::size_t(i)];
    for (int j = i + 1; j < n; ++j) {
      const QPointF b = positions[std::size_t(j)];
      const QSizeF bs = sizes[std::size_t(j)];
      const double wide = std::min(a.x() + as.width(), b.x() + bs.width()) - std::max(a.x(), b.x());
      const double tall =
          std::min(a.y() + as.height(), b.y() + bs.height()) - std::max(a.y(), b.y());
      YORB_FUZZ_CHECK(wide <= kSlack || tall <= kSlack, "no two boxes overlap",
                      box(i, a, as) + u'\n' + box(j, b, bs));
    }
  }
}

} // namespace yorb::fuzz
