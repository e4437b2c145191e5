/*
 * Turns the slices of a pie chart into wedges and a wrapped legend, both based on each slice's
 * share of one total. The constructor settles the total first, then stacks title, pie and legend
 * downwards and sizes the panel last, once the widest legend entry is known. Painting only draws
 * these stored boxes, with the wedges left to a small painter that works from its own origin. A
 * total that is not above zero leaves the scene empty, and nothing is drawn.
 */
#include "diagrams/paint/ChatMermaidPieView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/paint/MermaidNumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yorb::diagrams {

namespace {

constexpr double kTitleGap = 12.0;
constexpr double kLegendGap = 14.0;
constexpr double kEntryGap = 16.0;
constexpr double kLineGap = 8.0;
constexpr double kDot = 10.0;
constexpr double kDotGap = 6.0;

} // namespace

void ChatMermaidPiePainter::paint(QPainter* painter, QSizeF size) const {
  // The negated test also stops a NaN total, which would otherwise reach the angles.
  if (!painter || !slices_ || !(total_ > 0)) return;
  const double d = std::min(size.width(), size.height());
  if (!(d > 0)) return;
  const QPointF c(size.width() / 2, size.height() / 2);
  // The largest centred square keeps the pie round when the given area is not square.
  const QRectF square(c.x() - d / 2, c.y() - d / 2, d, d);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QPen outline(QColor::fromRgba(0x80FFFFFF), 1.5);
  // Qt's angles are degrees counter-clockwise from 3 o'clock; 12 o'clock is 90 and a clockwise
  // sweep is negative.
  double a = 90.0;
  for (const ChatMermaidPieSlice& slice : *slices_) {
    // A value of 30 in a total of 120 sweeps 90 degrees, so the first such slice runs from angle
    // 90 to 0, that is from 12 to 3 o'clock.
    const double sweep = slice.value / total_ * 360.0;
    QPainterPath wedge;
    wedge.moveTo(c);
    wedge.arcTo(square, a, -sweep);
    wedge.closeSubpath();
    painter->fillPath(wedge, QColor::fromRgba(mermaidChartColor(slice.order)));
    painter->strokePath(wedge, outline);
    a -= sweep;
  }
  painter->restore();
}

bool ChatMermaidPiePainter::shouldRepaint(const ChatMermaidPiePainter& old) const {
  // A NaN total equals nothing, so it always repaints.
  return slices_ != old.slices_ || !(total_ == old.total_);
}

double ChatMermaidPieView::totalValue(const ChatMermaidPieChart& chart) {
  double total = 0.0;
  for (const ChatMermaidPieSlice& s : chart.slices)
    total += s.value;
  return total;
}

// Expects a total above zero, which the constructor checks before it builds the legend. A value of
// 1 in a total of 3 reads "33.3%".
QString ChatMermaidPieView::legendText(const ChatMermaidPieSlice& slice, double total) {
  return slice.label + QStringLiteral(" (") + mermaidOneDecimal(slice.value / total * 100) +
         QStringLiteral("%)");
}

ChatMermaidPieView::ChatMermaidPieView(std::shared_ptr<const ChatMermaidPieChart> diagram,
                                       DiagramTextStyle textStyle, std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  total_ = totalValue(*diagram_);
  if (!(total_ > 0)) return; // an empty 0 by 0 view
  if (std::isinf(total_)) {
    // Finite values whose sum overflows: the shares are those of the values over the largest,
    // not all 0 of an infinite total.
    double largest = 0;
    for (const ChatMermaidPieSlice& slice : diagram_->slices)
      largest = std::max(largest, slice.value);
    // The shared model is const, so the scaling works on a copy. Two slices of 1e308 overflow when
    // summed; scaled they are 1 and 1, with a total of 2. The copy replaces diagram_, so the
    // legend, the wedges and atWidth() all use the same scaled values.
    auto scaled = std::make_shared<ChatMermaidPieChart>(*diagram_);
    for (ChatMermaidPieSlice& slice : scaled->slices)
      slice.value /= largest;
    diagram_ = std::move(scaled);
    total_ = totalValue(*diagram_);
  }
  const double base = mermaidBaseFontSize(textStyle_);
  const double panelWidth = mermaidOfferedWidth(width, pieSide + 2 * inset);
  const double inner = std::max(0.0, panelWidth - 2 * inset);
  double y = inset;
  double widest = 0; // of what cannot shrink to the panel
  if (!diagram_->title.isEmpty()) {
    DiagramTextOptions options;
    options.maxWidth = inner;
    options.align = DiagramTextAlign::center;
    title_ = DiagramText::layout(diagram_->title, textStyle_.withFontSize(base + 1).withWeight(700),
                                 options);
    titleBox_ = QRectF(inset + (inner - title_->width()) / 2, y, title_->width(), title_->height());
    y += title_->height() + kTitleGap;
  }
  // On a narrow panel only the box's width shrinks, while its height stays at pieSide. With 120
  // available the box is 120 by 200, and the painter centres a pie of diameter 120 in it.
  const double side = std::min(pieSide, inner);
  pie_ = QRectF(inset + (inner - side) / 2, y, side, pieSide);
  y += pieSide + kLegendGap;

  const DiagramTextStyle entryStyle = textStyle_.withFontSize(base - 1);
  QList<QSizeF> sizes;
  for (const ChatMermaidPieSlice& slice : diagram_->slices) {
    LegendEntry entry;
    entry.color = mermaidChartColor(slice.order);
    // Laid out without a maximum width, so the text keeps its full length and can set the widest
    // entry.
    entry.text = DiagramText::layout(legendText(slice, total_), entryStyle);
    const QSizeF s(kDot + kDotGap + entry.text.width(), std::max(kDot, entry.text.height()));
    widest = std::max(widest, s.width());
    entry.box = QRectF(QPointF(), s);
    sizes.push_back(s);
    legend_.push_back(std::move(entry));
  }
  // An entry is never cut: one wider than the panel widens the scene, which then scrolls.
  const double column = std::max(inner, widest);
  // Placing needs every entry's size and the final column width, so it follows the measuring loop.
  // The positions are matched to the legend by index, which requires sizes and legend_ to be
  // filled in the same order.
  const ChatMermaidFlowWrap wrap = ChatMermaidFlowWrap::place(sizes, column, kEntryGap, kLineGap);
  for (qsizetype i = 0; i < legend_.size(); ++i)
    legend_[i].box.moveTopLeft(QPointF(inset, y) + wrap.positions[i]);
  y += wrap.height + inset;
  // With an offered panel of 200 the inner width is 168; an entry 250 wide raises the column to
  // 250 and the panel to 282.
  panel_ = QRectF(0, 0, std::max(panelWidth, column + 2 * inset), y);
  size_ = panel_.size();
}

DiagramScenePtr ChatMermaidPieView::atWidth(double width) const {
  return std::make_shared<ChatMermaidPieView>(diagram_, textStyle_, width);
}

void ChatMermaidPieView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter || empty()) return;
  paintMermaidChartPanel(painter, panel_, context);
  const quint32 text = mermaidStyleTextColor(context);
  if (title_) title_->paint(painter, titleBox_.topLeft(), text, titleBox_.width());
  painter->save();
  painter->translate(pie_.topLeft());
  // The painter borrows the address of the slice list, which diagram_ keeps alive during the call.
  ChatMermaidPiePainter(&diagram_->slices, total_).paint(painter, pie_.size());
  painter->restore();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  for (const LegendEntry& e : legend_) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(e.color));
    // Dot and text are both centred on the entry's middle, so they line up whichever of them is
    // taller.
    painter->drawEllipse(QRectF(e.box.left(), e.box.center().y() - kDot / 2, kDot, kDot));
    e.text.paint(painter,
                 QPointF(e.box.left() + kDot + kDotGap, e.box.center().y() - e.text.height() / 2),
                 text);
  }
  painter->restore();
}

} // namespace yorb::diagrams
