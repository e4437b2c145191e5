#include "diagrams/paint/ChatMermaidFlowLayout.h"

#include "diagrams/paint/ChatMermaidFlowRouting.h"

#include <algorithm>
#include <utility>

namespace yorb::diagrams {

ChatMermaidFlowLayout ChatMermaidFlowLayout::compute(const ChatMermaidFlowLayoutConfig& config,
                                                     const ChatMermaidFlowchart& flowchart,
                                                     const DiagramTextStyle& edgeLabelStyle,
                                                     Qt::LayoutDirection direction,
                                                     const DiagramTextStyle& nodeLabelStyle) {
  const ChatMermaidFlowDirection flow = flowchart.direction;

  // Steps 1 and 2: the layered graph and its layout.
  const ChatMermaidFlowGraph graph = buildFlowGraph(config, flowchart, direction, nodeLabelStyle);
  ChatMermaidBoxMap boxes = layOutFlowGraph(graph, int(flowchart.nodes.size()), config, flow);

  // Step 3: corrections, in this order.
  boxes = alignFlowLayers(flow, boxes);
  boxes = spaceWithinLayers(flow, boxes);
  boxes = resolveBoxOverlaps(boxes);
  const double band = subgraphTitleBand(flowchart, direction, nodeLabelStyle);
  const ChatMermaidSubgraphSets sets = subgraphSets(flowchart, boxes);
  boxes = separateSiblingSubgraphs(flowchart, boxes, band, sets);
  boxes = resolveBoxOverlaps(boxes);
  boxes = compressCrossAxisGaps(flow, boxes);
  boxes = separateSiblingSubgraphs(flowchart, boxes, band, sets);
  boxes = resolveBoxOverlaps(boxes);
  boxes = keepFramesClearOfNonMembers(flowchart, flow, boxes, band, sets);

  // Step 4: frames.
  QList<ChatMermaidSubgraphFrame> frames =
      computeSubgraphFrames(flowchart, boxes, direction, nodeLabelStyle, band, sets);

  // Step 5: edges end on node boxes or, for a subgraph, on its frame.
  ChatMermaidBoxMap routing = boxes;
  for (const ChatMermaidSubgraphFrame& f : std::as_const(frames))
    routing.insert(f.subgraph.id, f.frame);
  double rightMost = 0;
  double bottomMost = 0;
  bool any = false;
  for (const QRectF& r : routing.boxes()) {
    rightMost = any ? std::max(rightMost, r.right()) : r.right();
    bottomMost = any ? std::max(bottomMost, r.bottom()) : r.bottom();
    any = true;
  }

  // Steps 6 and 7: detour lanes and routes.
  const QHash<int, int> lanes = assignDetourLanes(flowchart, routing);
  // Charts repeat a few edge labels ("yes", "no") many times: each text is measured once.
  QHash<QString, QSizeF> labelSizes;
  QList<ChatMermaidEdgeRoute> routes;
  routes.reserve(flowchart.edges.size());
  for (int i = 0; i < flowchart.edges.size(); ++i) {
    const ChatMermaidFlowEdge& edge = flowchart.edges[i];
    const auto source = routing.box(edge.from);
    const auto target = routing.box(edge.to);
    if (!source || !target) continue;
    QSizeF labelSize(0, 0);
    if (edge.label && !edge.label->isEmpty()) {
      auto known = labelSizes.constFind(*edge.label);
      if (known == labelSizes.constEnd())
        known =
            labelSizes.insert(*edge.label, measureEdgeLabel(edge.label, edgeLabelStyle, direction));
      labelSize = *known;
    }
    routes.push_back(routeFlowEdge(lanes.value(i, 0), flow, edge, labelSize, *source, bottomMost,
                                   rightMost, *target));
  }

  // Step 8: labels clear of boxes, frame borders and each other. A frame's inside is no
  // obstacle: the labels of the edges within a subgraph belong there.
  QList<QRectF> obstacles = boxes.boxes();
  for (const ChatMermaidSubgraphFrame& f : std::as_const(frames)) {
    const QRectF& r = f.frame;
    obstacles.push_back(QRectF(r.topLeft(), QSizeF(r.width(), 0)));
    obstacles.push_back(QRectF(r.bottomLeft(), QSizeF(r.width(), 0)));
    obstacles.push_back(QRectF(r.topLeft(), QSizeF(0, r.height())));
    obstacles.push_back(QRectF(r.topRight(), QSizeF(0, r.height())));
  }
  routes = placeEdgeLabels(std::move(routes), obstacles);

  // Step 9: into the padded canvas.
  return normaliseFlowLayout(config, std::move(boxes), std::move(frames), std::move(routes));
}

} // namespace yorb::diagrams
