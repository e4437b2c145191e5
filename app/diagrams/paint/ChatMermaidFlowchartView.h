#pragma once

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidLabelChip.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QList>
#include <QRectF>

#include <memory>

namespace yorb::diagrams {

// The colours of a flowchart, from its block's background and text colour alone.
struct ChatMermaidFlowColors {
  quint32 line = 0;           // edges, markers, default node strokes
  quint32 text = 0;           // node labels and chips without a colour of their own
  quint32 nodeFill = 0;       // nodes without a fill of their own
  quint32 chipBackground = 0; // edge labels and subgraph titles
  quint32 chipBorder = 0;     // the line colour at 0.32
  quint32 subgraphFill = 0;
  quint32 subgraphStroke = 0; // the line colour at 0.28

  static ChatMermaidFlowColors of(const DiagramPaintContext& context);
};

// One node as drawn: its box and shape, its own colours where the chart styles it (the view's
// defaults otherwise), and its label laid out inside the shape's padding.
struct ChatMermaidFlowNodeView {
  QRectF box;
  ChatMermaidNodeShape shape = ChatMermaidNodeShape::rectangle;
  std::optional<quint32> fillColor;
  std::optional<quint32> strokeColor;
  std::optional<quint32> textColor;
  DiagramTextLayout label;
  QRectF labelBox;
};

// A flowchart, laid out once from its model, text style and text direction, and painted in
// canvas coordinates in this order: subgraph frames, edges with their markers, nodes, edge
// labels, subgraph titles. Shown in the zoom canvas: the viewport is the canvas height kept to
// 1..360, the scale 0.8..2.2. A paint draws only what meets the exposed rectangle.
class ChatMermaidFlowchartView final : public DiagramScene {
public:
  static constexpr double maxViewportHeight = 360.0;
  static constexpr double minScale = 0.8;
  static constexpr double maxScale = 2.2;

  ChatMermaidFlowchartView(std::shared_ptr<const ChatMermaidFlowchart> diagram,
                           const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return layout_->canvasSize(); }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidFlowLayout& layout() const { return *layout_; }
  const std::shared_ptr<const ChatMermaidFlowLayout>& sharedLayout() const { return layout_; }

  // The message style with size base − 1 and weight 600: edge labels and subgraph titles.
  static DiagramTextStyle edgeLabelStyle(const DiagramTextStyle& textStyle);
  // The ambient style with the message's colour, size base − 2, weight 600, line height 1.2.
  static DiagramTextStyle nodeLabelStyle(const DiagramTextStyle& textStyle);

  struct Chip {
    ChatMermaidLabelChip chip; // colours are filled in at paint time
    QRectF box;
    // Subgraph titles: the text as their box was measured (the title style, wrapped at 280);
    // drawn in the chip's own larger size it would not fit the box.
    std::optional<DiagramTextLayout> title;
  };
  const QList<Chip>& edgeChips() const { return edgeChips_; }
  const QList<Chip>& titleChips() const { return titleChips_; }

private:
  void paintChip(QPainter* painter, const Chip& chip, const ChatMermaidFlowColors& colors) const;

  std::shared_ptr<const ChatMermaidFlowchart> diagram_;
  std::shared_ptr<const ChatMermaidFlowLayout> layout_;
  Qt::LayoutDirection direction_;
  QList<ChatMermaidFlowNodeView> nodes_;
  QList<Chip> edgeChips_;
  QList<Chip> titleChips_;
};

} // namespace yorb::diagrams
