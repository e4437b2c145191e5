/*
 * Draws a class diagram in two layers: relation lines first, then class boxes with an opaque
 * backing that hides the lines running under them. Measuring happens once, in the view's
 * constructor, which computes the layout and then builds the boxes from its positions and widths.
 * Each paint creates a relation painter that points at the view's layout, so such a painter must
 * not outlive the view. Lines end at the estimated outlines, while boxes take the height of their
 * laid-out texts.
 */
#include "diagrams/paint/ChatMermaidClassView.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace yorb::diagrams {

namespace {

QPen linePen(quint32 color) {
  QPen pen(QColor::fromRgba(color), ChatMermaidClassPainter::lineWidth);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

} // namespace

// Treats each side as a factor k along d and keeps the smallest positive k whose hit lies within
// that side. With half sizes 50 and 20 and t at (100, 20) from c, the right side gives k = 0.5 at
// y 10, which is within 20; the bottom gives k = 1 at x 100, which is beyond 50. The result is c +
// (50, 10).
QPointF ChatMermaidClassPainter::borderPoint(QPointF c, double w, double h, QPointF t) {
  const QPointF d = t - c;
  if (d.x() == 0 && d.y() == 0) return c;
  double best = std::numeric_limits<double>::infinity();
  const auto consider = [&](double k, double across, double limit) {
    if (k > 0 && std::abs(k * across) <= limit) best = std::min(best, k);
  };
  // A ray with no horizontal part runs parallel to the left and right sides; skipping them also
  // avoids a division by zero. The same holds below for the top and bottom.
  if (d.x() != 0) {
    consider(-w / d.x(), d.y(), h);
    consider(w / d.x(), d.y(), h);
  }
  if (d.y() != 0) {
    consider(-h / d.y(), d.x(), w);
    consider(h / d.y(), d.x(), w);
  }
  // No side qualifies when both half sizes are 0, and the centre is returned instead.
  return std::isfinite(best) ? c + best * d : c;
}

bool ChatMermaidClassPainter::dashed(ChatMermaidClassRelationType type) {
  return type == ChatMermaidClassRelationType::dependency ||
         type == ChatMermaidClassRelationType::realization;
}

bool ChatMermaidClassPainter::hollow(ChatMermaidClassRelationType type) {
  using T = ChatMermaidClassRelationType;
  return type == T::aggregation || type == T::inheritance || type == T::realization;
}

QPainterPath ChatMermaidClassPainter::markerPath(QPointF s, QPointF e,
                                                 ChatMermaidClassRelationType type) {
  QPainterPath path;
  const double length = QLineF(s, e).length();
  // Written as a negation so that a NaN length is turned away along with zero, before the division
  // below.
  if (!(length > 0)) return path;
  // u runs along the line and n across it, so the marker turns with the segment. The diamond is
  // widest 6 behind e and ends 12 behind it; the triangle has its base 12 behind e, 6 to either
  // side.
  const QPointF u = (e - s) / length;
  const QPointF n(-u.y(), u.x());
  using T = ChatMermaidClassRelationType;
  if (type == T::composition || type == T::aggregation) {
    path.moveTo(e);
    path.lineTo(e - 6 * u + 6 * n);
    path.lineTo(e - 12 * u);
    path.lineTo(e - 6 * u - 6 * n);
  } else {
    path.moveTo(e);
    path.lineTo(e - 12 * u + 6 * n);
    path.lineTo(e - 12 * u - 6 * n);
  }
  path.closeSubpath();
  return path;
}

QList<ChatMermaidClassPainter::Segment> ChatMermaidClassPainter::segments() const {
  QList<Segment> out;
  if (!diagram_ || !layout_) return out;
  for (const ChatMermaidClassRelation& r : diagram_->relations) {
    const auto from = layout_->positions.constFind(r.from);
    const auto to = layout_->positions.constFind(r.to);
    // A relation naming a class without a box is skipped, so the result can be shorter than the
    // relation list and its indices need not match.
    if (from == layout_->positions.cend() || to == layout_->positions.cend()) continue;
    const QSizeF fromSize = layout_->sizes.value(r.from);
    const QSizeF toSize = layout_->sizes.value(r.to);
    const QPointF cF = *from + QPointF(fromSize.width() / 2, fromSize.height() / 2);
    const QPointF cT = *to + QPointF(toSize.width() / 2, toSize.height() / 2);
    out.push_back({borderPoint(cF, fromSize.width() / 2, fromSize.height() / 2, cT),
                   borderPoint(cT, toSize.width() / 2, toSize.height() / 2, cF), r.type});
  }
  return out;
}

void ChatMermaidClassPainter::paint(QPainter* painter) const {
  if (!painter) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QPen pen = linePen(lineColor_);
  const QColor line = QColor::fromRgba(lineColor_);
  for (const Segment& s : segments()) {
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (dashed(s.type))
      painter->drawPath(dashPath(QPolygonF({s.start, s.end}), dashOn, dashPeriod));
    else
      painter->drawLine(s.start, s.end);
    const QPainterPath marker = markerPath(s.start, s.end, s.type);
    if (marker.isEmpty()) continue;
    // The line runs right up to the marker's tip. A hollow marker is therefore filled first, to
    // cover the stretch inside it, and then outlined with the line's pen.
    if (hollow(s.type)) {
      painter->fillPath(marker, QColor::fromRgba(hollowFill));
      painter->drawPath(marker);
    } else {
      painter->fillPath(marker, line);
    }
  }
  painter->restore();
}

// Adds up the height from the laid-out texts. A title 20 high with two members 18 high gives a
// title section of 37 (16 + 20 + 1) and a box height of 89 (37 + 12 + 2 * 20).
ChatMermaidClassBox ChatMermaidClassBox::build(const ChatMermaidClass& c, QPointF position,
                                               double width, const DiagramTextStyle& titleStyle,
                                               const DiagramTextStyle& memberStyle,
                                               Qt::LayoutDirection direction) {
  ChatMermaidClassBox out;
  // The border lies within the box and the insets are taken from its edges, so a text as wide as
  // the one that set the box's width fits on its line.
  const double inner = std::max(0.0, width - 2 * horizontalInset);
  DiagramTextOptions options;
  options.maxWidth = inner;
  options.direction = direction;
  options.align = DiagramTextAlign::center;
  out.title = DiagramText::layout(c.label, titleStyle, options);
  out.titleSectionHeight = 2 * titleVerticalInset + out.title.height();
  double height = out.titleSectionHeight;
  if (!c.members.isEmpty()) {
    // The divider is counted in the title section too, so that paint can step over both at once.
    out.titleSectionHeight += dividerWidth;
    height += dividerWidth + 2 * memberVerticalInset;
    options.align = DiagramTextAlign::start;
    for (const QString& m : c.members) {
      out.members.push_back(DiagramText::layout(m, memberStyle, options));
      height += 2 * memberSpacing + out.members.back().height();
    }
  }
  out.box = QRectF(position, QSizeF(width, height));
  return out;
}

// Steps down the box with the same insets and spacing as build, so a change to one must be matched
// in the other or the texts no longer fit the box height.
void ChatMermaidClassBox::paint(QPainter* painter, quint32 backgroundColor, quint32 fillColor,
                                quint32 lineColor, quint32 titleColor, quint32 textColor) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const double half = borderWidth / 2;
  // The stroke is centred on this outline, so insetting it by half the border keeps the border
  // inside the box. The corner radius shrinks by the same amount: 9.4 here plus 0.6 of stroke
  // gives an outer radius of 10.
  const QRectF outline = box.adjusted(half, half, -half, -half);
  QPainterPath shape;
  shape.addRoundedRect(outline, radius - half, radius - half);
  // The dark fill is nearly clear: on the block's own background first, so that no line runs
  // through the texts.
  painter->fillPath(shape, QColor::fromRgba(backgroundColor));
  painter->setPen(QPen(QColor::fromRgba(lineColor), borderWidth));
  painter->setBrush(QColor::fromRgba(fillColor));
  painter->drawPath(shape);
  const double inner = std::max(0.0, box.width() - 2 * horizontalInset);
  const double left = box.left() + horizontalInset;
  double y = box.top();
  title.paint(painter, QPointF(left, y + titleVerticalInset), titleColor, inner);
  y += titleSectionHeight;
  if (!members.isEmpty()) {
    // y is already below the divider, so its centre line is half its width back up.
    const double dividerY = y - dividerWidth / 2;
    painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(lineColor, 0.3)), dividerWidth));
    painter->drawLine(QPointF(box.left() + borderWidth, dividerY),
                      QPointF(box.right() - borderWidth, dividerY));
    y += memberVerticalInset;
    for (const DiagramTextLayout& m : members) {
      m.paint(painter, QPointF(left, y + memberSpacing), textColor, inner);
      y += 2 * memberSpacing + m.height();
    }
  }
  painter->restore();
}

DiagramTextStyle ChatMermaidClassView::titleStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 1).withWeight(700);
}

DiagramTextStyle ChatMermaidClassView::memberStyle(const DiagramTextStyle& textStyle) {
  return textStyle.withFontSize(mermaidBaseFontSize(textStyle) - 2).withLineHeight(1.3);
}

// The diagram must not be null, as it is dereferenced here. The layout has to be computed before
// the loop, which looks up each box's corner and width by class name; boxes_ follows the order of
// the classes.
ChatMermaidClassView::ChatMermaidClassView(std::shared_ptr<const ChatMermaidClassDiagram> diagram,
                                           const DiagramTextStyle& textStyle,
                                           Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)) {
  const DiagramTextStyle title = titleStyle(textStyle);
  const DiagramTextStyle member = memberStyle(textStyle);
  layout_ = ChatMermaidClassLayout::compute(*diagram_, title, member, direction);
  for (const ChatMermaidClass& c : diagram_->classes)
    boxes_.push_back(ChatMermaidClassBox::build(c, layout_.positions.value(c.name),
                                                layout_.sizes.value(c.name).width(), title, member,
                                                direction));
}

std::optional<DiagramZoomSpec> ChatMermaidClassView::zoomSpec() const {
  return DiagramZoomSpec{layout_.viewportHeight, minScale, maxScale};
}

void ChatMermaidClassView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  const quint32 ink = mermaidGraphTextColor(context.textColor);
  relationPainter(ink).paint(painter);
  const quint32 fill = mermaidBoxFillColor(context.backgroundColor);
  const quint32 title = context.textColor.value_or(mermaidInkColor);
  // A null exposed area means that every box is drawn; otherwise boxes outside it are skipped,
  // with one unit of slack around each. The background's alpha is forced to full, since a
  // translucent one would let the relation lines show through.
  for (const ChatMermaidClassBox& b : boxes_)
    if (context.exposed.isNull() || context.exposed.intersects(b.box.adjusted(-1, -1, 1, 1)))
      b.paint(painter, context.backgroundColor | 0xFF000000u, fill, ink, title, ink);
}

} // namespace yorb::diagrams
