#pragma once

#include "diagrams/paint/ChatMermaidBoxMap.h"
#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/paint/LayeredLayout.h"
#include "diagrams/parse/MermaidFlowchart.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace yorb::diagrams {

struct ChatMermaidFlowLayoutConfig {
  QMarginsF padding{40, 20, 40, 20}; // the layered layout's shift; space around the drawing
  double nodeLabelWidth = 200.0;     // wrap width of node labels
  double textScale = 1.0;            // all labels and titles are measured at this scale
  double labelGap = 6.0;             // edge labels keep this far from lines and boxes
  double edgeLabelWidth = 220.0;     // wrap width of edge labels
  double titleWidth = 280.0;         // wrap width of subgraph titles
  int nodeSeparation = 72;           // within a layer; widest cross-axis gap kept
  int levelSeparation = 28;          // between layers; gap of every overlap correction
};

struct ChatMermaidSubgraphFrame {
  ChatMermaidSubgraph subgraph;
  QRectF frame;
  QRectF titleBox; // the title chip, inside the frame's top-left corner
};

struct ChatMermaidEdgeRoute {
  ChatMermaidFlowEdge edge;
  QList<QPointF> points; // 2 or 4; the first on the source box, the last on the target box
  QPointF labelCenter;
  QSizeF labelSize; // zero when the edge has no label or an empty one
};

// The laid-out flowchart: immutable once computed.
class ChatMermaidFlowLayout {
public:
  static ChatMermaidFlowLayout compute(const ChatMermaidFlowLayoutConfig& config,
                                       const ChatMermaidFlowchart& flowchart,
                                       const DiagramTextStyle& edgeLabelStyle,
                                       Qt::LayoutDirection direction,
                                       const DiagramTextStyle& nodeLabelStyle);

  QSizeF canvasSize() const { return canvasSize_; }
  const ChatMermaidBoxMap& nodeBoxes() const { return nodeBoxes_; }
  const QList<ChatMermaidSubgraphFrame>& subgraphFrames() const { return subgraphFrames_; }
  const QList<ChatMermaidEdgeRoute>& edgeRoutes() const { return edgeRoutes_; }

  ChatMermaidFlowLayout() = default;
  ChatMermaidFlowLayout(QSizeF canvasSize, ChatMermaidBoxMap nodeBoxes,
                        QList<ChatMermaidSubgraphFrame> frames, QList<ChatMermaidEdgeRoute> routes)
      : canvasSize_(canvasSize), nodeBoxes_(std::move(nodeBoxes)),
        subgraphFrames_(std::move(frames)), edgeRoutes_(std::move(routes)) {}

private:
  QSizeF canvasSize_;
  ChatMermaidBoxMap nodeBoxes_;
  QList<ChatMermaidSubgraphFrame> subgraphFrames_;
  QList<ChatMermaidEdgeRoute> edgeRoutes_;
};

// Inner padding of a shape's label (horizontal, vertical); the node view places labels by it.
QSizeF flowNodePadding(ChatMermaidNodeShape shape);
QSizeF measureFlowNode(const ChatMermaidFlowLayoutConfig& config, const ChatMermaidFlowNode& node,
                       Qt::LayoutDirection direction, const DiagramTextStyle& nodeLabelStyle);
LayeredOrientation flowDirectionToOrientation(ChatMermaidFlowDirection direction);
bool isVerticalFlow(ChatMermaidFlowDirection direction);

// The graph handed to the layered layout: every flowchart node (model order) and the 1 by 1
// pseudo nodes of subgraph-to-subgraph edges, with the de-duplicated edges between them.
struct ChatMermaidFlowGraph {
  QStringList nodeIds;
  QList<QSizeF> sizes;
  QList<QPair<int, int>> edges; // indices into nodeIds
};
ChatMermaidFlowGraph buildFlowGraph(const ChatMermaidFlowLayoutConfig& config,
                                    const ChatMermaidFlowchart& flowchart,
                                    Qt::LayoutDirection direction,
                                    const DiagramTextStyle& nodeLabelStyle);
QString flowGroupOutId(const QString& subgraphId);
QString flowGroupInId(const QString& subgraphId);

// The boxes of the flowchart's nodes after the layered layout (step 2).
ChatMermaidBoxMap layOutFlowGraph(const ChatMermaidFlowGraph& graph, int flowNodeCount,
                                  const ChatMermaidFlowLayoutConfig& config,
                                  ChatMermaidFlowDirection direction);

// Box corrections: each returns a new map and leaves its input as it was.
ChatMermaidBoxMap alignFlowLayers(ChatMermaidFlowDirection direction,
                                  const ChatMermaidBoxMap& boxes);
ChatMermaidBoxMap spaceWithinLayers(ChatMermaidFlowDirection direction,
                                    const ChatMermaidBoxMap& boxes);
ChatMermaidBoxMap resolveBoxOverlaps(const ChatMermaidBoxMap& boxes);
ChatMermaidBoxMap compressCrossAxisGaps(ChatMermaidFlowDirection direction,
                                        const ChatMermaidBoxMap& boxes);
// The subgraphs' members by box index (sorted), nesting levels and parents, in subgraph order.
// They depend on the box ids alone, which the corrections keep: one computation serves every
// correction and the frames of one layout.
struct ChatMermaidSubgraphSets {
  std::vector<std::vector<int>> members;
  std::vector<int> levels;
  std::vector<int> parents; // -1: top level
};
ChatMermaidSubgraphSets subgraphSets(const ChatMermaidFlowchart& flowchart,
                                     const ChatMermaidBoxMap& boxes);
ChatMermaidBoxMap separateSiblingSubgraphs(const ChatMermaidFlowchart& flowchart,
                                           const ChatMermaidBoxMap& boxes, double titleBand);
ChatMermaidBoxMap separateSiblingSubgraphs(const ChatMermaidFlowchart& flowchart,
                                           const ChatMermaidBoxMap& boxes, double titleBand,
                                           const ChatMermaidSubgraphSets& sets);
// Makes room where a frame would cover a node that is not one of its members (a frame reaches
// 34 + levels × band before its members and 18 + 16 × levels beside and after them, more than
// the 28 between layers): a node before or after the subgraph along an axis gets 28 between
// it and the frame, by moving everything from the subgraph, or from that node, on along that
// axis. A node among the members is left where it is.
ChatMermaidBoxMap keepFramesClearOfNonMembers(const ChatMermaidFlowchart& flowchart,
                                              ChatMermaidFlowDirection direction,
                                              const ChatMermaidBoxMap& boxes, double titleBand);
ChatMermaidBoxMap keepFramesClearOfNonMembers(const ChatMermaidFlowchart& flowchart,
                                              ChatMermaidFlowDirection direction,
                                              const ChatMermaidBoxMap& boxes, double titleBand,
                                              const ChatMermaidSubgraphSets& sets);

// Subgraphs.
DiagramTextStyle flowTitleStyle(const DiagramTextStyle& nodeLabelStyle);
double subgraphTitleBand(const ChatMermaidFlowchart& flowchart, Qt::LayoutDirection direction,
                         const DiagramTextStyle& nodeLabelStyle);
QHash<QString, int> subgraphNestingLevels(const ChatMermaidFlowchart& flowchart);
struct ChatMermaidMemberSet {
  QString id;
  QStringList members;
};
QHash<QString, std::optional<QString>>
subgraphParents(const QList<ChatMermaidMemberSet>& memberSets);
QList<ChatMermaidSubgraphFrame> computeSubgraphFrames(const ChatMermaidFlowchart& flowchart,
                                                      const ChatMermaidBoxMap& boxes,
                                                      Qt::LayoutDirection direction,
                                                      const DiagramTextStyle& nodeLabelStyle,
                                                      double titleBand);
QList<ChatMermaidSubgraphFrame>
computeSubgraphFrames(const ChatMermaidFlowchart& flowchart, const ChatMermaidBoxMap& boxes,
                      Qt::LayoutDirection direction, const DiagramTextStyle& nodeLabelStyle,
                      double titleBand, const ChatMermaidSubgraphSets& sets);

} // namespace yorb::diagrams
