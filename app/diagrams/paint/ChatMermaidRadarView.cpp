/*
 * Lays out and paints a radar chart. The view's constructor stacks title, chart box and legend
 * from top to bottom and fixes their boxes once, while the chart painter works out rings, spokes,
 * axis names and curve outlines anew on each paint from the size it is given. Text and grid
 * colours come from the paint context, so a change of colours needs no new layout, but a new width
 * does: atWidth() builds another view over the same shared chart. Legend and outlines both take
 * their colour from curveColor(), which keeps them matched.
 */
#include "diagrams/paint/ChatMermaidRadarView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yorb::diagrams {

namespace {

constexpr std::array<quint32, 8> kCurvePalette = {
    0xFF2563EB, 0xFFDC2626, 0xFF16A34A, 0xFFD97706, 0xFF7C3AED, 0xFF0891B2, 0xFFDB2777, 0xFF4D7C0F,
};
constexpr double kTitleGap = 8.0;
constexpr double kLegendGap = 10.0;
constexpr double kEntryGap = 14.0;
constexpr double kLineGap = 6.0;
constexpr double kSwatch = 10.0;
constexpr double kSwatchGap = 6.0;
// A radius, so a vertex dot is 5 across.
constexpr double kVertex = 2.5;

} // namespace

quint32 ChatMermaidRadarPainter::curveColor(int order) {
  // The second remainder keeps the index in range for negative orders too: with 8 colours, -1
  // gives -1, then 7, while 9 wraps to 1.
  const int n = int(kCurvePalette.size());
  return kCurvePalette[std::size_t(((order % n) + n) % n)];
}

double ChatMermaidRadarPainter::angleAt(int i, int n) {
  // The leading product is a double, so i / n is not cut to an integer. With four axes, axis 1
  // comes out at 0 radians, to the right of the centre. n must not be 0.
  return 2 * std::numbers::pi * i / n - std::numbers::pi / 2;
}

QPointF ChatMermaidRadarPainter::pointAt(QPointF centre, int i, int n, double r) {
  const double a = angleAt(i, n);
  return centre + QPointF(std::cos(a) * r, std::sin(a) * r);
}

QList<double> ChatMermaidRadarPainter::ringRadii(double radius) const {
  QList<double> out;
  // At least one ring is kept, which also avoids dividing by zero. The last ring falls on the full
  // radius: 4 ticks at radius 96 give 24, 48, 72 and 96.
  const int ticks = std::max(1, diagram_->ticks);
  for (int k = 1; k <= ticks; ++k)
    out.push_back(k * radius / ticks);
  return out;
}

QList<ChatMermaidRadarPainter::AxisLabel> ChatMermaidRadarPainter::axisLabels(QSizeF size) const {
  QList<AxisLabel> out;
  const int n = int(diagram_->axes.size());
  const QPointF c(size.width() / 2, size.height() / 2);
  const double radius = radiusFor(size.width());
  for (int i = 0; i < n; ++i) {
    DiagramTextOptions options;
    options.maxWidth = labelMaxWidth;
    options.maxLines = 1;
    options.ellipsis = QStringLiteral("…");
    options.align = DiagramTextAlign::left;
    AxisLabel label{{}, DiagramText::layout(diagram_->axes[i].label, labelStyle_, options)};
    const QPointF a = pointAt(c, i, n, radius + labelGap);
    const double angle = angleAt(i, n);
    const double tw = label.text.width(), th = label.text.height();
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    // The anchor lies labelGap beyond the spoke end, and the name grows away from the chart on
    // each axis. Within 0.3 of zero it is centred instead, so the top name (cosine about 0, sine
    // -1) sits centred above its spoke and a name at the far right starts at the anchor, centred
    // vertically.
    const double x = cosA < -0.3 ? a.x() - tw : cosA > 0.3 ? a.x() : a.x() - tw / 2;
    const double y = sinA < -0.3 ? a.y() - th : sinA > 0.3 ? a.y() : a.y() - th / 2;
    label.topLeft = QPointF(x, y);
    out.push_back(std::move(label));
  }
  return out;
}

QPolygonF ChatMermaidRadarPainter::curveOutline(const ChatMermaidRadarCurve& curve, QPointF centre,
                                                double radius) const {
  const int n = int(diagram_->axes.size());
  double range = diagram_->max - diagram_->min;
  // Written as a negated comparison so that a NaN range also becomes 1. A negative range is kept,
  // and its sign cancels out in the division below.
  if (!(std::abs(range) >= 1e-9)) range = 1;
  QPolygonF outline;
  for (int i = 0; i < n; ++i) {
    // A curve with fewer values than axes falls back to min, which puts the remaining vertices at
    // the centre, so the outline has one vertex per axis.
    const double v = i < curve.values.size() ? curve.values[i] : diagram_->min;
    double t = (v - diagram_->min) / range;
    // std::clamp would pass NaN through, so it is caught first. With min 0, max 5 and value 3, t
    // is 0.6, which at radius 96 is a vertex 57.6 from the centre.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    outline << pointAt(centre, i, n, t * radius);
  }
  return outline;
}

void ChatMermaidRadarPainter::paint(QPainter* painter, QSizeF size) const {
  if (!painter || !diagram_) return;
  const int n = int(diagram_->axes.size());
  // Fewer than three axes enclose no area. The view still reserves the chart box in that case.
  if (n < 3) return;
  const QPointF c(size.width() / 2, size.height() / 2);
  const double radius = radiusFor(size.width());
  // The radius depends on the width alone, so a box 68 wide or less draws nothing, whatever its
  // height.
  if (!(radius > 0)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QPen grid(QColor::fromRgba(gridColor_), 1.0);
  painter->setPen(grid);
  painter->setBrush(Qt::NoBrush);
  for (double r : ringRadii(radius)) {
    if (diagram_->graticule == ChatMermaidRadarGraticule::circle) {
      painter->drawEllipse(c, r, r);
    } else {
      QPolygonF ring;
      for (int i = 0; i < n; ++i)
        ring << pointAt(c, i, n, r);
      painter->drawPolygon(ring);
    }
  }
  const QList<AxisLabel> labels = axisLabels(size);
  for (int i = 0; i < n; ++i) {
    // Set again for each spoke, so that a spoke does not depend on the pen left by painting the
    // previous name.
    painter->setPen(grid);
    painter->drawLine(c, pointAt(c, i, n, radius));
    labels[i].text.paint(painter, labels[i].topLeft, labelStyle_.color.value_or(mermaidInkColor));
  }
  for (const ChatMermaidRadarCurve& curve : diagram_->curves) {
    const quint32 k = curveColor(curve.order);
    const QPolygonF outline = curveOutline(curve, c, radius);
    QPainterPath path;
    path.addPolygon(outline);
    // addPolygon leaves the path open. Filling would close it anyway, but the stroke would lack
    // the edge from the last axis back to the first.
    path.closeSubpath();
    painter->fillPath(path, QColor::fromRgba(mermaidWithAlpha(k, 0.18)));
    painter->strokePath(path, QPen(QColor::fromRgba(k), 2.0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(k));
    for (const QPointF& v : outline)
      painter->drawEllipse(v, kVertex, kVertex);
    painter->setBrush(Qt::NoBrush);
  }
  painter->restore();
}

bool ChatMermaidRadarPainter::shouldRepaint(const ChatMermaidRadarPainter& old) const {
  // The chart is compared by pointer, so an equal chart in another object still counts as a
  // change.
  return diagram_ != old.diagram_ || !(labelStyle_ == old.labelStyle_) ||
         gridColor_ != old.gridColor_;
}

DiagramTextStyle ChatMermaidRadarView::labelStyle(const DiagramTextStyle& textStyle,
                                                  std::optional<quint32> textColor) {
  DiagramTextStyle s = textStyle.withWeight(600).withFontSize(mermaidBaseFontSize(textStyle) - 3);
  // Without a text colour the style carries none, and the chart painter then falls back to
  // mermaidInkColor.
  s.color = textColor ? std::optional<quint32>(mermaidWithAlpha(*textColor, 0.8)) : std::nullopt;
  return s;
}

ChatMermaidRadarView::ChatMermaidRadarView(std::shared_ptr<const ChatMermaidRadarChart> diagram,
                                           DiagramTextStyle textStyle, std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double base = mermaidBaseFontSize(textStyle_);
  // The chart side and both insets make 284 the natural width. The diagram must not be null, as it
  // is read from here on.
  const double panelWidth = mermaidOfferedWidth(width, chartSide + 2 * inset);
  const double inner = std::max(0.0, panelWidth - 2 * inset);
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
  // Squeezed by a narrow block, the chart keeps its height.
  const double side = std::min(chartSide, inner);
  chart_ = QRectF(inset + (inner - side) / 2, y, side, chartSide);
  y += chartSide;

  double column = inner;
  if (diagram_->showLegend && !diagram_->curves.isEmpty()) {
    y += kLegendGap;
    const DiagramTextStyle entryStyle = textStyle_.withFontSize(base - 1);
    QList<QSizeF> sizes;
    double widest = 0;
    // Entries are measured first with their boxes at the origin. They are moved into place once
    // the column width is known, with sizes, legend_ and wrap.positions sharing one index.
    for (const ChatMermaidRadarCurve& curve : diagram_->curves) {
      LegendEntry entry;
      entry.color = ChatMermaidRadarPainter::curveColor(curve.order);
      entry.text = DiagramText::layout(curve.label, entryStyle);
      const QSizeF s(kSwatch + kSwatchGap + entry.text.width(),
                     std::max(kSwatch, entry.text.height()));
      widest = std::max(widest, s.width());
      entry.box = QRectF(QPointF(), s);
      sizes.push_back(s);
      legend_.push_back(std::move(entry));
    }
    // An entry is never cut: one wider than the panel widens the scene, which then scrolls.
    column = std::max(inner, widest);
    const ChatMermaidFlowWrap wrap = ChatMermaidFlowWrap::place(sizes, column, kEntryGap, kLineGap);
    for (qsizetype i = 0; i < legend_.size(); ++i)
      legend_[i].box.moveTopLeft(QPointF(inset, y) + wrap.positions[i]);
    y += wrap.height;
  }
  y += inset;
  // Grows past the offered width only for a wide legend entry: one of 300 gives a panel of 324.
  // With neither title nor legend the height is 12 + 260 + 12 = 284.
  panel_ = QRectF(0, 0, std::max(panelWidth, column + 2 * inset), y);
  size_ = panel_.size();
}

DiagramScenePtr ChatMermaidRadarView::atWidth(double width) const {
  return std::make_shared<ChatMermaidRadarView>(diagram_, textStyle_, width);
}

ChatMermaidRadarPainter ChatMermaidRadarView::painter(const DiagramPaintContext& context) const {
  return ChatMermaidRadarPainter(diagram_, labelStyle(textStyle_, context.textColor),
                                 mermaidWithAlpha(mermaidTextColor(context.textColor), 0.45));
}

void ChatMermaidRadarView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  paintMermaidChartPanel(painter, panel_, context);
  const quint32 text = mermaidStyleTextColor(context);
  if (title_) title_->paint(painter, titleBox_.topLeft(), text, titleBox_.width());
  painter->save();
  // The chart painter centres itself in a box starting at the origin, so the origin is moved to
  // the chart's corner. The restore below must come before the legend, whose boxes are in scene
  // coordinates.
  painter->translate(chart_.topLeft());
  // The parameter hides the member function of the same name, hence this->.
  this->painter(context).paint(painter, chart_.size());
  painter->restore();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const LegendEntry& e : legend_) {
    QPainterPath swatch;
    swatch.addRoundedRect(QRectF(e.box.left(), e.box.center().y() - kSwatch / 2, kSwatch, kSwatch),
                          2, 2);
    painter->fillPath(swatch, QColor::fromRgba(e.color));
    e.text.paint(
        painter,
        QPointF(e.box.left() + kSwatch + kSwatchGap, e.box.center().y() - e.text.height() / 2),
        text);
  }
  painter->restore();
}

} // namespace yorb::diagrams
