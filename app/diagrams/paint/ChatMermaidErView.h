#pragma once

#include "diagrams/paint/ChatMermaidErLayout.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QList>
#include <QRectF>

#include <memory>

namespace yorb::diagrams {

// The relationship layer of an ER diagram: a line between the two entity centres, the
// cardinality marks near each end and the relationship text in a chip 12 above the middle.
class ChatMermaidErPainter {
public:
  static constexpr double lineWidth = 1.6;
  static constexpr double ringWidth = 1.4;
  static constexpr double chipLift = 12.0;
  static constexpr double chipPaddingX = 5.0;
  static constexpr double chipPaddingY = 3.0;
  static constexpr double chipRadius = 4.0;

  ChatMermaidErPainter(std::shared_ptr<const ChatMermaidErDiagram> diagram,
                       const ChatMermaidErLayout* layout, quint32 lineColor,
                       DiagramTextStyle labelStyle, quint32 labelBackgroundColor)
      : diagram_(std::move(diagram)), layout_(layout), lineColor_(lineColor),
        labelStyle_(std::move(labelStyle)), labelBackgroundColor_(labelBackgroundColor) {}

  void paint(QPainter* painter) const;
  static void drawCardinality(QPainter* painter, QPointF p, QPointF q,
                              ChatMermaidErCardinality cardinality, quint32 lineColor);
  // The chip of a label of size `text` whose line runs from `p` to `q`.
  static QRectF chipRect(QPointF p, QPointF q, QSizeF text);

private:
  std::shared_ptr<const ChatMermaidErDiagram> diagram_;
  const ChatMermaidErLayout* layout_;
  quint32 lineColor_;
  DiagramTextStyle labelStyle_;
  quint32 labelBackgroundColor_;
};

// An ER diagram: entity boxes on a fixed grid over the relationship layer. Shown in the zoom
// canvas: the viewport is the content height kept to 380, the scale 0.6..2.5.
class ChatMermaidErView final : public DiagramScene {
public:
  static constexpr double minScale = 0.6;
  static constexpr double maxScale = 2.5;
  static constexpr double borderWidth = 1.2;
  static constexpr double radius = 10.0;

  ChatMermaidErView(std::shared_ptr<const ChatMermaidErDiagram> diagram,
                    const DiagramTextStyle& textStyle, Qt::LayoutDirection direction);

  QSizeF size() const override { return layout_.contentSize; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  std::optional<DiagramZoomSpec> zoomSpec() const override;

  const ChatMermaidErLayout& layout() const { return layout_; }

  // Size base − 1, weight 700.
  static DiagramTextStyle nameStyle(const DiagramTextStyle& textStyle);
  // Size base − 2, italic.
  static DiagramTextStyle labelStyle(const DiagramTextStyle& textStyle);

private:
  struct Box {
    QRectF box;
    DiagramTextLayout name;
  };
  std::shared_ptr<const ChatMermaidErDiagram> diagram_;
  DiagramTextStyle labelStyle_;
  ChatMermaidErLayout layout_;
  QList<Box> boxes_;
};

} // namespace yorb::diagrams
