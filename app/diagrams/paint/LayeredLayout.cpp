/*
 * Arranges boxes joined by directed edges into layers and returns their top-left corners. The run
 * method drops self-loops and duplicate edges, reverses some edges to remove cycles, gives each
 * node a layer and splits long edges with dummy nodes. The resulting ProperGraph is the state the
 * later steps share: reduceCrossings rewrites only the order inside its layers, and
 * assignCrossCoordinates then reads that order as fixed. Throughout, the input nodes keep their
 * ids from 0 and dummies follow after them, so the first entries of each per-node vector belong to
 * the boxes.
 */
#include "diagrams/paint/LayeredLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace yorb::diagrams {

// The returned index, 0 for the first node, names the node in addEdge and is its place in the
// result of run.
int LayeredLayout::addNode(QSizeF size) {
  sizes_.push_back(size);
  return int(sizes_.size()) - 1;
}

// Both ends must have been added before; an edge naming an unknown node is silently ignored.
// Self-loops and repeats are stored and filtered out in run.
void LayeredLayout::addEdge(int from, int to) {
  if (from < 0 || to < 0 || from >= nodeCount() || to >= nodeCount()) return;
  edges_.emplace_back(from, to);
}

namespace layered {

namespace {

// The order matters here: (a, b) and (b, a) give different keys, so opposite edges are not taken
// for duplicates.
std::uint64_t pairKey(int a, int b) {
  return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

// Crossings between layer l and l + 1, counted as inversions with a Fenwick tree.
long long crossingsBelow(const ProperGraph& g, const std::vector<int>& pos, int l,
                         std::vector<int>& targets, std::vector<int>& tree) {
  const auto& upper = g.layers[std::size_t(l)];
  const int width = int(g.layers[std::size_t(l) + 1].size());
  // Both buffers belong to the caller and are only refilled here, which saves allocations when
  // many layers are counted in turn.
  targets.clear();
  for (int u : upper) {
    const std::size_t from = targets.size();
    for (int v : g.down[std::size_t(u)])
      targets.push_back(pos[std::size_t(v)]);
    // Sorting within one upper node keeps its own edges from counting as crossings of each other.
    std::sort(targets.begin() + std::ptrdiff_t(from), targets.end());
  }
  tree.assign(std::size_t(width) + 1, 0);
  long long crossings = 0;
  long long seen = 0;
  for (int p : targets) {
    long long atMost = 0;
    for (int i = p + 1; i > 0; i -= i & -i)
      atMost += tree[std::size_t(i)];
    // Earlier edges that end to the right of p cross this one. For targets 2, 0, 1 the additions
    // are 0, 1 and 1, so there are 2 crossings. The tree is 1-based, hence p + 1.
    crossings += seen - atMost;
    for (int i = p + 1; i <= width; i += i & -i)
      ++tree[std::size_t(i)];
    ++seen;
  }
  return crossings;
}

// Position of each node inside its layer, indexed by node. It is a snapshot: code that reorders a
// layer must update it as well.
std::vector<int> positions(const ProperGraph& g) {
  std::vector<int> pos(std::size_t(g.nodeCount()), 0);
  for (const auto& layer : g.layers)
    for (std::size_t i = 0; i < layer.size(); ++i)
      pos[std::size_t(layer[i])] = int(i);
  return pos;
}

} // namespace

long long countCrossings(const ProperGraph& g) {
  const std::vector<int> pos = positions(g);
  std::vector<int> targets, tree;
  long long total = 0;
  for (int l = 0; l + 1 < int(g.layers.size()); ++l)
    total += crossingsBelow(g, pos, l, targets, tree);
  return total;
}

namespace {

// Nodes with neighbours in the fixed layer are sorted by the mean position of those neighbours;
// nodes without keep their slots.
void reorderLayer(ProperGraph& g, std::vector<int>& pos, int l,
                  const std::vector<std::vector<int>>& neighbours) {
  auto& layer = g.layers[std::size_t(l)];
  struct Item {
    double key;
    int current;
    int node;
  };
  std::vector<Item> movable;
  std::vector<bool> fixedSlot(layer.size(), false);
  for (std::size_t i = 0; i < layer.size(); ++i) {
    const int v = layer[i];
    const auto& ns = neighbours[std::size_t(v)];
    if (ns.empty()) {
      fixedSlot[i] = true;
      continue;
    }
    double sum = 0;
    for (int w : ns)
      sum += pos[std::size_t(w)];
    movable.push_back({sum / double(ns.size()), int(i), v});
  }
  // std::sort is not stable, so equal means fall back to the current position; without this, tied
  // nodes could change places for no gain.
  std::sort(movable.begin(), movable.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.current < b.current;
  });
  std::size_t next = 0;
  // In a layer A, B, C where B has no neighbours, A has mean 3 and C mean 1, the result is C, B,
  // A.
  for (std::size_t i = 0; i < layer.size(); ++i) {
    if (fixedSlot[i]) continue;
    layer[i] = movable[next++].node;
  }
  // The next layer of the sweep computes its means from these positions, so they must be current
  // before returning.
  for (std::size_t i = 0; i < layer.size(); ++i)
    pos[std::size_t(layer[i])] = int(i);
}

// Crossings among the edges of u and v towards one neighbouring layer when u stands left of v.
long long pairCrossings(const std::vector<int>& pos, const std::vector<int>& nu,
                        const std::vector<int>& nv) {
  long long c = 0;
  for (int a : nu)
    for (int b : nv)
      if (pos[std::size_t(a)] > pos[std::size_t(b)]) ++c;
  return c;
}

// Neighbours of a layer swap places while that removes crossings on both sides.
void transpose(ProperGraph& g, std::vector<int>& pos) {
  const int layerCount = int(g.layers.size());
  // The pass limit bounds the work. A swap needs a strict gain, so ties cannot flip back and
  // forth.
  for (int pass = 0; pass < 8; ++pass) {
    bool improved = false;
    for (int l = 0; l < layerCount; ++l) {
      auto& layer = g.layers[std::size_t(l)];
      for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
        const int v = layer[i];
        const int w = layer[i + 1];
        const auto& uv = g.up[std::size_t(v)];
        const auto& uw = g.up[std::size_t(w)];
        const auto& dv = g.down[std::size_t(v)];
        const auto& dw = g.down[std::size_t(w)];
        // Swapping two adjacent nodes changes only the crossings between their own edges, so
        // comparing this pair is enough to know the effect on the total. In the outer layers one
        // of the two sides is simply empty.
        const long long now = pairCrossings(pos, uv, uw) + pairCrossings(pos, dv, dw);
        const long long swapped = pairCrossings(pos, uw, uv) + pairCrossings(pos, dw, dv);
        if (swapped < now) {
          std::swap(layer[i], layer[i + 1]);
          // The pairs that follow read these positions at once, so they change together with the
          // layer.
          pos[std::size_t(v)] = int(i) + 1;
          pos[std::size_t(w)] = int(i);
          improved = true;
        }
      }
    }
    if (!improved) break;
  }
}

// Sweeps down, then up, then swaps adjacent nodes. A round can also make things worse, so the best
// order seen is kept aside and restored at the end, while the next round continues from the
// current one. Stops early at zero crossings; with no iterations the first order stays.
void reduceCrossings(ProperGraph& g, int iterations) {
  const int layerCount = int(g.layers.size());
  if (layerCount < 2) return;
  std::vector<int> pos = positions(g);
  std::vector<int> targets, tree;
  const auto crossings = [&] {
    long long total = 0;
    for (int l = 0; l + 1 < layerCount; ++l)
      total += crossingsBelow(g, pos, l, targets, tree);
    return total;
  };
  long long best = crossings();
  std::vector<std::vector<int>> bestLayers = g.layers;
  for (int it = 0; it < iterations && best > 0; ++it) {
    // Layer 0 stays fixed on the way down and the last layer on the way up, as each layer is
    // sorted against the one just handled.
    for (int l = 1; l < layerCount; ++l)
      reorderLayer(g, pos, l, g.up);
    for (int l = layerCount - 2; l >= 0; --l)
      reorderLayer(g, pos, l, g.down);
    transpose(g, pos);
    const long long c = crossings();
    if (c < best) {
      best = c;
      bestLayers = g.layers;
    }
  }
  g.layers = std::move(bestLayers);
}

} // namespace

} // namespace layered

// Returns one top-left corner per node, in the order of addNode, or nothing when there are no
// nodes.
std::vector<QPointF> LayeredLayout::run(const LayeredLayoutConfig& config) const {
  using namespace layered;
  const int n = nodeCount();
  if (n == 0) return {};
  const bool vertical = config.orientation == LayeredOrientation::topBottom ||
                        config.orientation == LayeredOrientation::bottomTop;

  // Out-edges without self-loops or duplicates.
  std::vector<std::vector<int>> out(static_cast<std::size_t>(n));
  {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(edges_.size() * 2);
    for (const auto& [u, v] : edges_) {
      if (u == v) continue;
      if (seen.insert(pairKey(u, v)).second) out[std::size_t(u)].push_back(v);
    }
  }

  // Break cycles: edges to a node on the depth-first stack are reversed.
  std::vector<std::pair<int, int>> dagEdges;
  {
    // 0 is unvisited, 1 is on the stack, 2 is finished. The stack is explicit, so a long chain of
    // nodes does not deepen the call stack.
    std::vector<char> state(std::size_t(n), 0);
    std::vector<std::pair<int, std::size_t>> stack;
    std::unordered_set<std::uint64_t> seen;
    // A reversed edge can coincide with an existing one: with 0→1 and 1→0, the second turns into
    // 0→1 and must be added only once.
    const auto add = [&](int a, int b) {
      if (seen.insert(pairKey(a, b)).second) dagEdges.emplace_back(a, b);
    };
    for (int s = 0; s < n; ++s) {
      if (state[std::size_t(s)]) continue;
      state[std::size_t(s)] = 1;
      stack.emplace_back(s, 0);
      while (!stack.empty()) {
        // These are references into the top entry. Advancing i through them lets the walk resume
        // at the next edge later, but they must not be used after emplace_back, which may move the
        // entries.
        auto& [u, i] = stack.back();
        const auto& next = out[std::size_t(u)];
        if (i < next.size()) {
          const int v = next[i++];
          if (state[std::size_t(v)] == 1) {
            add(v, u);
          } else {
            add(u, v);
            if (state[std::size_t(v)] == 0) {
              state[std::size_t(v)] = 1;
              stack.emplace_back(v, 0);
            }
          }
        } else {
          state[std::size_t(u)] = 2;
          stack.pop_back();
        }
      }
    }
  }

  // Longest-path layers; sources then move down next to their nearest successor.
  std::vector<int> layerOf(std::size_t(n), 0);
  {
    std::vector<std::vector<int>> succ(static_cast<std::size_t>(n));
    std::vector<int> indegree(std::size_t(n), 0);
    for (const auto& [u, v] : dagEdges) {
      succ[std::size_t(u)].push_back(v);
      ++indegree[std::size_t(v)];
    }
    std::vector<int> order;
    order.reserve(std::size_t(n));
    for (int v = 0; v < n; ++v)
      if (indegree[std::size_t(v)] == 0) order.push_back(v);
    for (std::size_t head = 0; head < order.size(); ++head) {
      const int u = order[head];
      for (int v : succ[std::size_t(u)]) {
        // A node joins the order only after all its predecessors, so its layer is final by then.
        // Edges 0→1, 1→2 and 0→2 give layers 0, 1 and 2.
        layerOf[std::size_t(v)] = std::max(layerOf[std::size_t(v)], layerOf[std::size_t(u)] + 1);
        if (--indegree[std::size_t(v)] == 0) order.push_back(v);
      }
    }
    // The indegree counts were used up by the walk above, so nodes with predecessors have to be
    // marked afresh.
    std::vector<bool> hasPred(std::size_t(n), false);
    for (const auto& e : dagEdges)
      hasPred[std::size_t(e.second)] = true;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const int v = *it;
      if (hasPred[std::size_t(v)] || succ[std::size_t(v)].empty()) continue;
      int nearest = std::numeric_limits<int>::max();
      for (int s : succ[std::size_t(v)])
        nearest = std::min(nearest, layerOf[std::size_t(s)]);
      // A source whose nearest successor is in layer 3 moves from layer 0 to 2, which shortens its
      // edges. Nodes without any edges stay in layer 0.
      layerOf[std::size_t(v)] = nearest - 1;
    }
  }

  // The proper graph: a dummy node in every layer an edge passes.
  ProperGraph g;
  g.layer = layerOf;
  g.up.resize(std::size_t(n));
  g.down.resize(std::size_t(n));
  g.dummy.assign(std::size_t(n), false);
  g.crossSize.resize(std::size_t(n));
  for (int v = 0; v < n; ++v)
    g.crossSize[std::size_t(v)] =
        vertical ? sizes_[std::size_t(v)].width() : sizes_[std::size_t(v)].height();
  // Keeps both directions in step, since the ordering and the alignment read up and down as mirror
  // images.
  const auto link = [&](int a, int b) {
    g.down[std::size_t(a)].push_back(b);
    g.up[std::size_t(b)].push_back(a);
  };
  // A huge chart with long edges could need millions of dummies; past the budget, further
  // long edges still shape the layers but take no part in ordering and coordinates.
  constexpr long long kDummyBudget = 250'000;
  long long dummies = 0;
  for (const auto& [u, v] : dagEdges) {
    const int span = layerOf[std::size_t(v)] - layerOf[std::size_t(u)];
    if (span > 1 && dummies + span - 1 > kDummyBudget) continue;
    // An edge from layer 1 to layer 4 adds two dummies, in layers 2 and 3. A skipped edge uses
    // nothing, so a shorter one after it may still fit.
    dummies += span - 1;
    int prev = u;
    for (int l = layerOf[std::size_t(u)] + 1; l < layerOf[std::size_t(v)]; ++l) {
      // The new id is the count before the vectors grow; they must all gain an entry together, or
      // later ids would point at the wrong data.
      const int d = g.nodeCount();
      g.layer.push_back(l);
      g.up.emplace_back();
      g.down.emplace_back();
      g.dummy.push_back(true);
      g.crossSize.push_back(0);
      link(prev, d);
      prev = d;
    }
    link(prev, v);
  }
  const int layerCount = 1 + *std::max_element(g.layer.begin(), g.layer.end());
  g.layers.assign(std::size_t(layerCount), {});

  // First order: a depth-first walk down from the nodes taken layer by layer.
  {
    std::vector<int> starts(std::size_t(g.nodeCount()));
    std::iota(starts.begin(), starts.end(), 0);
    // Stable, so nodes of the same layer start in id order, boxes before dummies.
    std::stable_sort(starts.begin(), starts.end(), [&](int a, int b) {
      return g.layer[std::size_t(a)] < g.layer[std::size_t(b)];
    });
    std::vector<bool> visited(std::size_t(g.nodeCount()), false);
    std::vector<int> stack;
    for (int s : starts) {
      if (visited[std::size_t(s)]) continue;
      stack.push_back(s);
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        // A node can be pushed by several predecessors before it is popped; this check puts it
        // into its layer just once.
        if (visited[std::size_t(v)]) continue;
        visited[std::size_t(v)] = true;
        g.layers[std::size_t(g.layer[std::size_t(v)])].push_back(v);
        const auto& next = g.down[std::size_t(v)];
        // Pushed in reverse, so the first successor is popped and placed first.
        for (auto it = next.rbegin(); it != next.rend(); ++it)
          if (!visited[std::size_t(*it)]) stack.push_back(*it);
      }
    }
  }

  // The order must be settled first, because the coordinates keep it and only choose distances.
  reduceCrossings(g, config.iterations);
  const std::vector<double> cross = assignCrossCoordinates(g, config.nodeSeparation);

  // Layers follow each other along the main axis; a node is centred in its layer's band.
  std::vector<double> thickness(std::size_t(layerCount), 0);
  const auto mainSize = [&](int v) {
    return vertical ? sizes_[std::size_t(v)].height() : sizes_[std::size_t(v)].width();
  };
  // Only boxes count, as dummies have no entry in sizes_.
  for (int v = 0; v < n; ++v) {
    auto& t = thickness[std::size_t(layerOf[std::size_t(v)])];
    t = std::max(t, mainSize(v));
  }
  std::vector<double> layerStart(std::size_t(layerCount), 0);
  // With thicknesses 40 and 60 and a separation of 50, layers 0, 1 and 2 start at 0, 90 and 200.
  for (int l = 1; l < layerCount; ++l)
    layerStart[std::size_t(l)] =
        layerStart[std::size_t(l) - 1] + thickness[std::size_t(l) - 1] + config.levelSeparation;

  std::vector<QPointF> result(static_cast<std::size_t>(n));
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  for (int v = 0; v < n; ++v) {
    const int l = layerOf[std::size_t(v)];
    const double main = layerStart[std::size_t(l)] + (thickness[std::size_t(l)] - mainSize(v)) / 2;
    // The cross coordinates are centres; subtracting half the size gives the box's near edge.
    const double crossStart = cross[std::size_t(v)] - g.crossSize[std::size_t(v)] / 2;
    QPointF p;
    switch (config.orientation) {
    case LayeredOrientation::topBottom:
      p = QPointF(crossStart, main);
      break;
    case LayeredOrientation::bottomTop:
      // Negating the far edge flips the axis yet still yields a top-left corner. Boxes 40 and 60
      // high with main 0 and 90 get y -40 and -150, and after the final move 110 and 0, so layer 0
      // is at the bottom.
      p = QPointF(crossStart, -(main + mainSize(v)));
      break;
    case LayeredOrientation::leftRight:
      p = QPointF(main, crossStart);
      break;
    case LayeredOrientation::rightLeft:
      p = QPointF(-(main + mainSize(v)), crossStart);
      break;
    }
    result[std::size_t(v)] = p;
    minX = std::min(minX, p.x());
    minY = std::min(minY, p.y());
  }
  // Moves the smallest x and the smallest y to zero before adding the shift, so the top-left
  // corner of the whole drawing is at config.shift in every orientation.
  for (QPointF& p : result)
    p = QPointF(p.x() - minX, p.y() - minY) + config.shift;
  return result;
}

} // namespace yorb::diagrams
