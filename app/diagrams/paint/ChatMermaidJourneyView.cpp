/*
 * Lays out a user journey once, in the constructor, and afterwards draws the stored result. The
 * constructor measures the names and actor lists to settle the panel width, then stacks title,
 * section headers and task rows down a running y, keeping every position in scene coordinates.
 * paint() measures nothing: it reads those positions and takes text colours and the exposed area
 * from its context. A different width therefore needs a new scene, which atWidth() builds from the
 * same shared diagram and text style.
 */
#include "diagrams/paint/ChatMermaidJourneyView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace yorb::diagrams {

namespace {

constexpr double kRowPadY = 6.0;
constexpr double kBarHeight = 20.0;
// A full bar of 120 and this gap leave 26 of the 152-wide score box for the digit.
constexpr double kDigitGap = 6.0;
constexpr double kBorder = 1.0;

} // namespace

quint32 journeyScoreColor(int score) {
  switch (score) {
  case 1:
    return 0xFFDC2626;
  case 2:
    return 0xFFF97316;
  case 3:
    return 0xFFEAB308;
  case 4:
    return 0xFF65A30D;
  case 5:
    return 0xFF16A34A;
  default:
    return 0xFF6B7280;
  }
}

// Score 3 gives 72 and score 5 gives 120. The divisor must stay a double: integer division would
// turn scores 1 to 4 into 0.
double ChatMermaidJourneyView::barLength(int score) {
  return score / 5.0 * 120.0;
}

ChatMermaidJourneyView::ChatMermaidJourneyView(std::shared_ptr<const ChatMermaidJourney> diagram,
                                               DiagramTextStyle textStyle,
                                               std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)) {
  const double b = mermaidBaseFontSize(textStyle_);
  const DiagramTextStyle nameStyle = textStyle_.withFontSize(b - 1);
  const DiagramTextStyle digitStyle = textStyle_.withFontSize(b - 1).withWeight(700);
  const DiagramTextStyle actorStyle = textStyle_.withFontSize(b - 2);
  const DiagramTextStyle sectionStyle = textStyle_.withFontSize(b).withWeight(700);

  // Unbounded, every row has the room its name and actors want on one line.
  double natural = minFreeWidth;
  for (const ChatMermaidJourneySection& s : diagram_->sections)
    for (const ChatMermaidJourneyTask& t : s.tasks) {
      const double name = DiagramText::layout(t.name, nameStyle).naturalWidth();
      const double actors =
          t.actors.isEmpty()
              ? 0
              : DiagramText::layout(t.actors.join(QStringLiteral(", ")), actorStyle).naturalWidth();
      // The rows below split the free width 3/4 to the name and 1/4 to the actors, so each need is
      // scaled by the inverse. A name of 90 with actors of 40 asks for max(120, 160) = 160, which
      // splits into 120 and 40.
      natural = std::max(natural, t.actors.isEmpty() ? name : std::max(name * 4 / 3, actors * 4));
    }
  // 32 + 8 + 152 + 8 = 200, so with minFreeWidth the panel is at least 296 wide.
  const double fixedWithActors = 2 * sideInset + gap + scoreBoxWidth + gap;
  const double naturalWidth = fixedWithActors + natural;
  const double panelWidth =
      std::max(mermaidOfferedWidth(width, naturalWidth), fixedWithActors + minFreeWidth);

  double y = 0;
  if (!diagram_->title.isEmpty()) {
    DiagramTextOptions wrap;
    wrap.maxWidth = std::max(1.0, panelWidth - 2 * sideInset);
    title_ =
        DiagramText::layout(diagram_->title, textStyle_.withFontSize(b + 1).withWeight(700), wrap);
    // The same 14 is the title's top in paint(); the two must change together.
    y = 14 + title_->height();
  }
  for (const ChatMermaidJourneySection& source : diagram_->sections) {
    Section section;
    if (!source.name.isEmpty()) {
      DiagramTextOptions wrap;
      wrap.maxWidth = std::max(1.0, panelWidth - 2 * sideInset);
      section.name = DiagramText::layout(source.name, sectionStyle, wrap);
      // The 16 is 8 above and 8 below the name, matching the offset at which paint() draws it.
      section.header = QRectF(0, y, panelWidth, section.name.height() + 16);
      y = section.header->bottom();
    }
    for (const ChatMermaidJourneyTask& task : source.tasks) {
      TaskRow row;
      const bool actors = !task.actors.isEmpty();
      const double inner = panelWidth - 2 * sideInset;
      // At a panel width of 296 the inner width is 264. A row with actors then has 96 free, 72 for
      // the name and 24 for the actors; a row without them saves one gap and gives its name 104.
      const double free = inner - gap - scoreBoxWidth - (actors ? gap : 0);
      const double nameSlot = actors ? free * 3 / 4 : free;
      DiagramTextOptions wrap;
      wrap.maxWidth = std::max(1.0, nameSlot);
      row.name = DiagramText::layout(task.name, nameStyle, wrap);
      row.color = journeyScoreColor(task.score);
      row.digit = DiagramText::layout(QString::number(task.score), digitStyle);
      // The height must be final before anything is placed, because name, bar, digit and actors
      // are all centred on the row's middle. The actors can still raise it, so they are laid out
      // first.
      double height = std::max({row.name.height(), kBarHeight, row.digit.height()});
      if (actors) {
        row.actors = mermaidOneLine(task.actors.join(QStringLiteral(", ")), actorStyle, free / 4);
        height = std::max(height, row.actors->height());
      }
      const double top = y + kRowPadY;
      const double mid = top + height / 2;
      row.row = QRectF(sideInset, top, inner, height);
      row.nameAt = QPointF(sideInset, mid - row.name.height() / 2);
      // Measured from the name's slot rather than its drawn width, so bars start at the same x in
      // all rows that have actors.
      const double boxLeft = sideInset + nameSlot + gap;
      row.bar = QRectF(boxLeft, mid - kBarHeight / 2, barLength(task.score), kBarHeight);
      row.digitAt = QPointF(row.bar.right() + kDigitGap, mid - row.digit.height() / 2);
      if (row.actors)
        row.actorsAt = QPointF(boxLeft + scoreBoxWidth + gap, mid - row.actors->height() / 2);
      // Padding is added above and below each row, so neighbouring rows of a section stand 12
      // apart.
      y = top + height + kRowPadY;
      section.rows.push_back(std::move(row));
    }
    sections_.push_back(std::move(section));
  }
  size_ = QSizeF(panelWidth, y + 8);
}

DiagramScenePtr ChatMermaidJourneyView::atWidth(double width) const {
  return std::make_shared<ChatMermaidJourneyView>(diagram_, textStyle_, width);
}

// Names tasks with their scores but leaves out sections and actors, as in "Trip; Pack: 4; Fly: 2".
QString ChatMermaidJourneyView::accessibleDescription() const {
  QStringList parts;
  if (!diagram_->title.isEmpty()) parts << diagram_->title;
  for (const ChatMermaidJourneySection& s : diagram_->sections)
    for (const ChatMermaidJourneyTask& t : s.tasks)
      parts << t.name + QStringLiteral(": ") + QString::number(t.score);
  return parts.join(QStringLiteral("; "));
}

void ChatMermaidJourneyView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter || size_.isEmpty()) return;
  const QRectF all(QPointF(0, 0), size_);
  paintMermaidChartPanel(painter, all, context);
  const quint32 ink = mermaidTextColor(context.textColor);
  const quint32 text = mermaidStyleTextColor(context);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The section bars reach the panel's edges, inside its rounded border.
  QPainterPath clip;
  // Radius 15 is the panel's 16 less its border of 1, so the clip follows the border's inner edge.
  clip.addRoundedRect(all.adjusted(kBorder, kBorder, -kBorder, -kBorder), 15, 15);
  painter->setClipPath(clip);
  if (title_) title_->paint(painter, QPointF(sideInset, 14), text);
  for (const Section& s : sections_) {
    if (s.header) {
      painter->fillRect(*s.header, QColor::fromRgba(mermaidWithAlpha(ink, 0.04)));
      const QColor line = QColor::fromRgba(mermaidWithAlpha(ink, 0.12));
      painter->fillRect(QRectF(s.header->left(), s.header->top(), s.header->width(), 1), line);
      painter->fillRect(QRectF(s.header->left(), s.header->bottom() - 1, s.header->width(), 1),
                        line);
      s.name.paint(painter, s.header->topLeft() + QPointF(sideInset, 8), text);
    }
    for (const TaskRow& r : s.rows) {
      // Only rows are skipped; the title and headers are drawn on each call. The 6 on either side
      // is the row padding, and a null exposed area draws every row.
      if (!context.exposed.isNull() && !context.exposed.intersects(r.row.adjusted(0, -6, 0, 6)))
        continue;
      r.name.paint(painter, r.nameAt, text);
      QPainterPath bar;
      bar.addRoundedRect(r.bar, 4, 4);
      painter->fillPath(bar, QColor::fromRgba(r.color));
      r.digit.paint(painter, r.digitAt, r.color);
      if (r.actors) r.actors->paint(painter, r.actorsAt, mermaidStyleTextColor(context, 0.6));
    }
  }
  painter->restore();
}

} // namespace yorb::diagrams
