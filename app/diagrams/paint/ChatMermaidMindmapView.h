#pragma once

#include "diagrams/paint/ChatMermaidMindmapLayout.h"
#include "diagrams/paint/DiagramScene.h"

#include <memory>

namespace yorb::diagrams {

// Paints a laid-out mindmap in pre-order: each node's box and label, then per child its S-curve
// and the child's subtree, so a child's box covers the end of its own connector.
class ChatMermaidMindmapPainter {
public:
  static constexpr double pillRadius = 999.0;
  static constexpr double boxRadius = 10.0;
  static constexpr double strokeWidth = 1.3;
  static constexpr double connectorWidth = 1.5;
  static constexpr QPointF origin{24.0, 24.0};

  ChatMermaidMindmapPainter(const ChatMermaidMindmapBox* layout, quint32 lineColor,
                            quint32 backgroundColor)
      : layout_(layout), lineColor_(lineColor), backgroundColor_(backgroundColor) {}

  void paint(QPainter* painter) const;
  void paintNode(QPainter* painter, const ChatMermaidMindmapBox& box, QPointF bandTopLeft) const;

  // The node's box with its band's top-left corner at `bandTopLeft`.
  static QRectF nodeRect(const ChatMermaidMindmapBox& box, QPointF bandTopLeft);

private:
  const ChatMermaidMindmapBox* layout_;
  quint32 lineColor_;
  quint32 backgroundColor_;
};

// A mindmap growing to the right. Shown in the zoom canvas: the viewport is the content height
// kept to 420, the scale 0.5..2.5; its export is the whole content at its own size.
class ChatMermaidMindmapView final : public DiagramScene {
public:
  static constexpr double minScale = 0.5;
  static constexpr double maxScale = 2.5;
  static constexpr double maxViewportHeight = 420.0;
  static constexpr double margin = 48.0; // both sides together

  ChatMermaidMindmapView(std::shared_ptr<const ChatMermaidMindmap> diagram,
                         const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidMindmapBox& layout() const { return layout_; }

  // Size base − 1, weight 600.
  static DiagramTextStyle nodeStyle(const DiagramTextStyle& textStyle);

private:
  std::shared_ptr<const ChatMermaidMindmap> diagram_;
  ChatMermaidMindmapBox layout_;
  QSizeF size_;
};

} // namespace yorb::diagrams
