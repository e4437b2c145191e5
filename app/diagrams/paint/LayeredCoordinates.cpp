// Brandes–Köpf coordinate assignment along the layers: four alignments (blocks aligned with
// their upper or lower median neighbours, scanning from the left or the right), each compacted
// on its block graph, shifted onto the narrowest, then averaged. Each alignment keeps every
// layer's order and separations, so their average does too.
#include "diagrams/paint/LayeredLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace yorb::diagrams::layered {

namespace {

// Packs two node ids into one key with the smaller id in the high half, so (7, 3) and (3, 7) give
// the same key. alignVertically looks up conflicts from the lower end or the upper end of a
// segment, depending on its direction, and must find the same entry both times.
std::uint64_t unorderedKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

// Segments between two dummies (inner segments) win over the segments between a box and a dummy
// that they cross; a segment between two boxes is never given up for them.
std::unordered_set<std::uint64_t> typeOneConflicts(const ProperGraph& g,
                                                   const std::vector<int>& pos) {
  std::unordered_set<std::uint64_t> conflicts;
  for (std::size_t l = 0; l + 1 < g.layers.size(); ++l) {
    const auto& upper = g.layers[l];
    const auto& lower = g.layers[l + 1];
    if (lower.empty()) continue;
    // Upper position of the last inner segment passed, with 0 standing for the left edge. Together
    // with k1 it bounds the upper positions that the lower nodes in between can reach without
    // crossing an inner segment.
    int k0 = 0;
    std::size_t scan = 0;
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const int v = lower[i];
      int inner = -1;
      if (g.dummy[std::size_t(v)])
        for (int u : g.up[std::size_t(v)])
          if (g.dummy[std::size_t(u)]) inner = u;
      // Only an inner segment or the end of the layer closes a group, so the nodes skipped here
      // wait for the scan loop below to catch up.
      if (inner < 0 && i + 1 != lower.size()) continue;
      // Without an inner segment at the end of the layer, the right bound is past every upper
      // position, so only k0 can still rule a segment out.
      const int k1 = inner >= 0 ? pos[std::size_t(inner)] : int(upper.size());
      for (; scan <= i; ++scan) {
        const int w = lower[scan];
        for (int u : g.up[std::size_t(w)]) {
          const int p = pos[std::size_t(u)];
          const bool du = g.dummy[std::size_t(u)];
          const bool dw = g.dummy[std::size_t(w)];
          // With inner segments ending at upper positions 1 and 4, a box between their lower ends
          // that links to a dummy at position 6 is marked, as 6 > 4. Two boxes or two dummies have
          // du == dw and are not marked.
          if ((p < k0 || k1 < p) && du != dw) conflicts.insert(unorderedKey(u, w));
        }
      }
      k0 = k1;
    }
  }
  return conflicts;
}

// Both vectors are indexed by node. root names the first node of the node's block, in the order
// the layers are walked; align names the next node of the block, and the last one points back to
// the root. A block 5, 8, 9 has root 5 throughout and align 5→8, 8→9, 9→5.
struct Alignment {
  std::vector<int> root;
  std::vector<int> align;
};

// Walks the layers so that the neighbours of a node are in layers already handled and their roots
// are settled. This holds only when `neighbours` matches the direction of `layering`: up for the
// given order, down for the reversed one. Positions are taken from `layering`, so mirrored layers
// turn a scan from the left into one from the right.
Alignment alignVertically(const ProperGraph& g, const std::vector<std::vector<int>>& layering,
                          const std::vector<std::vector<int>>& neighbours,
                          const std::unordered_set<std::uint64_t>& conflicts) {
  const std::size_t n = std::size_t(g.nodeCount());
  Alignment a;
  a.root.resize(n);
  a.align.resize(n);
  std::vector<int> pos(n, 0);
  for (const auto& layer : layering)
    for (std::size_t i = 0; i < layer.size(); ++i) {
      const int v = layer[i];
      a.root[std::size_t(v)] = v;
      a.align[std::size_t(v)] = v;
      pos[std::size_t(v)] = int(i);
    }
  std::vector<int> ws;
  for (const auto& layer : layering) {
    // Position of the last neighbour aligned with in this layer. It must strictly grow, so that
    // two blocks neither cross nor share a neighbour.
    int previous = -1;
    for (int v : layer) {
      // A copy, because the filter and the sort below must not disturb the neighbour lists of the
      // graph.
      ws = neighbours[std::size_t(v)];
      if (ws.empty()) continue;
      // A box aligns with its median box neighbour when it has one: a long edge is drawn from
      // box to box whatever its dummies do, so only edges between boxes gain from being straight.
      if (!g.dummy[std::size_t(v)] &&
          std::any_of(ws.begin(), ws.end(), [&](int w) { return !g.dummy[std::size_t(w)]; }))
        ws.erase(
            std::remove_if(ws.begin(), ws.end(), [&](int w) { return g.dummy[std::size_t(w)]; }),
            ws.end());
      std::sort(ws.begin(), ws.end(),
                [&](int x, int y) { return pos[std::size_t(x)] < pos[std::size_t(y)]; });
      // An odd count has one median and an even count two: 3 neighbours give index 1, while 4 give
      // mid 1.5 and so indices 1 and 2. The second is tried only if the first was refused, since
      // align[v] no longer equals v after a success.
      const double mid = double(ws.size() - 1) / 2;
      for (int i = int(std::floor(mid)), last = int(std::ceil(mid)); i <= last; ++i) {
        const int w = ws[std::size_t(i)];
        if (a.align[std::size_t(v)] == v && previous < pos[std::size_t(w)] &&
            !conflicts.count(unorderedKey(v, w))) {
          a.align[std::size_t(w)] = v;
          a.align[std::size_t(v)] = a.root[std::size_t(v)] = a.root[std::size_t(w)];
          previous = pos[std::size_t(w)];
        }
      }
    }
  }
  return a;
}

// Blocks placed as far left as their left neighbours allow, then moved right into any slack
// towards their right neighbours.
std::vector<double> compact(const ProperGraph& g, const std::vector<std::vector<int>>& layering,
                            const Alignment& a, double nodeSeparation) {
  const std::size_t n = std::size_t(g.nodeCount());
  struct Edge {
    int from;
    int to;
    double weight;
  };
  // One edge for each pair of blocks that stand next to each other in some layer. Its weight is
  // the least distance between their centres, the largest one asked for by the layers where they
  // meet.
  std::vector<Edge> edges;
  std::unordered_map<std::uint64_t, std::size_t> index;
  for (const auto& layer : layering)
    for (std::size_t i = 1; i < layer.size(); ++i) {
      const int u = a.root[std::size_t(layer[i - 1])];
      const int v = a.root[std::size_t(layer[i])];
      const double w = layerSeparation(g, layer[i - 1], layer[i], nodeSeparation);
      // This key is directed, unlike unorderedKey: the edge runs from the left block to the right
      // one.
      const std::uint64_t key = (std::uint64_t(std::uint32_t(u)) << 32) | std::uint32_t(v);
      auto [it, inserted] = index.emplace(key, edges.size());
      if (inserted)
        edges.push_back({u, v, w});
      else
        edges[it->second].weight = std::max(edges[it->second].weight, w);
    }
  std::vector<std::vector<std::size_t>> in(n), out(n);
  std::vector<int> indegree(n, 0);
  for (std::size_t e = 0; e < edges.size(); ++e) {
    out[std::size_t(edges[e].from)].push_back(e);
    in[std::size_t(edges[e].to)].push_back(e);
    ++indegree[std::size_t(edges[e].to)];
  }
  std::vector<int> order;
  // Only roots stand for blocks. The other nodes also have indegree 0 and would otherwise enter
  // the order as blocks of their own.
  std::vector<bool> isRoot(n, false);
  for (std::size_t v = 0; v < n; ++v)
    if (a.root[v] == int(v)) isRoot[v] = true;
  for (std::size_t v = 0; v < n; ++v)
    if (isRoot[v] && indegree[v] == 0) order.push_back(int(v));
  // Topological order, walked by index because the vector grows during the loop. Each block must
  // come after its left neighbours for the first pass, and the second pass relies on the reverse.
  for (std::size_t head = 0; head < order.size(); ++head)
    for (std::size_t e : out[std::size_t(order[head])])
      if (--indegree[std::size_t(edges[e].to)] == 0) order.push_back(edges[e].to);
  // A cycle cannot arise from a proper alignment; should one, its blocks still get places.
  if (order.size() < std::size_t(std::count(isRoot.begin(), isRoot.end(), true)))
    for (std::size_t v = 0; v < n; ++v)
      if (isRoot[v] && indegree[v] > 0) order.push_back(int(v));

  std::vector<double> x(n, 0);
  for (int b : order) {
    double v = 0;
    for (std::size_t e : in[std::size_t(b)])
      v = std::max(v, x[std::size_t(edges[e].from)] + edges[e].weight);
    x[std::size_t(b)] = v;
  }
  // Right neighbours are final by now. A block at 0 whose right neighbour is at 100 with weight 70
  // moves to 30; with several, the tightest one decides. A block without right neighbours keeps
  // its place.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const int b = *it;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t e : out[std::size_t(b)])
      least = std::min(least, x[std::size_t(edges[e].to)] - edges[e].weight);
    if (std::isfinite(least)) x[std::size_t(b)] = std::max(x[std::size_t(b)], least);
  }
  std::vector<double> result(n);
  for (std::size_t v = 0; v < n; ++v)
    result[v] = x[std::size_t(a.root[v])];
  return result;
}

} // namespace

// Distance between the centres of two adjacent nodes, the same whichever is named first, so
// mirrored layers can use it too. With a separation of 20, boxes of 40 and 60 need 50 + 20 = 70,
// and two dummies of size 0 need 5.
double layerSeparation(const ProperGraph& g, int a, int b, double nodeSeparation) {
  const bool da = g.dummy[std::size_t(a)];
  const bool db = g.dummy[std::size_t(b)];
  // Edges passing a layer need less room than boxes.
  const double gap =
      da && db ? nodeSeparation / 4 : (da || db ? nodeSeparation / 2 : nodeSeparation);
  return (g.crossSize[std::size_t(a)] + g.crossSize[std::size_t(b)]) / 2 + gap;
}

// Returns the centre of each node across the layers, dummies included, indexed by node. The order
// within g.layers is taken as final.
std::vector<double> assignCrossCoordinates(const ProperGraph& g, double nodeSeparation) {
  const std::size_t n = std::size_t(g.nodeCount());
  if (n == 0) return {};
  std::vector<int> pos(n, 0);
  for (const auto& layer : g.layers)
    for (std::size_t i = 0; i < layer.size(); ++i)
      pos[std::size_t(layer[i])] = int(i);
  const auto conflicts = typeOneConflicts(g, pos);

  std::vector<std::vector<double>> layouts;
  std::vector<bool> fromRight;
  for (int vertical = 0; vertical < 2; ++vertical) {
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
      std::vector<std::vector<int>> layering = g.layers;
      if (vertical == 1) std::reverse(layering.begin(), layering.end());
      if (horizontal == 1)
        for (auto& layer : layering)
          std::reverse(layer.begin(), layer.end());
      const auto& neighbours = vertical == 0 ? g.up : g.down;
      const Alignment a = alignVertically(g, layering, neighbours, conflicts);
      std::vector<double> xs = compact(g, layering, a, nodeSeparation);
      // The mirrored layers were also packed from the left, so negating the coordinates restores
      // the original left-to-right order.
      if (horizontal == 1)
        for (double& x : xs)
          x = -x;
      layouts.push_back(std::move(xs));
      fromRight.push_back(horizontal == 1);
    }
  }

  // Width from outer edge to outer edge, box sizes included, whereas the shift below lines up
  // centres.
  const auto extent = [&](const std::vector<double>& xs) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (std::size_t v = 0; v < n; ++v) {
      lo = std::min(lo, xs[v] - g.crossSize[v] / 2);
      hi = std::max(hi, xs[v] + g.crossSize[v] / 2);
    }
    return hi - lo;
  };
  std::size_t narrowest = 0;
  for (std::size_t i = 1; i < layouts.size(); ++i)
    if (extent(layouts[i]) < extent(layouts[narrowest])) narrowest = i;
  const auto [targetMin, targetMax] =
      std::minmax_element(layouts[narrowest].begin(), layouts[narrowest].end());
  const double alignMin = *targetMin;
  const double alignMax = *targetMax;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    auto& xs = layouts[i];
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    // Layouts scanned from the left share the leftmost centre of the narrowest one, the others its
    // rightmost. If the narrowest spans 0 to 100, a right-scanned layout from -150 to 0 moves by
    // 100 to -50 to 100.
    const double delta = fromRight[i] ? alignMax - *hi : alignMin - *lo;
    if (delta != 0)
      for (double& x : xs)
        x += delta;
  }

  std::vector<double> result(n, 0);
  for (std::size_t v = 0; v < n; ++v) {
    double sum = 0;
    for (const auto& xs : layouts)
      sum += xs[v];
    // A node placed at 0, 30, 10 and 20 ends up at 15.
    result[v] = sum / double(layouts.size());
  }
  return result;
}

} // namespace yorb::diagrams::layered
