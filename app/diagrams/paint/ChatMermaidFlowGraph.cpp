/*
 * Turns a flowchart into sized nodes and index pairs for the layered layout, then turns the
 * resulting positions back into boxes. buildFlowGraph() measures the flowchart's nodes and adds
 * them first, then appends pseudo nodes for edges that join two subgraphs. layOutFlowGraph()
 * relies on that order: all nodes take part in the layout, but only the first `flowNodeCount` get
 * a box. Sizes, ids and edge ends share one index, so the lists must grow together.
 */
#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/DiagramText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace yorb::diagrams {

namespace {

constexpr double kMinNodeWidth = 76;
constexpr double kMinNodeHeight = 46;

// These three shapes scale their box from the label, so their label is measured once and not
// refitted.
bool relaid(ChatMermaidNodeShape shape) {
  using S = ChatMermaidNodeShape;
  return shape != S::diamond && shape != S::circle && shape != S::hexagon;
}

// Order matters: (1, 2) and (2, 1) give different keys, so a caller that ignores direction must
// sort the pair first. The step through 32 unsigned bits keeps a sign from spreading into the
// upper half.
std::uint64_t pairKey(int a, int b) {
  return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

} // namespace

// Padding on one side; callers double it.
QSizeF flowNodePadding(ChatMermaidNodeShape shape) {
  using S = ChatMermaidNodeShape;
  switch (shape) {
  case S::rounded:
  case S::stadium:
    return {12, 8};
  case S::diamond:
    return {14, 8};
  default:
    return {10, 8};
  }
}

namespace {

// The box of a shape around a label of size `text`, before the label is laid out in it.
QSizeF boxAround(ChatMermaidNodeShape shape, QSizeF text) {
  using S = ChatMermaidNodeShape;
  const QSizeF pad = flowNodePadding(shape);
  const double e = text.width() + 2 * pad.width();
  const double g = text.height() + 2 * pad.height();
  double w = e;
  double h = g;
  switch (shape) {
  case S::rectangle:
    break;
  case S::rounded:
  case S::stadium:
  case S::cylindrical:
    w = e + 8;
    if (shape == S::cylindrical) h = g + 8;
    break;
  case S::subroutine:
    w = e + 10;
    break;
  case S::diamond:
    // A centred label of e by g fits a diamond of w by h when e/w + g/h is at most 1, which twice
    // each side just meets. A text of 40 by 20 gives e = 68 and g = 36, so the diamond is 136 by
    // 72.
    w = std::max(2 * e, 2.8 * g);
    h = 2 * g;
    break;
  case S::circle:
    // The circle spans the diagonal of the padded label plus 4: 80 by 60 gives 104.
    w = std::sqrt(e * e + g * g) + 4;
    h = w;
    break;
  case S::hexagon:
    w = std::max(1.5 * e, 1.5 * g);
    h = 1.25 * g;
    break;
  }
  return {std::max(w, kMinNodeWidth), std::max(h, kMinNodeHeight)};
}

} // namespace

QSizeF measureFlowNode(const ChatMermaidFlowLayoutConfig& config, const ChatMermaidFlowNode& node,
                       Qt::LayoutDirection direction, const DiagramTextStyle& nodeLabelStyle) {
  DiagramTextOptions options;
  options.maxWidth = config.nodeLabelWidth;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  if (!relaid(node.shape))
    return boxAround(node.shape, DiagramText::layout(node.label, nodeLabelStyle, options).size());
  // The label is laid out again in its box: a label that wrapped may take fewer lines there.
  const QSizeF pad = flowNodePadding(node.shape);
  const DiagramText::Refitted text =
      DiagramText::layoutRefitted(node.label, nodeLabelStyle, options, [&](QSizeF size) {
        // The width left for text in the box. A rounded node with a text 100 wide has a box of 132
        // and so offers 108; a short rectangle label gains more from the minimum width.
        return boxAround(node.shape, size).width() - 2 * pad.width();
      });
  const QSizeF box = boxAround(node.shape, text.first);
  // The width stays that of the box around text.first; only the height can grow to hold the
  // refitted text.
  return {box.width(), std::max(box.height(), text.layout.height() + 2 * pad.height())};
}

LayeredOrientation flowDirectionToOrientation(ChatMermaidFlowDirection direction) {
  switch (direction) {
  case ChatMermaidFlowDirection::topDown:
    return LayeredOrientation::topBottom;
  case ChatMermaidFlowDirection::bottomTop:
    return LayeredOrientation::bottomTop;
  case ChatMermaidFlowDirection::leftRight:
    return LayeredOrientation::leftRight;
  case ChatMermaidFlowDirection::rightLeft:
    return LayeredOrientation::rightLeft;
  }
  // Reached only for a value outside the enumerators.
  return LayeredOrientation::topBottom;
}

bool isVerticalFlow(ChatMermaidFlowDirection direction) {
  return direction == ChatMermaidFlowDirection::topDown ||
         direction == ChatMermaidFlowDirection::bottomTop;
}

// The null characters keep this id apart from any flowchart id that contains none.
QString flowGroupOutId(const QString& subgraphId) {
  return QChar(0) + QStringLiteral("group-out") + QChar(0) + subgraphId;
}

QString flowGroupInId(const QString& subgraphId) {
  return QChar(0) + QStringLiteral("group-in") + QChar(0) + subgraphId;
}

ChatMermaidFlowGraph buildFlowGraph(const ChatMermaidFlowLayoutConfig& config,
                                    const ChatMermaidFlowchart& flowchart,
                                    Qt::LayoutDirection direction,
                                    const DiagramTextStyle& nodeLabelStyle) {
  ChatMermaidFlowGraph graph;
  QHash<QString, int> nodeIndex;
  nodeIndex.reserve(flowchart.nodes.size());
  graph.nodeIds.reserve(flowchart.nodes.size());
  graph.sizes.reserve(flowchart.nodes.size());
  graph.edges.reserve(flowchart.edges.size());
  for (const ChatMermaidFlowNode& node : flowchart.nodes) {
    // With a repeated node id, each node keeps its own entry, but edges attach to the last one.
    nodeIndex.insert(node.id, int(graph.nodeIds.size()));
    graph.nodeIds.push_back(node.id);
    graph.sizes.push_back(measureFlowNode(config, node, direction, nodeLabelStyle));
  }
  const int flowNodes = int(graph.nodeIds.size());

  // Member lists: the members that are nodes, in member order (the first subgraph of an id
  // answers for it).
  QHash<QString, int> subgraphIndex;
  std::vector<std::vector<int>> members(std::size_t(flowchart.subgraphs.size()));
  for (int s = 0; s < flowchart.subgraphs.size(); ++s) {
    const ChatMermaidSubgraph& sg = flowchart.subgraphs[s];
    if (!subgraphIndex.contains(sg.id)) subgraphIndex.insert(sg.id, s);
    for (const QString& id : sg.nodeIds) {
      const int n = nodeIndex.value(id, -1);
      if (n >= 0) members[std::size_t(s)].push_back(n);
    }
  }
  std::vector<int> single(1);
  const std::vector<int> none;
  // Resolves an edge end to node indices; a node wins over a subgraph of the same id, and an
  // unknown id gives an empty list. The result for a node refers to the shared `single`, which the
  // next call overwrites.
  const auto expansion = [&](const QString& id) -> const std::vector<int>& {
    const int n = nodeIndex.value(id, -1);
    if (n >= 0) {
      single[0] = n;
      return single;
    }
    const int s = subgraphIndex.value(id, -1);
    return s >= 0 ? members[std::size_t(s)] : none;
  };

  // The successors of every node, for the cycle test of group edges: kept only from the first
  // group edge on, most charts having none.
  std::vector<std::vector<int>> successors;
  bool tracking = false;
  std::unordered_set<std::uint64_t> undirected; // node edges, either direction
  undirected.reserve(std::size_t(flowchart.edges.size()));
  std::unordered_set<std::uint64_t> directed; // group edges
  const auto addEdge = [&](int a, int b) {
    graph.edges.push_back({a, b});
    if (tracking) successors[std::size_t(a)].push_back(b);
  };

  QList<const ChatMermaidFlowEdge*> groupEdges;
  const auto addNodeEdge = [&](int a, int b) {
    // Happens when an edge joins a subgraph and one of its own members.
    if (a == b) return;
    // The first edge between two nodes sets the direction; later ones either way round are
    // dropped, so A to B followed by B to A leaves only A to B.
    if (undirected.insert(pairKey(std::min(a, b), std::max(a, b))).second) addEdge(a, b);
  };
  for (const ChatMermaidFlowEdge& edge : flowchart.edges) {
    if (edge.from == edge.to) continue;
    const int fromNode = nodeIndex.value(edge.from, -1);
    const int toNode = nodeIndex.value(edge.to, -1);
    if (fromNode < 0 && toNode < 0) {
      // Held back until all node edges are in, since the cycle test below has to see them.
      groupEdges.push_back(&edge);
      continue;
    }
    // Most edges join two nodes: no member lists to expand.
    if (fromNode >= 0 && toNode >= 0) {
      addNodeEdge(fromNode, toNode);
      continue;
    }
    // Copied, because the second expansion may overwrite `single`.
    const std::vector<int> from = expansion(edge.from);
    const std::vector<int>& to = expansion(edge.to);
    for (int a : from)
      for (int b : to)
        addNodeEdge(a, b);
  }

  QHash<QString, int> groupOut;
  QHash<QString, int> groupIn;
  // One pseudo node per subgraph and direction, reused by later edges. `successors` grows with it
  // to stay parallel to the node list.
  const auto pseudo = [&](QHash<QString, int>& table, const QString& id, bool out) {
    auto it = table.constFind(id);
    if (it != table.constEnd()) return *it;
    const int n = int(graph.nodeIds.size());
    graph.nodeIds.push_back(out ? flowGroupOutId(id) : flowGroupInId(id));
    graph.sizes.push_back(QSizeF(1, 1));
    successors.emplace_back();
    table.insert(id, n);
    return n;
  };
  const auto addGroupEdge = [&](int a, int b) {
    if (directed.insert(pairKey(a, b)).second) addEdge(a, b);
  };
  if (!groupEdges.isEmpty()) {
    // Catches up on the edges added so far; from here addEdge() records successors itself.
    successors.resize(std::size_t(flowNodes));
    for (const auto& [a, b] : std::as_const(graph.edges))
      successors[std::size_t(a)].push_back(b);
    tracking = true;
  }
  std::vector<int> mark;
  int epoch = 0;
  for (const ChatMermaidFlowEdge* edge : groupEdges) {
    const std::vector<int> from = expansion(edge->from);
    const std::vector<int> to = expansion(edge->to);
    if (from.empty() || to.empty()) continue;
    const std::unordered_set<int> fromSet(from.begin(), from.end());
    // A shared member would lead out of the group and straight back into itself, closing a cycle.
    if (std::any_of(to.begin(), to.end(), [&](int t) { return fromSet.count(t) > 0; })) continue;
    // Would the edge close a cycle? Walk the successors recorded so far from T's members.
    mark.resize(successors.size(), 0);
    // A fresh epoch makes all old marks stale without clearing them; new entries start at 0, which
    // no epoch uses.
    ++epoch;
    std::vector<int> stack(to.begin(), to.end());
    bool reaches = false;
    while (!stack.empty() && !reaches) {
      const int v = stack.back();
      stack.pop_back();
      if (mark[std::size_t(v)] == epoch) continue;
      mark[std::size_t(v)] = epoch;
      if (fromSet.count(v)) reaches = true;
      for (int w : successors[std::size_t(v)])
        if (mark[std::size_t(w)] != epoch) stack.push_back(w);
    }
    // The edge is left out of the layout graph. For example, with a node edge from b to a, a group
    // edge from {a} to {b} is dropped, because the walk from b reaches a.
    if (reaches) continue;
    const int out = pseudo(groupOut, edge->from, true);
    const int in = pseudo(groupIn, edge->to, false);
    mark.resize(successors.size(), 0);
    // Going through two pseudo nodes needs a sum of edges, not a product: 3 members to 4 members
    // take 3 + 1 + 4 = 8 edges instead of 12.
    for (int a : from)
      addGroupEdge(a, out);
    addGroupEdge(out, in);
    for (int b : to)
      addGroupEdge(in, b);
  }
  return graph;
}

ChatMermaidBoxMap layOutFlowGraph(const ChatMermaidFlowGraph& graph, int flowNodeCount,
                                  const ChatMermaidFlowLayoutConfig& config,
                                  ChatMermaidFlowDirection direction) {
  LayeredLayout layout;
  // Added in graph order, so that the edge indices and the returned positions refer to the same
  // nodes.
  for (const QSizeF& size : graph.sizes)
    layout.addNode(size);
  for (const auto& [a, b] : graph.edges)
    layout.addEdge(a, b);
  LayeredLayoutConfig layered;
  layered.nodeSeparation = config.nodeSeparation;
  layered.levelSeparation = config.levelSeparation;
  layered.iterations = 10;
  layered.orientation = flowDirectionToOrientation(direction);
  layered.shift = QPointF(config.padding.left(), config.padding.top());
  const std::vector<QPointF> positions = layout.run(layered);
  ChatMermaidBoxMap boxes;
  // Stops before the pseudo nodes, which have influenced the positions but are not drawn as boxes.
  for (int i = 0; i < flowNodeCount && i < graph.nodeIds.size(); ++i)
    boxes.insert(graph.nodeIds[i], QRectF(positions[std::size_t(i)], graph.sizes[i]));
  return boxes;
}

} // namespace yorb::diagrams
