#pragma once

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace yorb::diagrams {

// Layer direction codes: 1 top to bottom, 2 bottom to top, 3 left to right, 4 right to left.
enum class LayeredOrientation { topBottom = 1, bottomTop = 2, leftRight = 3, rightLeft = 4 };

struct LayeredLayoutConfig {
  double nodeSeparation = 72;  // between neighbours of one layer
  double levelSeparation = 28; // between layers
  int iterations = 10;         // crossing-reduction sweeps
  LayeredOrientation orientation = LayeredOrientation::topBottom;
  QPointF shift{40, 20}; // added to every position
};

// A layered (Sugiyama) layout of sized nodes and directed edges: cycles broken by reversing the
// back edges of a depth-first walk, longest-path layers, dummy nodes on edges that span layers,
// barycentre sweeps against crossings, each followed by transposing neighbours while that removes
// crossings, Brandes–Köpf coordinates averaged over the four alignments (a box aligns with a box
// neighbour before a dummy, so edges between boxes run straight), then the orientation and the
// shift. The same graph always gives the same
// positions; duplicate edges, self-loops and cycles are tolerated.
class LayeredLayout {
public:
  int addNode(QSizeF size);
  void addEdge(int from, int to);
  int nodeCount() const { return int(sizes_.size()); }

  // The top-left corner of every node, in the order they were added.
  std::vector<QPointF> run(const LayeredLayoutConfig& config) const;

private:
  std::vector<QSizeF> sizes_;
  std::vector<std::pair<int, int>> edges_;
};

namespace layered {

// The proper layered graph the coordinate step works on: every edge joins adjacent layers.
struct ProperGraph {
  std::vector<std::vector<int>> layers; // node ids, in order
  std::vector<int> layer;               // per node
  std::vector<std::vector<int>> up;     // neighbours in the layer above
  std::vector<std::vector<int>> down;   // neighbours in the layer below
  std::vector<double> crossSize;        // extent along the layer; 0 for dummies
  std::vector<bool> dummy;
  int nodeCount() const { return int(layer.size()); }
};

// Cross-axis centres by Brandes–Köpf: the four alignments, each compacted, aligned to the
// narrowest, then averaged. Neighbours of a layer keep at least their separation.
std::vector<double> assignCrossCoordinates(const ProperGraph& graph, double nodeSeparation);

// Minimum centre distance of two neighbours of a layer.
double layerSeparation(const ProperGraph& graph, int a, int b, double nodeSeparation);

// Crossings between every pair of adjacent layers (for tests and the sweeps).
long long countCrossings(const ProperGraph& graph);

} // namespace layered

} // namespace yorb::diagrams
