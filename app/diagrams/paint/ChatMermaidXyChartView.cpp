/*
 * Lays out and paints an XY chart of bars and lines. The constructor does the layout once: it
 * counts the groups, stacks title, chart viewport, scroll bar track and y-axis title downwards,
 * then has layoutChart fix the value range and place the axis labels. Panel, titles, viewport and
 * track are in scene coordinates, while plot, bars, points and labels are in chart box
 * coordinates; paintWith and barAt convert between the two with the scroll offset. The layout
 * stays as built, so a new width needs a new view, and scroll and animated bar values come in as
 * arguments.
 */
#include "diagrams/paint/ChatMermaidXyChartView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/paint/MermaidNumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr double kTitleGap = 12.0;
constexpr double kYTitleGap = 6.0;
constexpr double kLabelGap = 6.0;
constexpr double kPlotTop = 8.0;   // room for the top value label
constexpr double kPlotRight = 8.0; // room for the last value label of a horizontal chart
constexpr double kBarHit = 4.0;    // pointing this close beside a bar still points at it
constexpr int kMaxGridLines = 100;

// The finite test keeps infinities out of the whole-number path, since trunc leaves them equal to
// themselves.
QString wholeOrOneDecimal(double v) {
  if (std::isfinite(v) && v == std::trunc(v)) return QString::number(v, 'f', 0);
  return mermaidOneDecimal(v);
}

} // namespace

// For 230 a fifth is 46, its power of ten is 10, and 4.6 rounds up to 5, giving 50. Below a fifth
// of 1 the power stays 1, so a maximum of 3 gives 1 and no positive maximum yields a fractional
// interval. The negated test also turns NaN into 0.
double chartGridInterval(double maximum) {
  if (!(maximum > 0) || !std::isfinite(maximum)) return 0;
  const double x = maximum / 5;
  const double e = x >= 1 ? std::floor(std::log10(x)) : 0.0;
  const double p = std::pow(10.0, e);
  return std::ceil(x / p) * p;
}

QString formatChartValue(double value) {
  // Negative zero compares equal too; gridLines can produce it when the range starts just below
  // zero.
  if (value == 0) return QStringLiteral("0");
  if (value >= 10000) return wholeOrOneDecimal(value / 10000) + QStringLiteral("万");
  return wholeOrOneDecimal(value);
}

// Four groups want 192 and get 200, five get 240, and from eleven on the length stays at 500 while
// the groups grow thinner.
double ChatMermaidXyChartView::chartLength(qsizetype groups) {
  return std::clamp(double(groups) * 48.0, 200.0, 500.0);
}

QList<double> ChatMermaidXyChartView::barValues(const ChatMermaidXyChart& chart) {
  QList<double> out;
  // Appending a list adds its elements, so series of 3 and 2 values give bars 0 to 4, and the
  // second series starts at group 3.
  for (const QList<double>& series : chart.barSeries)
    out.append(series);
  return out;
}

ChatMermaidXyChartView::ChatMermaidXyChartView(std::shared_ptr<const ChatMermaidXyChart> diagram,
                                               DiagramTextStyle textStyle,
                                               std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)), width_(width) {
  // The model is dereferenced from here on, so it must not be null.
  values_ = barValues(*diagram_);
  qsizetype groups = values_.size();
  for (const QList<double>& series : diagram_->lineSeries)
    groups = std::max(groups, series.size());
  // Past this many groups a bar or a point is thinner than a pixel anyway.
  groups_ = int(std::min<qsizetype>(groups, 1 << 20));
  empty_ = groups_ == 0;
  // The boxes and labels keep their empty defaults, which is why painting, hit testing and grid
  // lines check empty_ first.
  if (empty_) return; // a 0 by 0 view

  const double length = chartLength(groups_);
  chartBox_ = diagram_->horizontal ? QSizeF(200, length) : QSizeF(length, 200);
  const double base = mermaidBaseFontSize(textStyle_);
  const double panelWidth = mermaidOfferedWidth(width, chartBox_.width() + 2 * inset);
  // Stays at least 1 so that a panel narrower than its two insets still gives the text and
  // viewport a positive width.
  const double inner = std::max(1.0, panelWidth - 2 * inset);
  double y = inset;
  if (!diagram_->title.isEmpty()) {
    DiagramTextOptions options;
    options.maxWidth = inner;
    options.align = DiagramTextAlign::center;
    title_ = DiagramText::layout(diagram_->title, textStyle_.withFontSize(base + 1).withWeight(700),
                                 options);
    titleBox_ = QRectF(inset + (inner - title_->width()) / 2, y, title_->width(), title_->height());
    y += title_->height() + kTitleGap;
  }
  // With 10 groups the box is 480 wide. In a panel 300 wide, inner is 268, so the viewport shows
  // 268 and the chart can scroll by 212.
  const double shown = std::min(chartBox_.width(), inner);
  viewport_ = QRectF(inset + (inner - shown) / 2, y, shown, chartBox_.height());
  y += chartBox_.height();
  // The half pixel of slack keeps a rounding difference from adding a scroll bar. Without a track
  // the rectangle stays empty, which scrollThumb and paintWith take as no bar.
  if (chartBox_.width() > shown + 0.5) {
    y += scrollBarGap;
    track_ = QRectF(viewport_.left(), y, viewport_.width(), scrollBarHeight);
    y += scrollBarHeight;
  }
  if (!diagram_->yAxisTitle.isEmpty()) {
    y += kYTitleGap;
    DiagramTextOptions options;
    options.maxWidth = inner;
    options.align = DiagramTextAlign::center;
    yTitle_ = DiagramText::layout(diagram_->yAxisTitle, axisLabelStyle(), options);
    yTitleBox_ =
        QRectF(inset + (inner - yTitle_->width()) / 2, y, yTitle_->width(), yTitle_->height());
    y += yTitle_->height();
  }
  y += inset;
  panel_ = QRectF(0, 0, panelWidth, y);
  size_ = panel_.size();
  // Runs last because it reads the groups, bar values and chart box set above.
  layoutChart();
}

void ChatMermaidXyChartView::layoutChart() {
  const bool horizontal = diagram_->horizontal;
  // A vertical chart box of 480 by 200 gets a plot from (48, 8) to (480, 164); the room to the
  // left and below holds the labels.
  plot_ = QRectF(QPointF(leftReserve, kPlotTop),
                 QPointF(chartBox_.width() - (horizontal ? kPlotRight : 0.0),
                         chartBox_.height() - bottomReserve));
  interval_ = chartGridInterval(diagram_->yMax);
  // Bars grow from base_, which can lie above lo_. With a minimum of 10 and a bar of 4, lo_
  // becomes 4 and the bar hangs from 10 down to 4.
  base_ = std::isfinite(diagram_->yMin) ? diagram_->yMin : 0.0;
  // Bars below the y minimum would be cut away to nothing: the range reaches down to them.
  double lowest = base_, highest = base_;
  const auto reach = [&lowest, &highest](const QList<double>& values) {
    for (double v : values)
      if (std::isfinite(v)) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
  };
  reach(values_);
  for (const QList<double>& series : diagram_->lineSeries)
    reach(series);
  lo_ = lowest;
  if (diagram_->yMax > 0 && std::isfinite(diagram_->yMax)) {
    // A given maximum is kept even when values exceed it; valueToAxis then cuts them at the top of
    // the plot. Taking at least lo_ covers a maximum below the whole range.
    hi_ = std::max(diagram_->yMax, lo_);
    step_ = interval_;
  } else {
    // No maximum given: one from the bars, on a grid line of a spacing from their span.
    const double span = highest - lo_;
    // Values up to 12 over a base of 0 have a span of 12, a fifth of 2.4 and so a step of 3, which
    // puts hi_ on 12. When all values equal the base the span is 0, and the step falls back to 1.
    step_ = chartGridInterval(span);
    if (!(step_ > 0)) step_ = 1;
    hi_ = lo_ + std::max(1.0, std::ceil(span / step_)) * step_;
  }
  // valueToAxis divides by the range, so it must not be zero, as it would be when the maximum
  // equals the minimum.
  if (!(hi_ > lo_)) hi_ = lo_ + step_;
  // A small maximum over a deep negative range would draw far too many lines. From -1000 to 5 with
  // step 1 there are 1005 intervals; step 10 still gives 100.5, so the step ends at 100.
  while ((hi_ - lo_) / step_ > kMaxGridLines)
    step_ *= 10;

  const DiagramTextStyle style = axisLabelStyle();
  // Categories: one per group (while there are categories), at the group's centre.
  const int n = int(std::min<qsizetype>(groups_, diagram_->categories.size()));
  for (int i = 0; i < n; ++i) {
    // A bar at the base value has no length, but its centre across the bar is the group's centre.
    // This needs lo_ and hi_, so the range has to be settled before the labels.
    const QRectF slot = barRect(i, base_);
    if (horizontal) {
      DiagramTextOptions options;
      // Leaves 42 pixels between the box edge and the label gap; longer names are cut with an
      // ellipsis.
      options.maxWidth = leftReserve - kLabelGap;
      options.maxLines = 1;
      options.ellipsis = QStringLiteral("…");
      options.align = DiagramTextAlign::right;
      const QString text = i < diagram_->categories.size() ? diagram_->categories[i] : QString();
      if (text.isEmpty()) continue;
      const DiagramTextLayout layout = DiagramText::layout(text, style, options);
      categoryLabels_.push_back({double(i),
                                 QPointF(plot_.left() - kLabelGap - layout.width(),
                                         slot.center().y() - layout.height() / 2),
                                 layout});
    } else if (auto layout = categoryLabel(i)) {
      categoryLabels_.push_back(
          {double(i), QPointF(slot.center().x() - layout->width() / 2, plot_.bottom() + kLabelGap),
           *layout});
    }
  }
  // Values: at the ends of the range and on every grid line between them, where they fit.
  QList<double> positions{lo_};
  for (double v : gridLines())
    if (v > lo_ && v < hi_) positions.push_back(v);
  positions.push_back(hi_);
  // Far below any position, so the first label that exists always fits.
  double lastEdge = -1e300;
  for (double v : positions) {
    const std::optional<DiagramTextLayout> layout = valueLabel(v);
    // valueLabel refuses positions off the grid interval: with a maximum of 230 and an interval of
    // 50, the top end gets no label.
    if (!layout) continue;
    const double at = valueToAxis(v);
    QPointF topLeft;
    double start, end;
    if (horizontal) {
      topLeft = QPointF(at - layout->width() / 2, plot_.bottom() + kLabelGap);
      start = topLeft.x();
      end = start + layout->width();
    } else {
      topLeft = QPointF(plot_.left() - kLabelGap - layout->width(), at - layout->height() / 2);
      // Upwards along the axis: compare from the bottom.
      start = -(topLeft.y() + layout->height());
      // Negating y makes both chart directions increase with the value. A label from y 100 to 112
      // covers -112 to -100.
      end = -topLeft.y();
    }
    // Labels need 2 pixels between them. On a clash the lower value keeps its place and the higher
    // one is dropped.
    if (start < lastEdge + 2) continue;
    lastEdge = end;
    valueLabels_.push_back({v, topLeft, *layout});
  }
}

QList<double> ChatMermaidXyChartView::gridLines() const {
  QList<double> out;
  if (empty_ || !(step_ > 0)) return out;
  // Lines are multiples of the step, not offsets from lo_: a range of -3 to 10 with step 5 gives
  // 0, 5 and 10. The small tolerances keep rounding from losing a line that lies right on either
  // end.
  for (double k = std::ceil(lo_ / step_ - 1e-9); k * step_ <= hi_ + step_ * 1e-9; k += 1)
    out.push_back(k * step_);
  return out;
}

// Clamping pins values outside the range to the plot edge. With a range of 0 to 100 and a plot
// from y 8 to 164, 25 lands at 164 - 0.25 × 156 = 125, as y grows downwards. NaN passes through
// the clamp, so barRect and linePoints filter it before calling.
double ChatMermaidXyChartView::valueToAxis(double v) const {
  const double t = (std::clamp(v, lo_, hi_) - lo_) / (hi_ - lo_);
  return diagram_->horizontal ? plot_.left() + t * plot_.width()
                              : plot_.bottom() - t * plot_.height();
}

// Ten groups over a plot 432 wide take 43.2 each, so group 0 is centred at 48 + 21.6 = 69.6.
double ChatMermaidXyChartView::groupCenter(int i) const {
  const int n = std::max(1, groups_);
  if (diagram_->horizontal) return plot_.top() + plot_.height() / n * (i + 0.5);
  return plot_.left() + plot_.width() / n * (i + 0.5);
}

// The bar spans from the base to the value, and min and max keep the rectangle upright for values
// below the base. A value that is not finite gives a bar of no length. Thickness is 80 percent of
// the group up to barWidth: a group of 43.2 gives 20, one of 4.52 about 3.6.
QRectF ChatMermaidXyChartView::barRect(int i, double value) const {
  const int n = std::max(1, groups_);
  const double from = valueToAxis(base_), to = valueToAxis(std::isfinite(value) ? value : base_);
  const double c = groupCenter(i);
  if (diagram_->horizontal) {
    const double thick = std::min(barWidth, plot_.height() / n * 0.8);
    return QRectF(QPointF(std::min(from, to), c - thick / 2),
                  QPointF(std::max(from, to), c + thick / 2));
  }
  const double thick = std::min(barWidth, plot_.width() / n * 0.8);
  return QRectF(QPointF(c - thick / 2, std::min(from, to)),
                QPointF(c + thick / 2, std::max(from, to)));
}

QList<std::optional<QPointF>> ChatMermaidXyChartView::linePoints(int series) const {
  QList<std::optional<QPointF>> out;
  if (series < 0 || series >= diagram_->lineSeries.size()) return out;
  const QList<double>& values = diagram_->lineSeries[series];
  // A series shorter than the group count just ends early; its points still line up with the first
  // groups.
  const int n = int(std::min<qsizetype>(values.size(), groups_));
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) {
      // The empty entry keeps index i equal to the group index and tells paintChart to break the
      // line.
      out.push_back(std::nullopt);
      continue;
    }
    const double along = groupCenter(i), at = valueToAxis(values[i]);
    out.push_back(diagram_->horizontal ? QPointF(at, along) : QPointF(along, at));
  }
  return out;
}

quint32 ChatMermaidXyChartView::lineColor(int series) const {
  return mermaidChartColor(int(values_.size()) + series);
}

int ChatMermaidXyChartView::barAt(QPointF scenePoint, double scroll) const {
  if (empty_ || !viewport_.contains(scenePoint)) return -1;
  // Turns the scene point into chart box coordinates. With the viewport at x 16 and a scroll of
  // 50, scene x 120 becomes 154. The scroll is clamped as in paintWith, so the hit matches what is
  // drawn.
  const QPointF p =
      scenePoint - viewport_.topLeft() + QPointF(std::clamp(scroll, 0.0, maxScroll()), 0);
  for (int i = 0; i < int(values_.size()); ++i) {
    QRectF r = barRect(i, values_[i]);
    // A bar's whole length along the value axis answers, so a short bar is easy to point at.
    if (diagram_->horizontal)
      r = QRectF(QPointF(plot_.left(), r.top() - kBarHit),
                 QPointF(plot_.right(), r.bottom() + kBarHit));
    else
      r = QRectF(QPointF(r.left() - kBarHit, plot_.top()),
                 QPointF(r.right() + kBarHit, plot_.bottom()));
    // In dense charts the widened areas overlap, and the bar with the lowest index wins.
    if (r.contains(p)) return i;
  }
  return -1;
}

quint32 ChatMermaidXyChartView::barColor(int i) const {
  return mermaidChartColor(i);
}

std::optional<DiagramTextLayout> ChatMermaidXyChartView::categoryLabel(double position) const {
  const double truncated = std::trunc(position);
  // Written as a negated test so that NaN is refused before the cast to int.
  if (!(truncated >= 0) || truncated >= double(diagram_->categories.size())) return std::nullopt;
  const int n = std::max(1, groups_);
  const double slot = (diagram_->horizontal ? leftReserve - kLabelGap : plot_.width() / n);
  return mermaidOneLine(diagram_->categories[int(truncated)], axisLabelStyle(),
                        std::max(24.0, slot), DiagramTextAlign::center);
}

// Positive positions must lie within 0.01 above a multiple of interval_; zero and negative ones
// are labelled regardless. Without a given maximum interval_ is 0 and nothing is filtered.
std::optional<DiagramTextLayout> ChatMermaidXyChartView::valueLabel(double position) const {
  const double g = interval_;
  if (g > 0 && position > 0) {
    const double r = std::fmod(position, g);
    if ((r < 0 ? r + g : r) > 0.01) return std::nullopt;
  }
  return mermaidOneLine(formatChartValue(position), axisLabelStyle(), std::nullopt);
}

// A group without a category still gets the line break, so the value stays on the second line.
QString ChatMermaidXyChartView::tooltipItem(int group, double value) const {
  const QString category =
      group >= 0 && group < diagram_->categories.size() ? diagram_->categories[group] : QString();
  return category + u'\n' + formatChartValue(value);
}

DiagramTextStyle ChatMermaidXyChartView::axisLabelStyle() const {
  DiagramTextStyle s = textStyle_.withFontSize(mermaidBaseFontSize(textStyle_) - 2);
  s.color = textStyle_.color ? mermaidWithAlpha(*textStyle_.color, 0.72) : 0xFF666666;
  return s;
}

DiagramTextStyle ChatMermaidXyChartView::tooltipStyle() const {
  return textStyle_.withFontSize(mermaidBaseFontSize(textStyle_) - 1)
      .withWeight(600)
      .withColor(mermaidWhiteColor);
}

// The thumb takes the visible share of the track, but at least 24 pixels. A track of 268 over a
// box of 480 gives about 149.6, and at full scroll the thumb moves by the remaining 118.4, ending
// flush with the track.
QRectF ChatMermaidXyChartView::scrollThumb(double scroll) const {
  if (track_.isEmpty() || !(chartBox_.width() > 0)) return {};
  const double w = std::max(24.0, track_.width() * viewport_.width() / chartBox_.width());
  const double t = maxScroll() > 0 ? std::clamp(scroll, 0.0, maxScroll()) / maxScroll() : 0.0;
  return QRectF(track_.left() + t * (track_.width() - w), track_.top(), w, track_.height());
}

// Shares the model but repeats the whole layout; this view stays as it was.
DiagramScenePtr ChatMermaidXyChartView::atWidth(double width) const {
  return std::make_shared<ChatMermaidXyChartView>(diagram_, textStyle_, width);
}

void ChatMermaidXyChartView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  paintWith(painter, context, 0, values_);
}

void ChatMermaidXyChartView::paintWith(QPainter* painter, const DiagramPaintContext& context,
                                       double scroll, const QList<double>& values) const {
  if (!painter || empty_) return;
  paintMermaidChartPanel(painter, panel_, context);
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 axis = context.textColor ? mermaidWithAlpha(*context.textColor, 0.72) : 0xFF666666;
  if (title_) title_->paint(painter, titleBox_.topLeft(), text, titleBox_.width());
  if (yTitle_) yTitle_->paint(painter, yTitleBox_.topLeft(), axis, yTitleBox_.width());
  painter->save();
  // Intersecting keeps a clip the caller has already set. The translation then puts the chart box
  // origin at the viewport, moved left by the scroll.
  painter->setClipRect(viewport_, Qt::IntersectClip);
  painter->translate(viewport_.left() - std::clamp(scroll, 0.0, maxScroll()), viewport_.top());
  paintChart(painter, context, values);
  // The track is in scene coordinates, so the clip and translation must be undone before it is
  // drawn.
  painter->restore();
  if (!track_.isEmpty()) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const quint32 ink = mermaidTextColor(context.textColor);
    painter->setBrush(QColor::fromRgba(mermaidWithAlpha(ink, 0.08)));
    painter->drawRoundedRect(track_, scrollBarHeight / 2, scrollBarHeight / 2);
    painter->setBrush(QColor::fromRgba(mermaidWithAlpha(ink, 0.38)));
    painter->drawRoundedRect(scrollThumb(scroll), scrollBarHeight / 2, scrollBarHeight / 2);
    painter->restore();
  }
}

// Expects a painter already moved to chart box coordinates. Grid, bars, lines and labels are drawn
// in that order, each over the ones before.
void ChatMermaidXyChartView::paintChart(QPainter* painter, const DiagramPaintContext& context,
                                        const QList<double>& values) const {
  const bool dark = isDarkDiagramBackground(context.backgroundColor);
  const quint32 axis = context.textColor ? mermaidWithAlpha(*context.textColor, 0.72) : 0xFF666666;
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor grid = QColor::fromRgba(dark ? mermaidWithAlpha(0xFFFFFFFF, 0.08)
                                            : mermaidWithAlpha(0xFF000000, 0.06));
  painter->setPen(QPen(grid, 1));
  for (double v : gridLines()) {
    const double at = std::round(valueToAxis(v)) + 0.5;
    if (diagram_->horizontal)
      painter->drawLine(QPointF(at, plot_.top()), QPointF(at, plot_.bottom()));
    else
      painter->drawLine(QPointF(plot_.left(), at), QPointF(plot_.right(), at));
  }
  painter->setPen(Qt::NoPen);
  for (int i = 0; i < int(values_.size()); ++i) {
    // A list shorter than the bars falls back to the real values for the rest.
    const double v = i < values.size() ? values[i] : values_[i];
    const QRectF r = barRect(i, v);
    if (!(r.width() > 0) || !(r.height() > 0)) continue;
    // The end away from the base is rounded; the base end stays square.
    const double rad = std::min({barRadius, r.width() / 2, r.height() / 2});
    QPainterPath bar;
    bar.addRoundedRect(r, rad, rad);
    QRectF square = r;
    const bool below = v < base_;
    if (diagram_->horizontal) {
      if (below)
        square.setLeft(r.center().x());
      else
        square.setRight(r.center().x());
    } else {
      if (below)
        square.setBottom(r.center().y());
      else
        square.setTop(r.center().y());
    }
    QPainterPath squared;
    squared.addRect(square);
    painter->fillPath(bar.united(squared), QColor::fromRgba(barColor(i)));
  }
  for (int s = 0; s < int(diagram_->lineSeries.size()); ++s) {
    const QColor color = QColor::fromRgba(lineColor(s));
    const QList<std::optional<QPointF>> points = linePoints(s);
    QPainterPath line;
    bool open = false;
    // A gap lifts the pen and the next point starts a new stretch, so a point between two gaps
    // shows only as a dot.
    for (const std::optional<QPointF>& point : points) {
      if (!point) {
        open = false;
        continue;
      }
      if (open)
        line.lineTo(*point);
      else
        line.moveTo(*point);
      open = true;
    }
    painter->strokePath(line, QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    for (const std::optional<QPointF>& point : points)
      if (point) painter->drawEllipse(*point, pointRadius, pointRadius);
  }
  painter->setBrush(Qt::NoBrush);
  for (const AxisLabel& l : categoryLabels_)
    l.text.paint(painter, l.topLeft, axis);
  for (const AxisLabel& l : valueLabels_)
    l.text.paint(painter, l.topLeft, axis);
}

} // namespace yorb::diagrams
