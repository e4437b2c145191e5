#pragma once

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/DiagramText.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

namespace yorb::diagrams {

// Edge routing, label placement and the final canvas of the flowchart layout (its steps 6 to 9).

QSizeF measureEdgeLabel(const std::optional<QString>& label, const DiagramTextStyle& edgeLabelStyle,
                        Qt::LayoutDirection direction);
// The text an edge label is measured from (wrapped at 220, centred); its box is 10 wider and 6
// higher.
DiagramTextLayout edgeLabelText(const QString& label, const DiagramTextStyle& edgeLabelStyle,
                                Qt::LayoutDirection direction);
// True when the target's centre lies before the source's centre along the flow.
bool needsDetour(ChatMermaidFlowDirection direction, const QRectF& source, const QRectF& target);
// Lanes of the edges that run against the flow, by edge index; an edge without one uses lane 0.
QHash<int, int> assignDetourLanes(const ChatMermaidFlowchart& flowchart,
                                  const ChatMermaidBoxMap& routingMap);

ChatMermaidEdgeRoute routeFlowEdge(int lane, ChatMermaidFlowDirection direction,
                                   const ChatMermaidFlowEdge& edge,
                                   const DiagramTextStyle& edgeLabelStyle, const QRectF& source,
                                   double bottomMost, double rightMost, const QRectF& target,
                                   Qt::LayoutDirection textDirection);
// The same with the edge's label already measured (measureEdgeLabel).
ChatMermaidEdgeRoute routeFlowEdge(int lane, ChatMermaidFlowDirection direction,
                                   const ChatMermaidFlowEdge& edge, QSizeF labelSize,
                                   const QRectF& source, double bottomMost, double rightMost,
                                   const QRectF& target);
ChatMermaidEdgeRoute routeSelfLoop(const ChatMermaidFlowEdge& edge, QSizeF labelSize,
                                   const QRectF& box);

QPointF labelRightOf(const QList<QRectF>& boxes, QSizeF size, double x, double y);
QPointF labelAbove(const QList<QRectF>& boxes, QSizeF size, double y, double x);
QPointF labelBelow(const QList<QRectF>& boxes, QSizeF size, double y, double x);

std::array<QPointF, 17> labelCandidates(QPointF center, QSizeF size);
double overlapArea(const QRectF& rect, const QList<QRectF>& rects, double margin);
// Moves labels off the obstacles (node boxes and frame borders) and off the labels placed before
// them; a route with points keeps its label within the label gap of its own line and off the
// other routes' lines.
QList<ChatMermaidEdgeRoute> placeEdgeLabels(QList<ChatMermaidEdgeRoute> routes,
                                            const QList<QRectF>& obstacles);

ChatMermaidFlowLayout normaliseFlowLayout(const ChatMermaidFlowLayoutConfig& config,
                                          ChatMermaidBoxMap nodeBoxes,
                                          QList<ChatMermaidSubgraphFrame> frames,
                                          QList<ChatMermaidEdgeRoute> routes);

} // namespace yorb::diagrams
