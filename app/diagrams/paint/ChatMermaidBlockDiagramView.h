#pragma once

#include "diagrams/paint/ChatMermaidBlockLayout.h"
#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"

#include <QPainterPath>
#include <QPolygonF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

inline constexpr quint32 mermaidBlockAccentColor = 0xFF1D4ED8;

// Paints a laid-out block diagram in layout coordinates, in the one accent colour: groups and
// blocks, outer levels first, then the edges over them.
class ChatMermaidBlockDiagramPainter {
public:
  ChatMermaidBlockDiagramPainter(std::shared_ptr<const ChatMermaidBlockDiagram> diagram,
                                 std::shared_ptr<const ChatMermaidBlockLayout> layout,
                                 DiagramTextStyle textStyle)
      : diagram_(std::move(diagram)), layout_(std::move(layout)), textStyle_(std::move(textStyle)) {
  }

  void paint(QPainter* painter) const;
  bool shouldRepaint(const ChatMermaidBlockDiagramPainter& old) const;

  static QPainterPath shapePath(ChatMermaidNodeShape shape, const QRectF& rect);
  // Where the line from the centre of `rect` toward `toward` leaves the rectangle.
  static QPointF borderPoint(const QRectF& rect, QPointF toward);
  // The closed triangle of an arrowhead whose tip is `end`, pointing away from `start`.
  static QPolygonF arrowHead(QPointF start, QPointF end);
  // A text in `rect` (one line unless given more, cut with "…"), clipped to it.
  static void drawTextInRect(QPainter* painter, const QString& text, const QRectF& rect,
                             const DiagramTextStyle& style, quint32 color, DiagramTextAlign align,
                             bool centreVertically = false, int maxLines = 1,
                             std::optional<quint32> background = std::nullopt);

private:
  void paintBlock(QPainter* painter, const ChatMermaidBlockPlacement& placement) const;
  void paintGroup(QPainter* painter, const ChatMermaidBlockPlacement& placement) const;
  void paintEdges(QPainter* painter) const;

  std::shared_ptr<const ChatMermaidBlockDiagram> diagram_;
  std::shared_ptr<const ChatMermaidBlockLayout> layout_;
  DiagramTextStyle textStyle_;
};

// A block diagram on its panel (inset 12, radius 16), laid out for the width the block offers:
// the canvas is that inner width kept to 220..360, so a narrow block shows the drawing past the
// panel's right edge and scrolls sideways to it.
class ChatMermaidBlockDiagramView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr double radius = 16.0;

  // `width` is the panel's; unset: unbounded.
  ChatMermaidBlockDiagramView(std::shared_ptr<const ChatMermaidBlockDiagram> diagram,
                              DiagramTextStyle textStyle,
                              std::optional<double> width = std::nullopt);

  QSizeF size() const override;
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  const ChatMermaidBlockLayout& layout() const { return *layout_; }
  QRectF panel() const { return panel_; }
  // The canvas origin in the scene.
  QPointF canvasOrigin() const { return {inset, inset}; }

private:
  std::shared_ptr<const ChatMermaidBlockDiagram> diagram_;
  DiagramTextStyle textStyle_;
  std::shared_ptr<const ChatMermaidBlockLayout> layout_;
  QRectF panel_;
};

} // namespace yorb::diagrams
