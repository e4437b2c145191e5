#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidTreemap.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// A value as an integer when it is one ("12"), else the shortest decimal that reads back as the
// same number ("12.5").
QString formatTreemapValue(double value);

// The root nodes share the canvas in proportion to their values by the squarified method, and
// each parent's tile is shared among its children the same way, as deep as the tiles stay big
// enough to hold them.
class ChatMermaidTreemapPainter {
public:
  struct Item {
    const ChatMermaidTreemapNode* node = nullptr;
    quint32 color = 0;
  };
  // One placed node, in drawing order.
  struct Tile {
    const ChatMermaidTreemapNode* node = nullptr;
    quint32 color = 0;
    QRectF rect;
    int depth = 0;
  };

  ChatMermaidTreemapPainter(std::shared_ptr<const ChatMermaidTreemap> diagram,
                            DiagramTextStyle textStyle)
      : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {}

  // Every tile placed on a canvas of `size`, in the order they are drawn.
  QList<Tile> tiles(QSizeF size) const;
  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidTreemapPainter& old) const;

  static double worstRatio(const QList<double>& areas, double w);

  DiagramTextStyle leafLabelStyle() const;
  DiagramTextStyle parentTitleStyle(quint32 color) const;

private:
  using Place = std::function<void(const Item&, const QRectF&, int depth)>;
  void layoutLevel(QList<Item> items, QRectF rect, int depth, const Place& place) const;
  void squarify(const QList<Item>& items, QRectF rect, int depth, const Place& place) const;
  // Places the row along R's shorter side and gives the rest of R.
  static QRectF layoutRow(const QList<Item>& row, const QList<double>& areas, QRectF rect,
                          int depth, const Place& place);
  void placeItem(const Item& item, const QRectF& rect, int depth, QList<Tile>* out,
                 QPainter* painter) const;
  void paintNode(QPainter* painter, const Tile& tile) const;
  static void drawClippedText(QPainter* painter, const QString& text, const QRectF& rect,
                              const DiagramTextStyle& style, DiagramTextAlign align,
                              int maxLines = 1);

  std::shared_ptr<const ChatMermaidTreemap> diagram_;
  DiagramTextStyle textStyle_;
};

// A treemap on its panel (inset 12, radius 16), the 320 by 220 canvas centred in the width the
// block offers.
class ChatMermaidTreemapView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr QSizeF canvasSize{320.0, 220.0};

  ChatMermaidTreemapView(std::shared_ptr<const ChatMermaidTreemap> diagram,
                         DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return panel_.size(); }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  ChatMermaidTreemapPainter painter() const { return {diagram_, textStyle_}; }
  QRectF panel() const { return panel_; }
  QRectF canvas() const { return canvas_; }

private:
  std::shared_ptr<const ChatMermaidTreemap> diagram_;
  DiagramTextStyle textStyle_;
  QRectF panel_;
  QRectF canvas_;
};

} // namespace yorb::diagrams
