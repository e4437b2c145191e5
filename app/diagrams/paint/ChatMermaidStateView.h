#pragma once

#include "diagrams/paint/ChatMermaidStateLayout.h"
#include "diagrams/paint/DiagramScene.h"

#include <QPolygonF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// The colours of a state diagram, from the block's background and text colour alone.
struct ChatMermaidStateColors {
  quint32 ink = 0;             // mermaidGraphTextColor: lines, markers, box borders
  quint32 text = 0;            // state names and labels
  quint32 boxFill = 0;         // mermaidBoxFillColor
  quint32 labelBackground = 0; // mermaidLabelBackgroundColor
  quint32 chipBorder = 0;      // ink at 0.32

  static ChatMermaidStateColors of(const DiagramPaintContext& context);
};

// The filled head at the last point (tip, then the two base corners, 10 back along the last
// segment and 5 to either side); none when that segment has no length.
std::optional<QPolygonF> stateArrowHead(const QList<QPointF>& points);

// Every route with at least two points: a polyline at 1.8 with round caps and joins, then its
// head. Labels are drawn by the view.
class ChatMermaidStateEdgePainter {
public:
  ChatMermaidStateEdgePainter(std::shared_ptr<const ChatMermaidStateLayout> layout, quint32 ink)
      : layout_(std::move(layout)), ink_(ink) {}
  void paint(QPainter* painter, const QRectF& exposed = {}) const;
  // A different layout object (identity), or another ink.
  bool shouldRepaint(const ChatMermaidStateEdgePainter& old) const {
    return layout_ != old.layout_ || ink_ != old.ink_;
  }

private:
  std::shared_ptr<const ChatMermaidStateLayout> layout_;
  quint32 ink_;
};

// One state over its whole area: a rounded box (radius 14, border 1.35), the start dot or the
// end ring with its inner dot.
struct ChatMermaidStateNodePainter {
  ChatMermaidStateNodeKind kind = ChatMermaidStateNodeKind::regular;
  quint32 boxFill = 0;
  quint32 ink = 0;

  void paint(QPainter* painter, const QRectF& area) const;
  bool shouldRepaint(const ChatMermaidStateNodePainter& old) const {
    return kind != old.kind || boxFill != old.boxFill || ink != old.ink;
  }
};

// One state as drawn: its box and, for a regular state, its name inset 10 by 8, centred both
// ways, at text scale 1.0 like its measure.
struct ChatMermaidStateNodeView {
  ChatMermaidStateNode state;
  QRectF box;
  DiagramTextLayout label;
};

// A state diagram, laid out once from its model, text style and text direction, and painted in
// this order: transitions, states, transition label chips. Shown in the zoom canvas: the
// viewport is the canvas height kept to 1..360, the scale 0.8..2.2.
class ChatMermaidStateView final : public DiagramScene {
public:
  static constexpr double maxViewportHeight = 360.0;
  static constexpr double minScale = 0.8;
  static constexpr double maxScale = 2.2;
  static constexpr QMarginsF padding() { return {20, 20, 20, 20}; }

  ChatMermaidStateView(std::shared_ptr<const ChatMermaidStateDiagram> diagram,
                       const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return layout_->size; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidStateLayout& layout() const { return *layout_; }
  const ChatMermaidStateStyles& styles() const { return styles_; }
  const QList<ChatMermaidStateNodeView>& nodes() const { return nodes_; }
  // The routes that carry a chip: those with a non-empty label.
  QList<int> chipRoutes() const;

private:
  std::shared_ptr<const ChatMermaidStateDiagram> diagram_;
  ChatMermaidStateStyles styles_;
  std::shared_ptr<const ChatMermaidStateLayout> layout_;
  QList<ChatMermaidStateNodeView> nodes_;
};

} // namespace yorb::diagrams
