#pragma once

#include "diagrams/paint/DiagramScene.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/parse/MermaidXyChart.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

namespace yorb::diagrams {

// A fifth of `maximum` rounded up to a whole multiple of its leading power of ten; 0 when the
// maximum is not above 0.
double chartGridInterval(double maximum);
// "0"; from 10000 up in units of 万 ("1.2万", "2万"); otherwise whole or to one decimal (halves
// away from zero). Negative values never take the unit.
QString formatChartValue(double value);

// An XY chart on its panel (inset 16, radius 16): the title, the chart box in a sideways
// scrolling strip with an 8-pixel bar while it is wider than the panel, and the y-axis title. One
// bar per value of the bar series joined end to end; each line series a line through its values,
// value i at the centre of group i, over the bars. There is a group for every bar and for every
// value of the longest line series.
class ChatMermaidXyChartView final : public DiagramScene {
public:
  static constexpr double inset = 16.0;
  static constexpr double barWidth = 20.0;
  static constexpr double barRadius = 4.0;
  static constexpr double leftReserve = 48.0;
  static constexpr double bottomReserve = 36.0;
  static constexpr double scrollBarHeight = 8.0;
  static constexpr double scrollBarGap = 4.0;

  struct AxisLabel {
    double position = 0; // on the axis, in chart values (a group index on the category axis)
    QPointF topLeft;     // chart box coordinates
    DiagramTextLayout text;
  };

  ChatMermaidXyChartView(std::shared_ptr<const ChatMermaidXyChart> diagram,
                         DiagramTextStyle textStyle, std::optional<double> width = std::nullopt);

  QSizeF size() const override { return size_; }
  // The chart as exported: scrolled to its start, every bar at its value.
  void paint(QPainter* painter, const DiagramPaintContext& context) const override;
  DiagramScenePtr atWidth(double width) const override;

  static constexpr double lineWidth = 2.0;
  static constexpr double pointRadius = 3.0;

  // clamp(groups × 48, 200, 500).
  static double chartLength(qsizetype groups);
  static QList<double> barValues(const ChatMermaidXyChart& chart);

  const ChatMermaidXyChart& diagram() const { return *diagram_; }
  bool empty() const { return empty_; }
  const QList<double>& barValues() const { return values_; }
  // Bars and line points share the groups along the category axis.
  int groupCount() const { return groups_; }
  // The points of line series `series` in chart box coordinates (values that are not numbers
  // leave a gap), and its colour: the palette's entries after the bars'.
  QList<std::optional<QPointF>> linePoints(int series) const;
  quint32 lineColor(int series) const;
  // The chart box's size: L × 200, or 200 × L with the horizontal flag.
  QSizeF chartBoxSize() const { return chartBox_; }
  // Where the chart box shows in the scene (narrower than the box while it scrolls).
  QRectF chartViewport() const { return viewport_; }
  bool scrolls() const { return maxScroll() > 0; }
  double maxScroll() const { return std::max(0.0, chartBox_.width() - viewport_.width()); }
  // The scroll bar's track, and its thumb at `scroll`; empty when the chart does not scroll.
  QRectF scrollTrack() const { return track_; }
  QRectF scrollThumb(double scroll) const;
  // The plot area in chart box coordinates (the box less the reserved label room).
  QRectF plotRect() const { return plot_; }
  // The y range the chart is drawn over and the spacing of its grid lines (never 0).
  double rangeMin() const { return lo_; }
  double rangeMax() const { return hi_; }
  double gridStep() const { return step_; }
  // The grid interval of the model's y maximum (0 when it has none): what the value labels
  // keep to.
  double gridInterval() const { return interval_; }
  QList<double> gridLines() const;
  const QList<AxisLabel>& categoryLabels() const { return categoryLabels_; }
  const QList<AxisLabel>& valueLabels() const { return valueLabels_; }

  // The label builders, as the chart calls them with an axis position.
  std::optional<DiagramTextLayout> categoryLabel(double position) const;
  std::optional<DiagramTextLayout> valueLabel(double position) const;
  QString tooltipItem(int group, double value) const;

  // Bar `i` at `value`, in chart box coordinates.
  QRectF barRect(int i, double value) const;
  // Where group `i`'s centre lies along the category axis, in chart box coordinates.
  double groupCenter(int i) const;
  // The bar whose group is under `scenePoint` with the chart scrolled by `scroll`, or -1.
  int barAt(QPointF scenePoint, double scroll) const;
  quint32 barColor(int i) const;

  // The chart scrolled by `scroll` with its bars at `values` (as an animation shows them).
  void paintWith(QPainter* painter, const DiagramPaintContext& context, double scroll,
                 const QList<double>& values) const;

  DiagramTextStyle axisLabelStyle() const;
  DiagramTextStyle tooltipStyle() const;

private:
  void layoutChart();
  double valueToAxis(double v) const; // along the value axis, in chart box coordinates
  void paintChart(QPainter* painter, const DiagramPaintContext& context,
                  const QList<double>& values) const;

  std::shared_ptr<const ChatMermaidXyChart> diagram_;
  DiagramTextStyle textStyle_;
  std::optional<double> width_;
  bool empty_ = true;
  QList<double> values_;
  int groups_ = 0;
  QSizeF size_{0, 0};
  QRectF panel_;
  std::optional<DiagramTextLayout> title_;
  QRectF titleBox_;
  std::optional<DiagramTextLayout> yTitle_;
  QRectF yTitleBox_;
  QSizeF chartBox_;
  QRectF viewport_;
  QRectF track_;
  QRectF plot_;
  double lo_ = 0, hi_ = 1, step_ = 1, interval_ = 0, base_ = 0;
  QList<AxisLabel> categoryLabels_;
  QList<AxisLabel> valueLabels_;
};

} // namespace yorb::diagrams
