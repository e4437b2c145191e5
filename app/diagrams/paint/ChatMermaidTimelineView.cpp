/*
 * Turns a timeline into fixed geometry in the constructor and paints it without measuring again.
 * The constructor first settles the panel width, then moves a cursor y down through title, section
 * headers and period rows, storing text layouts and rectangles in scene coordinates. paint() reads
 * only those stored values, so paddings used for measuring must match the offsets used for
 * drawing. A new width means a new view over the same shared model, made by atWidth().
 */
#include "diagrams/paint/ChatMermaidTimelineView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace yorb::diagrams {

namespace {

constexpr double kRowTop = 8.0;
constexpr double kChipPadX = 8.0, kChipPadY = 4.0;
constexpr double kDotTop = 6.0, kDot = 8.0, kLine = 2.0;
constexpr double kMarkerGap = 4.0;
constexpr double kEventPadX = 10.0, kEventPadY = 6.0, kEventGap = 4.0;
constexpr double kBorder = 1.0;

} // namespace

// The second addition and modulo handle negative indexes, whose remainder is negative in C++: -1
// gives -1, then 7, while 9 gives 1.
quint32 ChatMermaidTimelineView::sectionColor(int index) {
  return mermaidChartColor(((index % 8) + 8) % 8);
}

ChatMermaidTimelineView::ChatMermaidTimelineView(std::shared_ptr<const ChatMermaidTimeline> diagram,
                                                 DiagramTextStyle textStyle,
                                                 std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double b = mermaidBaseFontSize(textStyle_);
  const DiagramTextStyle titleStyle = textStyle_.withFontSize(b + 1).withWeight(700);
  const DiagramTextStyle sectionStyle = textStyle_.withFontSize(b).withWeight(700);
  const DiagramTextStyle labelStyle = textStyle_.withFontSize(b - 1).withWeight(700);
  const DiagramTextStyle eventStyle = textStyle_.withFontSize(b - 1);
  // Everything beside the events column: 32 + 88 + 14 + 4 = 138. With the minimum of 96 for
  // events, the panel is never narrower than 234.
  const double fixed = 2 * sideInset + chipWidth + markerWidth + kMarkerGap;

  // Unbounded, the events column is as wide as its widest event.
  double natural = 0;
  for (const ChatMermaidTimelineSection& s : diagram_->sections)
    for (const ChatMermaidTimelinePeriod& p : s.periods)
      for (const QString& e : p.events)
        natural = std::max(natural, DiagramText::layout(e, eventStyle).naturalWidth());
  // The 22 added to the widest event is its padding and border on both sides. A widest event of
  // 200 gives 138 + 222 = 360.
  const double naturalWidth =
      fixed + std::max(minEventsWidth, natural + 2 * (kEventPadX + kBorder));
  const double panelWidth =
      std::max(mermaidOfferedWidth(width, naturalWidth), fixed + minEventsWidth);
  const double eventsWidth = panelWidth - fixed;
  const double eventText = eventsWidth - 2 * (kEventPadX + kBorder);

  // From here y is the bottom of what has been placed so far; each block adds its own spacing
  // before or after itself.
  double y = 0;
  if (!diagram_->title.isEmpty()) {
    DiagramTextOptions wrap;
    wrap.maxWidth = std::max(1.0, panelWidth - 2 * sideInset);
    title_ = DiagramText::layout(diagram_->title, titleStyle, wrap);
    titleAt_ = QPointF(sideInset, 14);
    y = 14 + title_->height() + 4;
  }
  DiagramTextOptions eventWrap;
  eventWrap.maxWidth = std::max(1.0, eventText);
  DiagramTextOptions labelWrap;
  // Leaves 88 - 18 = 70 for the label, the chip's width less padding and border on both sides.
  // Longer labels wrap and make the chip taller.
  labelWrap.maxWidth = chipWidth - 2 * (kChipPadX + kBorder);
  for (int si = 0; si < diagram_->sections.size(); ++si) {
    const ChatMermaidTimelineSection& source = diagram_->sections[si];
    Section section;
    section.color = sectionColor(si);
    if (!source.name.isEmpty()) {
      y += 8;
      DiagramTextOptions wrap;
      wrap.maxWidth = std::max(1.0, panelWidth - 2 * sideInset);
      section.name = DiagramText::layout(source.name, sectionStyle, wrap);
      // The 12 is 6 above and 6 below the name; paint() relies on the upper 6 when it places the
      // text.
      section.header = QRectF(0, y, panelWidth, section.name.height() + 12);
      y = section.header->bottom();
    }
    for (int pi = 0; pi < source.periods.size(); ++pi) {
      const ChatMermaidTimelinePeriod& period = source.periods[pi];
      const bool last = pi == source.periods.size() - 1;
      PeriodRow row;
      // Added before the row's rectangle is built, so the spacing stays outside row.row.
      y += kRowTop;
      const double x = sideInset;
      row.label = DiagramText::layout(period.label, labelStyle, labelWrap);
      row.chip = QRectF(x, y, chipWidth, row.label.height() + 2 * (kChipPadY + kBorder));
      const double ex = x + chipWidth + markerWidth + kMarkerGap;
      double ey = y;
      for (const QString& text : period.events) {
        Event e;
        e.text = DiagramText::layout(text, eventStyle, eventWrap);
        e.box = QRectF(ex, ey, eventsWidth, e.text.height() + 2 * (kEventPadY + kBorder));
        // The gap follows the last event too and counts towards the row's height.
        ey = e.box.bottom() + kEventGap;
        row.events.push_back(std::move(e));
      }
      if (period.events.isEmpty()) ey += kEventGap;
      // The tallest of chip, event stack and dot decides. With texts 16 high and two events, the
      // chip is 26, the stack 2 * (30 + 4) = 68 and the dot reaches 14, so the row is 68 high.
      const double height = std::max({row.chip.height(), ey - y, kDotTop + kDot});
      row.row = QRectF(x, y, panelWidth - 2 * sideInset, height);
      const double mx = x + chipWidth + markerWidth / 2;
      row.dotCentre = QPointF(mx, y + kDotTop + kDot / 2);
      // Runs from the bottom of the dot to the bottom of the row. The height is at least 14, so
      // the length cannot be negative, and the connector stays inside the rectangle that paint()
      // tests for exposure.
      if (!last)
        row.connector = QRectF(mx - kLine / 2, y + kDotTop + kDot, kLine, height - kDotTop - kDot);
      y += height;
      section.rows.push_back(std::move(row));
    }
    sections_.push_back(std::move(section));
  }
  size_ = QSizeF(panelWidth, y + 8);
}

// Lays out again from the shared model; this view keeps its own geometry.
DiagramScenePtr ChatMermaidTimelineView::atWidth(double width) const {
  return std::make_shared<ChatMermaidTimelineView>(diagram_, textStyle_, width);
}

// Gives the title and one entry per period, such as "Title; A: x, y; B: z". An empty title adds no
// entry and so no leading separator.
QString ChatMermaidTimelineView::accessibleDescription() const {
  QStringList parts;
  if (!diagram_->title.isEmpty()) parts << diagram_->title;
  for (const ChatMermaidTimelineSection& s : diagram_->sections)
    for (const ChatMermaidTimelinePeriod& p : s.periods)
      parts << p.label + QStringLiteral(": ") + p.events.join(QStringLiteral(", "));
  return parts.join(QStringLiteral("; "));
}

void ChatMermaidTimelineView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter || size_.isEmpty()) return;
  const QRectF all(QPointF(0, 0), size_);
  paintMermaidChartPanel(painter, all, context);
  const quint32 text = mermaidStyleTextColor(context);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The tinted headers run to the panel's edges, inside its rounded border.
  QPainterPath clip;
  // Radius 15 is the panel's 16 less the border of 1, so the clip follows the inner side of the
  // border.
  clip.addRoundedRect(all.adjusted(kBorder, kBorder, -kBorder, -kBorder), 15, 15);
  painter->setClipPath(clip);
  if (title_) title_->paint(painter, titleAt_, text);
  for (const Section& s : sections_) {
    const QColor c = QColor::fromRgba(s.color);
    if (s.header) {
      painter->fillRect(*s.header, QColor::fromRgba(mermaidWithAlpha(s.color, 0.1)));
      s.name.paint(painter, s.header->topLeft() + QPointF(sideInset, 6), s.color);
    }
    for (const PeriodRow& r : s.rows) {
      // One test covers the whole row, because chip, dot, connector and event boxes all lie within
      // r.row: the events column ends 16 before the panel's right edge, as the row does.
      if (!context.exposed.isNull() && !context.exposed.intersects(r.row)) continue;
      QPainterPath chip;
      // A stroke 1 wide is centred on its path, so insetting by half keeps it within the measured
      // chip. The event boxes below do the same.
      chip.addRoundedRect(r.chip.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
      painter->fillPath(chip, QColor::fromRgba(mermaidWithAlpha(s.color, 0.14)));
      painter->strokePath(chip, QPen(QColor::fromRgba(mermaidWithAlpha(s.color, 0.5)), 1));
      r.label.paint(painter, r.chip.topLeft() + QPointF(kChipPadX + kBorder, kChipPadY + kBorder),
                    s.color);
      if (r.connector)
        painter->fillRect(*r.connector, QColor::fromRgba(mermaidWithAlpha(s.color, 0.3)));
      painter->setPen(Qt::NoPen);
      painter->setBrush(c);
      painter->drawEllipse(r.dotCentre, kDot / 2, kDot / 2);
      for (const Event& e : r.events) {
        QPainterPath box;
        box.addRoundedRect(e.box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->fillPath(box, QColor::fromRgba(mermaidWithAlpha(s.color, 0.06)));
        painter->strokePath(box, QPen(QColor::fromRgba(mermaidWithAlpha(s.color, 0.22)), 1));
        e.text.paint(painter, e.box.topLeft() + QPointF(kEventPadX + kBorder, kEventPadY + kBorder),
                     text);
      }
    }
  }
  painter->restore();
}

} // namespace yorb::diagrams
