#pragma once

#include "diagrams/paint/ChatMermaidFlowLayout.h"

#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;

namespace yorb::diagrams {

// The outline of a node of `shape` in a box of `size` with its origin at the top-left corner.
QPainterPath flowNodeShapePath(ChatMermaidNodeShape shape, QSizeF size);

// Fills the node's outline, then strokes it at 1.35.
struct ChatMermaidFlowNodePainter {
  static constexpr double strokeWidth = 1.35;
  ChatMermaidNodeShape shape = ChatMermaidNodeShape::rectangle;
  quint32 fillColor = 0;
  quint32 strokeColor = 0;

  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidFlowNodePainter& old) const {
    return shape != old.shape || fillColor != old.fillColor || strokeColor != old.strokeColor;
  }
};

// A subgraph frame: a rounded rectangle (radius 16) filled, then stroked at 1.1.
struct ChatMermaidSubgraphPainter {
  static constexpr double cornerRadius = 16.0;
  static constexpr double strokeWidth = 1.1;
  quint32 fillColor = 0;
  quint32 strokeColor = 0;

  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidSubgraphPainter& old) const {
    return fillColor != old.fillColor || strokeColor != old.strokeColor;
  }
};

// 2.6 for thick arrows, 1.8 for every other edge.
double flowEdgeStrokeWidth(ChatMermaidEdgeStyle style);

// The marker at the end of an edge, in canvas coordinates.
struct ChatMermaidEdgeMarker {
  enum class Kind { arrowhead, circle, cross };
  Kind kind = Kind::arrowhead;
  double length = 0;    // f = max(5.5 s, 8)
  double halfWidth = 0; // g = max(2.8 s, 5)
  QPolygonF triangle;   // arrowhead: the tip, then the two base corners
  QPointF center;       // circle
  double radius = 0;
  QLineF stroke1, stroke2; // cross, drawn at the edge's width with butt caps
};

// None for a line without a marker, for fewer than two points, and when the last two points
// coincide.
std::optional<ChatMermaidEdgeMarker> flowEdgeMarker(const QList<QPointF>& points,
                                                    ChatMermaidEdgeStyle style);
// The painted line of a route: one polyline, or for a dashed arrow its dashes (8 on in 14,
// measured along the whole route).
QPainterPath flowEdgePath(const QList<QPointF>& points, ChatMermaidEdgeStyle style);
// What a route paints covers at most this rectangle (line, caps and marker).
QRectF flowEdgeBounds(const ChatMermaidEdgeRoute& route);

// Every route of the layout with at least two points, and its end marker. Only routes whose
// bounds meet `exposed` are drawn; a null rectangle means everything.
class ChatMermaidFlowchartPainter {
public:
  ChatMermaidFlowchartPainter(std::shared_ptr<const ChatMermaidFlowLayout> layout,
                              quint32 lineColor)
      : layout_(std::move(layout)), lineColor_(lineColor) {}

  void paint(QPainter* painter, QSizeF size, const QRectF& exposed = {}) const;
  // A different layout object (identity), or another colour.
  bool shouldRepaint(const ChatMermaidFlowchartPainter& old) const {
    return layout_ != old.layout_ || lineColor_ != old.lineColor_;
  }

private:
  std::shared_ptr<const ChatMermaidFlowLayout> layout_;
  quint32 lineColor_;
};

} // namespace yorb::diagrams
