/*
 * Draws a sequence diagram whose geometry was computed beforehand, and adapts it to the zoomable
 * scene. The view lays the diagram out once in its constructor and shares that layout by pointer
 * with a short-lived painter made for each paint, which carries the current colours. The painter
 * derives its palette from text colour and background, then draws back to front, so later shapes
 * cover earlier ones. A message's polyline is computed in one helper that serves the exposure
 * test, the stroke and the arrow head, which keeps the three in agreement.
 */
#include "diagrams/paint/ChatMermaidSequenceView.h"

#include "diagrams/paint/DiagramPaintPrimitives.h"
#include "diagrams/paint/MermaidColors.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

// Lifelines and divider lines use the 6 dash, dashed messages the 7 dash, over the same period of
// 12.
constexpr double kLineDashOn = 6.0;
constexpr double kMessageDashOn = 7.0;
constexpr double kDashPeriod = 12.0;

bool meets(const QRectF& exposed, const QRectF& box) {
  // QRectF::intersects is false for a rectangle without width or height, so callers widen flat
  // shapes before they ask.
  return exposed.isNull() || exposed.intersects(box);
}

bool dashed(ChatMermaidSequenceMessageStyle style) {
  return style == ChatMermaidSequenceMessageStyle::dashedArrow ||
         style == ChatMermaidSequenceMessageStyle::dashedLine;
}

QPainterPath wholePath(const QPolygonF& polyline) {
  QPainterPath path;
  // An empty polyline has no first point to move to.
  if (polyline.isEmpty()) return path;
  path.moveTo(polyline.first());
  for (qsizetype i = 1; i < polyline.size(); ++i)
    path.lineTo(polyline[i]);
  return path;
}

// Strokes reach half their width outside the path; a head reaches 4.5 beside it.
QRectF messageBounds(const ChatMermaidSequenceRow& row) {
  // Without the margin a level message would have a bounding box of zero height and would fail
  // every exposure test. The row must hold a message; paint checks that first.
  const QRectF line = sequenceMessagePath(row).boundingRect().adjusted(-6, -6, 6, 6);
  return line.united(row.message->labelPill);
}

} // namespace

quint32 ChatMermaidSequenceColors::frameFill(int depth) const {
  // Deeper frames get a fainter fill, because nested translucent fills add up. Depth 0 gives 0.18,
  // depth 2 gives 0.12, and from depth 4 on the floor of 0.06 holds.
  return mermaidWithAlpha(mermaidWhiteColor, std::max(0.06, 0.18 - 0.03 * depth));
}

quint32 ChatMermaidSequenceColors::frameBorder(int depth) const {
  // The floor is reached at depth 4 here too: 0.32 − 0.16 = 0.16.
  return mermaidWithAlpha(ink, std::max(0.16, 0.32 - 0.04 * depth));
}

ChatMermaidSequenceColors ChatMermaidSequenceColors::of(std::optional<quint32> textColor,
                                                        quint32 backgroundColor) {
  const quint32 text = textColor.value_or(mermaidWhiteColor);
  ChatMermaidSequenceColors c;
  // Ink and panel come first, since the pill fill, the lifeline and the divider line are derived
  // from them.
  c.ink = mermaidWithAlpha(text, 0.88);
  c.panel =
      mermaidWithAlpha(mermaidWhiteColor, isDarkDiagramBackground(backgroundColor) ? 0.08 : 0.92);
  c.pillFill = mermaidWithAlpha(c.panel, 0.94);
  c.pillBorder = mermaidWithAlpha(text, 0.22);
  c.lifeline = mermaidWithAlpha(c.ink, 0.38);
  c.dividerLine = mermaidWithAlpha(c.ink, 0.28);
  return c;
}

QPolygonF sequenceMessagePath(const ChatMermaidSequenceRow& row) {
  // A row without a message yields an empty polygon, for which sequenceArrowHead returns no head.
  if (!row.message) return {};
  const ChatMermaidSequenceMessageRow& m = *row.message;
  if (!m.self) return QPolygonF{m.start, m.end};
  const double c = m.start.x();
  const double t = row.top;
  // Each further loop reaches 8 more to the right: with the lifeline at 100, index 0 turns at 156
  // and index 2 at 172. The heights are counted from the row's top, not from the message's start.
  // The last segment runs leftward and stops 10 short of the lifeline, so the head points back at
  // it.
  const double x = c + 56 + 8.0 * m.selfLoopIndex;
  return QPolygonF{{c, t + 29}, {x, t + 29}, {x, t + 45}, {c + 10, t + 45}};
}

std::optional<QPolygonF> sequenceArrowHead(const QPolygonF& path) {
  if (path.size() < 2) return std::nullopt;
  const QPointF tip = path.last();
  const QPointF d = tip - path[path.size() - 2];
  const double length = std::hypot(d.x(), d.y());
  // Written as a negation so that a NaN length is refused too; zero would otherwise divide the
  // direction below.
  if (!(length > 0)) return std::nullopt;
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  // For a path from (0, 0) to (100, 0), u is (1, 0) and n is (0, 1), so the base centre is (92, 0)
  // and the corners are (92, 4.5) and (92, −4.5).
  const QPointF base = tip - 8.0 * u;
  return QPolygonF{tip, base + 4.5 * n, base - 4.5 * n};
}

// The colours are read from the member textStyle_, since the parameter has been moved from by
// then. This relies on textStyle_ being declared before colors_.
ChatMermaidSequencePainter::ChatMermaidSequencePainter(
    std::shared_ptr<const ChatMermaidSequenceLayout> layout, DiagramTextStyle textStyle,
    ChatMermaidSequenceStyles styles, quint32 backgroundColor)
    : layout_(std::move(layout)), textStyle_(std::move(textStyle)), styles_(std::move(styles)),
      backgroundColor_(backgroundColor),
      colors_(ChatMermaidSequenceColors::of(textStyle_.color, backgroundColor)) {}

bool ChatMermaidSequencePainter::shouldRepaint(const ChatMermaidSequencePainter& old) const {
  // The palette needs no comparison of its own: it follows from the text style's colour and the
  // background.
  return layout_ != old.layout_ || !(textStyle_ == old.textStyle_) || !(styles_ == old.styles_) ||
         backgroundColor_ != old.backgroundColor_;
}

void ChatMermaidSequencePainter::paintPill(QPainter* painter, const QRectF& pill,
                                           const DiagramTextLayout& text) const {
  // A pill without area drops its text as well.
  if (pill.isEmpty()) return;
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor::fromRgba(colors_.pillFill));
  painter->drawPath(pillPath(pill));
  // The border lies inside the pill.
  painter->setPen(QPen(QColor::fromRgba(colors_.pillBorder), 1.0));
  painter->setBrush(Qt::NoBrush);
  // A stroke straddles its path, so half the pen's width is taken off every side.
  painter->drawPath(pillPath(pill.adjusted(0.5, 0.5, -0.5, -0.5)));
  // A text longer than four short lines runs below the pill, which never grows.
  const double inner = std::max(0.0, pill.width() - 2 * sequence::pillTextInsetX);
  text.paint(painter,
             QPointF(pill.left() + sequence::pillTextInsetX, pill.top() + sequence::pillTextInsetY),
             colors_.ink, inner);
}

void ChatMermaidSequencePainter::paintFrame(QPainter* painter,
                                            const ChatMermaidSequenceGroupFrame& frame) const {
  painter->setPen(QPen(QColor::fromRgba(colors_.frameBorder(frame.depth)), 1.0));
  painter->setBrush(QColor::fromRgba(colors_.frameFill(frame.depth)));
  painter->drawPath(pillPath(frame.rect, 12));
  paintPill(painter, frame.titlePill, frame.title);
  for (const ChatMermaidSequenceFrameDivider& d : frame.dividers) {
    // The pen and brush are set anew for each divider, because paintPill leaves its own behind.
    // Flat caps keep the dashes at their length; Qt's default square caps would add half the pen's
    // width at both ends.
    QPen pen(QColor::fromRgba(colors_.dividerLine), 1.0);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(
        dashPath(QPolygonF{{frame.rect.left() + 8, d.y}, {frame.rect.right() - 8, d.y}},
                 kLineDashOn, kDashPeriod));
    // Painted after the line, so that the pill covers the stretch behind the label.
    paintPill(painter, d.pill, d.text);
  }
}

void ChatMermaidSequencePainter::paintMessage(QPainter* painter,
                                              const ChatMermaidSequenceRow& row) const {
  const ChatMermaidSequenceMessageRow& m = *row.message;
  // A row whose item is not a message falls back to the solid arrow.
  const auto* message = std::get_if<ChatMermaidSequenceMessage>(&row.item);
  const ChatMermaidSequenceMessageStyle style =
      message ? message->style : ChatMermaidSequenceMessageStyle::solidArrow;
  paintPill(painter, m.labelPill, m.label);

  const QPolygonF path = sequenceMessagePath(row);
  const QColor ink = QColor::fromRgba(colors_.ink);
  // The pen stays solid even for dashed styles, as dashPath supplies the dashes as geometry.
  QPen pen(ink, dashed(style) ? 1.6 : 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(dashed(style) ? dashPath(path, kMessageDashOn, kDashPeriod) : wholePath(path));
  // Every style ends in a head, the line styles included.
  if (const auto head = sequenceArrowHead(path)) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawPolygon(*head);
  }
}

void ChatMermaidSequencePainter::paintNote(QPainter* painter,
                                           const ChatMermaidSequenceNoteRow& note) const {
  const QRectF& r = note.rect;
  const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  QPainterPath outline;
  // The outline cuts the top right corner by 10 for the fold and the top left by 12; closing the
  // subpath draws that second slant.
  outline.moveTo(l + 12, t);
  outline.lineTo(rt - 10, t);
  outline.lineTo(rt, t + 10);
  outline.lineTo(rt, b);
  outline.lineTo(l, b);
  outline.lineTo(l, t + 12);
  outline.closeSubpath();
  const QColor border = QColor::fromRgba(ChatMermaidSequenceColors::noteBorder);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor::fromRgba(ChatMermaidSequenceColors::noteFill));
  painter->drawPath(outline);
  painter->setPen(QPen(border, 1.0));
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(outline);
  // The two inner edges of the folded corner, which the outline leaves open.
  painter->drawPolyline(QPolygonF{{rt - 10, t}, {rt - 10, t + 10}, {rt, t + 10}});
  const QRectF inner = r.adjusted(10, 8, -10, -8);
  note.text.paint(painter, inner.topLeft(), ChatMermaidSequenceColors::noteText,
                  std::max(0.0, inner.width()));
}

void ChatMermaidSequencePainter::paint(QPainter* painter, const QRectF& exposed) const {
  if (!painter || !layout_) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::TextAntialiasing);

  // Outer frames first: a translucent outer fill laid over an inner frame would wash out its
  // border and its pills.
  QList<const ChatMermaidSequenceGroupFrame*> frames;
  for (const ChatMermaidSequenceGroupFrame& frame : layout_->frames)
    frames.push_back(&frame);
  // The layout lists inner frames first, so depths 1, 0 become 0, 1. The stable sort keeps frames
  // of equal depth in their closing order.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const auto* a, const auto* b) { return a->depth < b->depth; });
  for (const ChatMermaidSequenceGroupFrame* frame : frames)
    if (meets(exposed, frame->rect.adjusted(-1, -1, 1, 1).united(frame->titlePill)))
      paintFrame(painter, *frame);

  const QColor ink = QColor::fromRgba(colors_.ink);
  for (const ChatMermaidSequenceParticipantBox& box : layout_->participantBoxes) {
    if (!meets(exposed, box.rect.adjusted(-1, -1, 1, 1))) continue;
    painter->setPen(QPen(ink, 1.2));
    painter->setBrush(QColor::fromRgba(colors_.panel));
    painter->drawPath(pillPath(box.rect, 12));
    const QRectF inner = box.rect.adjusted(10, 6, -10, -6);
    // Centres a label that is shorter than the box: 32 of inner height and a label of 16 give an
    // offset of 8. A taller label starts at the inner top instead of being pushed above it.
    const double top = inner.top() + std::max(0.0, (inner.height() - box.label.height()) / 2);
    box.label.paint(painter, QPointF(inner.left(), top), colors_.ink, std::max(0.0, inner.width()));
  }

  QPen lifeline(QColor::fromRgba(colors_.lifeline), 1.0);
  lifeline.setCapStyle(Qt::FlatCap);
  painter->setPen(lifeline);
  painter->setBrush(Qt::NoBrush);
  for (const ChatMermaidSequenceParticipantBox& box : layout_->participantBoxes) {
    const double x = box.rect.center().x();
    painter->drawPath(dashPath(QPolygonF{{x, layout_->lifelineTop}, {x, layout_->lifelineBottom}},
                               kLineDashOn, kDashPeriod));
  }

  // Group starts, dividers and ends hold neither a message nor a note, so they draw nothing here;
  // paintFrame has already shown them.
  for (const ChatMermaidSequenceRow& row : layout_->rows) {
    if (row.message && meets(exposed, messageBounds(row)))
      paintMessage(painter, row);
    else if (row.note && meets(exposed, row.note->rect.adjusted(-1, -1, 1, 1)))
      paintNote(painter, *row.note);
  }
  painter->restore();
}

// The initialisers read members set before them, so the declaration order matters. The diagram
// must not be null. The direction is used up by the layout and not stored, so another direction
// needs a new view.
ChatMermaidSequenceView::ChatMermaidSequenceView(
    std::shared_ptr<const ChatMermaidSequenceDiagram> diagram, const DiagramTextStyle& textStyle,
    Qt::LayoutDirection direction)
    : diagram_(std::move(diagram)), textStyle_(textStyle),
      styles_(ChatMermaidSequenceStyles::of(textStyle)),
      layout_(std::make_shared<const ChatMermaidSequenceLayout>(
          layoutSequenceDiagram(padding(), *diagram_, styles_, direction))),
      description_(describeSequenceDiagram(*diagram_)) {}

std::optional<DiagramZoomSpec> ChatMermaidSequenceView::zoomSpec() const {
  // A canvas 900 high gets a viewport of 420, and one of height 0 still gets 1.
  return DiagramZoomSpec{std::clamp(size().height(), 1.0, maxViewportHeight), minScale, maxScale};
}

ChatMermaidSequencePainter
ChatMermaidSequenceView::painter(const DiagramPaintContext& context) const {
  // Colours follow the block without a new layout: the ink comes from the paint.
  return ChatMermaidSequencePainter(layout_, textStyle_.withColor(context.textColor), styles_,
                                    context.backgroundColor);
}

void ChatMermaidSequenceView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter) return;
  // The parameter hides the method of the same name, hence the explicit this.
  this->painter(context).paint(painter, context.exposed);
}

} // namespace yorb::diagrams
