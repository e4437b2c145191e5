/*
 * Places the parts of a quadrant chart in scene coordinates on construction and draws them from
 * those stored boxes later. The y axis label takes a column left of the square plot, while the
 * title and the x axis labels take height only when they have text. Painting goes from back to
 * front: panel, title and y label, then the tinted quadrants, their names and the points under a
 * clip to the plot, and finally the x axis labels outside that clip.
 */
#include "diagrams/paint/ChatMermaidQuadrantView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>

#include <algorithm>

namespace yorb::diagrams {

namespace {

constexpr double kTitleGap = 12.0;
constexpr double kXAxisGap = 6.0;
constexpr double kQuadrantSide = ChatMermaidQuadrantView::plotSide / 2;
constexpr double kNameTop = 8.0;
constexpr double kDot = 9.0;
constexpr double kLabelLeft = kDot / 2 + 2;
constexpr double kLabelRise = 8.0;

} // namespace

void ChatMermaidQuadrantPainter::paint(QPainter* painter, QSizeF size) const {
  if (!painter) return;
  const double w = size.width(), h = size.height();
  painter->save();
  // The fills come first so that the axis lines and the frame cover the seams between them.
  painter->fillRect(QRectF(0, 0, w / 2, h / 2), QColor::fromRgba(0xFFE3F2FD));
  painter->fillRect(QRectF(w / 2, 0, w / 2, h / 2), QColor::fromRgba(0xFFE0F2F1));
  painter->fillRect(QRectF(0, h / 2, w / 2, h / 2), QColor::fromRgba(0xFFFFF3E0));
  painter->fillRect(QRectF(w / 2, h / 2, w / 2, h / 2), QColor::fromRgba(0xFFF3E5F5));
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(QColor::fromRgba(axisColor_), 1.2));
  painter->setBrush(Qt::NoBrush);
  painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
  painter->drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
  painter->drawRect(QRectF(0, 0, w, h));
  painter->restore();
}

quint32 ChatMermaidQuadrantView::pointColor(int order) {
  // Adding n before the second remainder keeps a negative order in range: -1 picks the last
  // colour.
  const int n = int(pointPalette.size());
  return pointPalette[std::size_t(((order % n) + n) % n)];
}

// Joins both ends with an arrow when both are set, and otherwise returns the one that has text.
// With neither set the result is empty, and the constructor then makes no label.
QString ChatMermaidQuadrantView::yAxisText(const ChatMermaidQuadrantChart& chart) {
  if (!chart.yAxisLow.isEmpty() && !chart.yAxisHigh.isEmpty())
    return chart.yAxisLow + QStringLiteral(" → ") + chart.yAxisHigh;
  return chart.yAxisLow.isEmpty() ? chart.yAxisHigh : chart.yAxisLow;
}

ChatMermaidQuadrantView::ChatMermaidQuadrantView(
    std::shared_ptr<const ChatMermaidQuadrantChart> diagram, DiagramTextStyle textStyle,
    std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const ChatMermaidQuadrantChart& chart = *diagram_;
  const double base = mermaidBaseFontSize(textStyle_);
  const double rowWidth = axisColumn + plotSide;
  const double panelWidth = mermaidOfferedWidth(width, rowWidth + 2 * inset);
  // A panel narrower than its insets yields 0 here, not a negative width.
  const double inner = std::max(0.0, panelWidth - 2 * inset);
  // Centred in the panel, or from its left edge where the panel is narrower than the chart.
  const auto centred = [&](double w) { return inset + std::max(0.0, (inner - w) / 2); };
  double y = inset;

  if (!chart.title.isEmpty()) {
    DiagramTextOptions options;
    options.maxWidth = inner;
    options.align = DiagramTextAlign::center;
    // The box starts out empty because its position depends on the measured size of the layout
    // beside it.
    Text t{{},
           DiagramText::layout(chart.title, textStyle_.withFontSize(base + 1).withWeight(700),
                               options)};
    t.box = QRectF(inset + (inner - t.layout.width()) / 2, y, t.layout.width(), t.layout.height());
    y += t.layout.height() + kTitleGap;
    title_ = std::move(t);
  }

  // Column and plot are centred together as one row, so the plot alone sits right of the panel's
  // middle.
  const double rowLeft = centred(rowWidth);
  yColumn_ = QRectF(rowLeft, y, axisColumn, plotSide);
  plot_ = QRectF(rowLeft + axisColumn, y, plotSide, plotSide);
  const DiagramTextStyle axisStyle = textStyle_.withFontSize(base - 2).withWeight(600);
  if (const QString yText = yAxisText(chart); !yText.isEmpty()) {
    // The limit is the plot's height, since the text's width runs vertically once it is turned.
    Text t{{}, mermaidOneLine(yText, axisStyle, plotSide)};
    // Drawn turned a quarter anticlockwise about the column's centre; the box is unturned.
    t.box =
        QRectF(yColumn_.center().x() - t.layout.width() / 2,
               yColumn_.center().y() - t.layout.height() / 2, t.layout.width(), t.layout.height());
    yLabel_ = std::move(t);
  }

  const DiagramTextStyle nameStyle = textStyle_.withFontSize(base - 1).withWeight(600);
  // Pairs each name with the corner of its quadrant: 2 and 1 along the top, 3 and 4 along the
  // bottom. The pointers refer to strings in the chart, which diagram_ keeps alive.
  const std::array<std::pair<const QString*, QPointF>, 4> names = {{
      {&chart.quadrant2, {0, 0}},
      {&chart.quadrant1, {kQuadrantSide, 0}},
      {&chart.quadrant3, {0, kQuadrantSide}},
      {&chart.quadrant4, {kQuadrantSide, kQuadrantSide}},
  }};
  for (const auto& [name, corner] : names) {
    if (name->isEmpty()) continue;
    DiagramTextOptions options;
    options.maxWidth = kQuadrantSide;
    options.maxLines = 2;
    options.ellipsis = QStringLiteral("…");
    options.align = DiagramTextAlign::center;
    Text t{{}, DiagramText::layout(*name, nameStyle, options)};
    // The box takes the full quadrant width, not the text's, because paint() passes that width on
    // for the centred lines.
    t.box = QRectF(plot_.left() + corner.x(), plot_.top() + corner.y() + kNameTop, kQuadrantSide,
                   t.layout.height());
    quadrants_.push_back(std::move(t));
  }

  for (const ChatMermaidQuadrantPoint& p : chart.points) {
    const double px = plot_.left() + p.x * plotSide;
    // Chart values grow upwards and scene coordinates downwards, so y is flipped: a point at
    // (0.25, 0.75) lands a quarter of the side from the left and a quarter from the top. Values
    // outside 0..1 get a position outside the plot, where the clip in paint() hides them.
    const double py = plot_.top() + (1 - p.y) * plotSide;
    Point point;
    point.color = pointColor(p.order);
    point.dot = QRectF(px - kDot / 2, py - kDot / 2, kDot, kDot);
    const DiagramTextStyle labelStyle = textStyle_.withFontSize(base - 3).withWeight(600);
    point.label.layout = mermaidOneLine(p.label, labelStyle, kQuadrantSide);
    // The label starts 4.5 + 2 = 6.5 right of the point's centre, which clears the dot's radius by
    // 2, and its top lies 8 above that centre.
    point.label.box =
        QRectF(px + kLabelLeft, py - kLabelRise, kQuadrantSide, point.label.layout.height());
    points_.push_back(std::move(point));
  }
  y += plotSide;

  if (!chart.xAxisLow.isEmpty() || !chart.xAxisHigh.isEmpty()) {
    y += kXAxisGap;
    double rowHeight = 0;
    if (!chart.xAxisLow.isEmpty()) {
      // Each end label may use at most half the plot's width, so the left and right ones fit in
      // the same row.
      Text t{{}, mermaidOneLine(chart.xAxisLow, axisStyle, plotSide / 2)};
      t.box = QRectF(plot_.left(), y, t.layout.width(), t.layout.height());
      rowHeight = std::max(rowHeight, t.layout.height());
      xLeft_ = std::move(t);
    }
    if (!chart.xAxisHigh.isEmpty()) {
      Text t{{}, mermaidOneLine(chart.xAxisHigh, axisStyle, plotSide / 2, DiagramTextAlign::right)};
      t.box = QRectF(plot_.right() - t.layout.width(), y, t.layout.width(), t.layout.height());
      rowHeight = std::max(rowHeight, t.layout.height());
      xRight_ = std::move(t);
    }
    // The taller of the two labels sets the row's height.
    y += rowHeight;
  }
  y += inset;
  panel_ = QRectF(0, 0, panelWidth, y);
  // The scene can be wider than its panel. When the offered width is too small, rowLeft equals the
  // inset, and the scene becomes rowWidth plus both insets so that the plot stays within its
  // bounds.
  size_ = QSizeF(std::max(panelWidth, rowLeft + rowWidth + inset), y);
}

DiagramScenePtr ChatMermaidQuadrantView::atWidth(double width) const {
  return std::make_shared<ChatMermaidQuadrantView>(diagram_, textStyle_, width);
}

void ChatMermaidQuadrantView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  paintMermaidChartPanel(painter, panel_, context);
  const quint32 line = mermaidTextColor(context.textColor);
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 axisText = mermaidStyleTextColor(context, 0.7);
  if (title_) title_->layout.paint(painter, title_->box.topLeft(), text, title_->box.width());

  if (yLabel_) {
    painter->save();
    // The order matters: moving to the column's centre first makes the rotation turn about that
    // point, and the negative half sizes then centre the text on it.
    painter->translate(yColumn_.center());
    painter->rotate(-90);
    yLabel_->layout.paint(painter, QPointF(-yLabel_->box.width() / 2, -yLabel_->box.height() / 2),
                          axisText);
    painter->restore();
  }

  painter->save();
  painter->setClipRect(plot_, Qt::IntersectClip);
  painter->translate(plot_.topLeft());
  ChatMermaidQuadrantPainter(mermaidWithAlpha(line, 0.35)).paint(painter, plot_.size());
  // Names and points are stored in scene coordinates, so the shift is undone here, while the clip
  // to the plot stays in force.
  painter->translate(-plot_.topLeft());
  for (const Text& name : quadrants_)
    name.layout.paint(painter, name.box.topLeft(), quadrantNameColor, name.box.width());
  painter->setRenderHint(QPainter::Antialiasing);
  // Points follow the names and so lie over them. Each label is drawn straight after its dot, so a
  // later dot can cover an earlier label.
  for (const Point& p : points_) {
    painter->setPen(QPen(QColor::fromRgba(0xFFFFFFFF), 1.2));
    painter->setBrush(QColor::fromRgba(p.color));
    painter->drawEllipse(p.dot);
    p.label.layout.paint(painter, p.label.box.topLeft(), p.color);
  }
  painter->restore();

  // Drawn after the restore, because these labels lie below the plot and its clip would hide them.
  if (xLeft_) xLeft_->layout.paint(painter, xLeft_->box.topLeft(), axisText);
  if (xRight_) xRight_->layout.paint(painter, xRight_->box.topLeft(), axisText);
}

} // namespace yorb::diagrams
