#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidRadar.h"

#include <QList>
#include <QPolygonF>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// The whole radar chart in its box: rings, spokes, axis names at the spoke ends and one filled
// outline per curve, axis 0 straight up and the others clockwise.
class ChatMermaidRadarPainter {
public:
  static constexpr double labelMaxWidth = 64.0;
  static constexpr double labelGap = 4.0;
  static constexpr double edgeRoom = 34.0; // the radius is half the width less this

  struct AxisLabel {
    QPointF topLeft;
    DiagramTextLayout text;
  };

  ChatMermaidRadarPainter(std::shared_ptr<const ChatMermaidRadarChart> diagram,
                          DiagramTextStyle labelStyle, quint32 gridColor)
      : diagram_(std::move(diagram)), labelStyle_(std::move(labelStyle)), gridColor_(gridColor) {}

  static quint32 curveColor(int order);
  // 2π·i/n − π/2 radians.
  static double angleAt(int i, int n);
  static QPointF pointAt(QPointF centre, int i, int n, double r);
  // The radius for a box `width` wide; not positive when nothing is painted.
  static double radiusFor(double width) { return width / 2 - edgeRoom; }
  // The ring radii.
  QList<double> ringRadii(double radius) const;
  // Where each axis name is drawn in a box of `size`.
  QList<AxisLabel> axisLabels(QSizeF size) const;
  // A curve's vertices: its values scaled to min..max (a range of 1 where they are equal),
  // limited to the centre and the outer ring.
  QPolygonF curveOutline(const ChatMermaidRadarCurve& curve, QPointF centre, double radius) const;

  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidRadarPainter& old) const;

private:
  std::shared_ptr<const ChatMermaidRadarChart> diagram_;
  DiagramTextStyle labelStyle_;
  quint32 gridColor_;
};

// A radar chart on its panel (inset 12, radius 16): the title, the 260 by 260 chart and the
// legend of the curves.
class ChatMermaidRadarView final : public DiagramScene {
public:
  static constexpr double inset = 12.0;
  static constexpr double chartSide = 260.0;

  struct LegendEntry {
    QRectF box;
    quint32 color = 0;
    DiagramTextLayout text;
  };

  ChatMermaidRadarView(std::shared_ptr<const ChatMermaidRadarChart> diagram,
                       DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  // The axis-name style: weight 600, size base − 3, the text colour at 0.8.
  static DiagramTextStyle labelStyle(const DiagramTextStyle& textStyle,
                                     std::optional<quint32> textColor);
  ChatMermaidRadarPainter painter(const DiagramPaintContext& context) const;

  QRectF panel() const { return panel_; }
  QRectF chartBox() const { return chart_; }
  const QList<LegendEntry>& legend() const { return legend_; }

private:
  std::shared_ptr<const ChatMermaidRadarChart> diagram_;
  DiagramTextStyle textStyle_;
  QSizeF size_;
  QRectF panel_;
  std::optional<DiagramTextLayout> title_;
  QRectF titleBox_;
  QRectF chart_;
  QList<LegendEntry> legend_;
};

} // namespace yorb::diagrams
