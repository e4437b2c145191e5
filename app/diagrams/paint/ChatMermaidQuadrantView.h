#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidQuadrant.h"

#include <QList>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>

namespace yorb::diagrams {

// The four pastel quadrants (the same in both themes), the two axes and the frame.
class ChatMermaidQuadrantPainter {
public:
  explicit ChatMermaidQuadrantPainter(quint32 axisColor) : axisColor_(axisColor) {}
  void paint(QPainter* painter, QSizeF size) const;
  bool shouldRepaint(const ChatMermaidQuadrantPainter& old) const {
    return axisColor_ != old.axisColor_;
  }

private:
  quint32 axisColor_;
};

// A quadrant chart on its panel (inset 16, radius 16): the title, the y-axis name column and
// the 280 by 280 plot with its quadrant names and points, then the x-axis names under the plot.
class ChatMermaidQuadrantView final : public DiagramScene {
public:
  static constexpr double inset = 16.0;
  static constexpr double plotSide = 280.0;
  static constexpr double axisColumn = 22.0;
  static constexpr std::array<quint32, 8> pointPalette = {
      0xFFDC2626, 0xFF1D4ED8, 0xFF166534, 0xFFB45309,
      0xFF7C3AED, 0xFFDB2777, 0xFF0891B2, 0xFF4D7C0F,
  };
  static constexpr quint32 quadrantNameColor = 0xFF374151;

  struct Text {
    QRectF box; // where the laid-out text is drawn, scene coordinates
    DiagramTextLayout layout;
  };
  struct Point {
    QRectF dot; // scene coordinates
    Text label; // clipped to the plot
    quint32 color = 0;
  };

  ChatMermaidQuadrantView(std::shared_ptr<const ChatMermaidQuadrantChart> diagram,
                          DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  static quint32 pointColor(int order);
  // "bottom → top", or the one that is set; empty when neither is.
  static QString yAxisText(const ChatMermaidQuadrantChart& chart);

  QSizeF size() const override { return size_; }
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  QRectF panel() const { return panel_; }
  QRectF plot() const { return plot_; }
  QRectF yAxisColumn() const { return yColumn_; }
  const std::optional<Text>& yAxisLabel() const { return yLabel_; }
  const std::optional<Text>& xAxisLeft() const { return xLeft_; }
  const std::optional<Text>& xAxisRight() const { return xRight_; }
  const QList<Text>& quadrantNames() const { return quadrants_; }
  const QList<Point>& points() const { return points_; }

private:
  std::shared_ptr<const ChatMermaidQuadrantChart> diagram_;
  DiagramTextStyle textStyle_;
  QSizeF size_;
  QRectF panel_;
  std::optional<Text> title_;
  QRectF yColumn_;
  std::optional<Text> yLabel_;
  QRectF plot_;
  QList<Text> quadrants_;
  QList<Point> points_;
  std::optional<Text> xLeft_;
  std::optional<Text> xRight_;
};

} // namespace yorb::diagrams
