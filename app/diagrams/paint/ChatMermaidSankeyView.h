#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidSankey.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// The node colours of a sankey diagram; node i takes entry i mod 10.
inline constexpr std::array<quint32, 10> mermaidSankeyPalette = {
    0xFF0F766E, 0xFF1D4ED8, 0xFFB45309, 0xFF166534, 0xFF9A3412,
    0xFF7C3AED, 0xFFDB2777, 0xFF0891B2, 0xFF4D7C0F, 0xFFDC2626,
};

// Node columns by distance from the sources, with bands as thick as their flow between them.
class ChatMermaidSankeyPainter {
public:
  static constexpr double nodeWidth = 12.0;
  static constexpr double nodeGap = 8.0;

  struct Band {
    QPainterPath path;
    quint32 color = 0; // the source's colour, translucent
    double y1 = 0, y2 = 0, thickness = 0;
    bool loop = false; // flows back, round below the nodes
  };
  struct Label {
    QPointF topLeft;
    DiagramTextLayout text;
  };
  struct Layout {
    QList<int> levels;
    int topLevel = 0;
    double scale = 0; // pixels per unit of value
    QList<QRectF> nodes;
    QList<Band> bands;
    QList<Label> labels;
    bool empty() const { return nodes.isEmpty(); }
  };

  ChatMermaidSankeyPainter(std::shared_ptr<const ChatMermaidSankey> diagram,
                           DiagramTextStyle labelStyle)
      : diagram_(std::move(diagram)), labelStyle_(std::move(labelStyle)) {}

  static quint32 nodeColor(int index);
  // Each node's level: raised along every link, in at most as many passes as there are nodes, so
  // a cycle ends.
  static QList<int> levels(const ChatMermaidSankey& diagram);
  // The canvas that gives the nodes `nodeArea` and the loops of links that flow back their room
  // beside and below it.
  QSizeF naturalSize(QSizeF nodeArea) const;
  // Everything painted on a canvas of `size`; empty when nothing is drawn.
  Layout layout(QSizeF size) const;

  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidSankeyPainter& old) const;

private:
  QList<Label> placeLabels(const Layout& layout, const QList<int>& level, int top, QSizeF size,
                           double gap) const;

  std::shared_ptr<const ChatMermaidSankey> diagram_;
  DiagramTextStyle labelStyle_;
};

// A sankey diagram on its panel (inset 12, radius 16), its canvas as wide as the block offers and
// never narrower than its nodes' 320 by 260 and the room its back loops take.
class ChatMermaidSankeyView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr QSizeF canvasSize{320.0, 260.0}; // the nodes' least area

  ChatMermaidSankeyView(std::shared_ptr<const ChatMermaidSankey> diagram,
                        DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return panel_.size(); }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  // Weight 600, size base − 3, the block's colour.
  static DiagramTextStyle labelStyle(const DiagramTextStyle& textStyle);
  ChatMermaidSankeyPainter painter() const;
  QRectF panel() const { return panel_; }
  QRectF canvas() const { return canvas_; }

private:
  std::shared_ptr<const ChatMermaidSankey> diagram_;
  DiagramTextStyle textStyle_;
  QRectF panel_;
  QRectF canvas_;
};

} // namespace yorb::diagrams
