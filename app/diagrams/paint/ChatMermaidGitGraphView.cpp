/*
 * Paints a git graph from positions worked out beforehand, measuring text only while it draws. The
 * view owns the diagram and its layout, and for each paint builds a short-lived painter object
 * with the colours of the current context. That painter draws branch names first, then lane
 * segments and merge curves, and last the dots, labels and tags, so that dots cover the line ends.
 * Events are matched by index between diagram and layout, so both must come from the same graph.
 */
#include "diagrams/paint/ChatMermaidGitGraphView.h"

#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace yorb::diagrams {

namespace {

DiagramTextLayout singleLine(const QString& text, const DiagramTextStyle& style) {
  DiagramTextOptions options;
  options.maxLines = 1;
  return DiagramText::layout(text, style, options);
}

// A null exposed rectangle means no limit, so everything counts as visible.
bool meets(const QRectF& exposed, const QRectF& area) {
  return exposed.isNull() || exposed.intersects(area);
}

QPen roundPen(quint32 color, double width) {
  QPen pen(QColor::fromRgba(color), width);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

} // namespace

QRectF ChatMermaidGitGraphPainter::tagChip(qsizetype event, double labelWidth,
                                           QSizeF tagText) const {
  const ChatMermaidGitEventPlace& e = layout_->events[event];
  // The chips stand in one column right of the lanes, but a label reaching into that column
  // pushes its own chip right instead of being written over.
  const double left = std::max(layout_->tagLeft(), e.dot.x() + labelInset + labelWidth + tagGap);
  // The text gets 5 of padding at each side and 3 above and below; paint relies on the 5 when it
  // places the text in the chip.
  return {left, e.dot.y() - tagText.height() / 2 - 3, tagText.width() + 10, tagText.height() + 6};
}

ChatMermaidGitGraphPainter::BranchName ChatMermaidGitGraphPainter::branchName(int branch) const {
  const DiagramTextStyle style =
      textStyle_.withFontSize(mermaidBaseFontSize(textStyle_) - 2).withWeight(700);
  const QString& text = diagram_->branches[branch];
  const double x = ChatMermaidGitGraphLayout::laneX(branch);
  const DiagramTextLayout whole = singleLine(text, style);
  // A name that fits its slot is centred on its lane.
  if (whole.width() <= nameSlot) return {whole, QPointF(x - whole.width() / 2, 8)};
  // Lanes are only 36 apart: a longer name is cut to its lane's slot, so that neighbours' names
  // do not run into each other; the last lane's name may use the room right of the lanes.
  const double left = x - nameSlot / 2;
  const bool last = branch == layout_->branchCount - 1;
  DiagramTextOptions options;
  options.maxLines = 1;
  options.ellipsis = QStringLiteral("…");
  // The last lane's room works out at 170 plus half the slot for any number of lanes, which leaves
  // 8 free at the right edge.
  options.maxWidth = last ? std::max(nameSlot, layout_->contentSize.width() - left - 8) : nameSlot;
  const DiagramTextLayout cut = DiagramText::layout(text, style, options);
  // The last name starts at its slot's left edge because it may be wider than the slot; centring
  // it would push it over the lane before.
  return {cut, QPointF(last ? left : x - cut.width() / 2, 8)};
}

// Measures label and tag with the same styles as paint, so the result matches the chip that is
// drawn. An event without a tag gives a null rectangle.
QRectF ChatMermaidGitGraphPainter::tagChip(qsizetype event) const {
  const auto& tag = diagram_->events[event].tag;
  if (!tag) return {};
  const double base = mermaidBaseFontSize(textStyle_);
  const DiagramTextLayout label =
      singleLine(layout_->events[event].label, textStyle_.withFontSize(base - 3));
  return tagChip(event, label.width(),
                 singleLine(*tag, textStyle_.withFontSize(base - 3).withWeight(700)).size());
}

void ChatMermaidGitGraphPainter::paint(QPainter* painter, const QRectF& exposed) const {
  if (!painter || !diagram_ || !layout_) return;
  const ChatMermaidGitGraphLayout& l = *layout_;
  const double base = mermaidBaseFontSize(textStyle_);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  for (int b = 0; b < l.branchCount; ++b) {
    const BranchName name = branchName(b);
    name.text.paint(painter, name.topLeft, mermaidGitBranchColor(b));
  }

  // Without this, drawPath would also fill the area enclosed by a merge curve.
  painter->setBrush(Qt::NoBrush);
  for (const ChatMermaidGitEventPlace& e : l.events) {
    // Two dots in one lane share their x, so the rectangle between them has no width and would
    // never intersect; the margin of 2 gives it some.
    if (e.previous &&
        meets(exposed, QRectF(*e.previous, e.dot).normalized().adjusted(-2, -2, 2, 2))) {
      painter->setPen(roundPen(mermaidWithAlpha(mermaidGitBranchColor(e.branch), 0.5), laneWidth));
      painter->drawLine(*e.previous, e.dot);
    }
    if (e.mergeSource &&
        meets(exposed, QRectF(*e.mergeSource, e.dot).normalized().adjusted(-2, -2, 2, 2))) {
      const QPointF from = *e.mergeSource;
      QPainterPath curve(from);
      // The control points sit 28 below the source and 28 above the dot, so the curve leaves and
      // arrives vertically. Rows are 56 apart, so these points, and with them the curve, stay
      // inside the rectangle tested above.
      curve.cubicTo(from + QPointF(0, 28), e.dot - QPointF(0, 28), e.dot);
      painter->setPen(
          roundPen(mermaidWithAlpha(mermaidGitBranchColor(e.mergeBranch), 0.4), mergeWidth));
      painter->drawPath(curve);
    }
  }

  const DiagramTextStyle tagStyle = textStyle_.withFontSize(base - 3).withWeight(700);
  const DiagramTextStyle labelStyle = textStyle_.withFontSize(base - 3);
  const quint32 labelColor = mermaidWithAlpha(textColor_, 0.5);
  for (qsizetype j = 0; j < l.events.size(); ++j) {
    const ChatMermaidGitEventPlace& e = l.events[j];
    // The test uses the event's full row, 28 above and below its dot, and skips text layout for
    // rows outside the exposed area.
    if (!meets(exposed, QRectF(0, e.dot.y() - ChatMermaidGitGraphLayout::rowStep / 2,
                               l.contentSize.width(), ChatMermaidGitGraphLayout::rowStep)))
      continue;
    const quint32 color = mermaidGitBranchColor(e.branch);
    // Pen and brush are set again for every event, because drawing a tag changes both.
    painter->setPen(QPen(QColor::fromRgba(ringColor(isDark_)), ringWidth));
    painter->setBrush(QColor::fromRgba(color));
    painter->drawEllipse(e.dot, dotRadius, dotRadius);
    const DiagramTextLayout label = singleLine(e.label, labelStyle);
    label.paint(painter, QPointF(e.dot.x() + labelInset, e.dot.y() - label.height() / 2),
                labelColor);
    if (const auto& tag = diagram_->events[j].tag) {
      const DiagramTextLayout text = singleLine(*tag, tagStyle);
      // The sizes just measured are passed in, which avoids laying out both texts a second time.
      const QRectF chip = tagChip(qsizetype(j), label.width(), text.size());
      const double left = chip.left();
      painter->setPen(QPen(QColor::fromRgba(mermaidWithAlpha(color, 0.4)), 1.0));
      painter->setBrush(QColor::fromRgba(mermaidWithAlpha(color, 0.12)));
      painter->drawRoundedRect(chip, 4, 4);
      text.paint(painter, QPointF(left + 5, e.dot.y() - text.height() / 2), color);
    }
  }
  painter->restore();
}

ChatMermaidGitGraphView::ChatMermaidGitGraphView(std::shared_ptr<const ChatMermaidGitGraph> diagram,
                                                 DiagramTextStyle textStyle)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)),
      layout_(ChatMermaidGitGraphLayout::compute(*diagram_)) {}

std::optional<DiagramZoomSpec> ChatMermaidGitGraphView::zoomSpec() const {
  // The viewport height is the content height, capped at 400 by the layout.
  return DiagramZoomSpec{layout_.viewportHeight, minScale, maxScale};
}

ChatMermaidGitGraphPainter
ChatMermaidGitGraphView::painter(const DiagramPaintContext& context) const {
  // The painter object holds a pointer to this view's layout, so it must not be used after the
  // view is gone.
  return {diagram_, &layout_, textStyle_, mermaidGraphTextColor(context.textColor),
          isDarkDiagramBackground(context.backgroundColor)};
}

void ChatMermaidGitGraphView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  this->painter(context).paint(painter, context.exposed);
}

} // namespace yorb::diagrams
