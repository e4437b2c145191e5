/*
 * Lays out a gantt chart once, in the constructor, as rows with fixed tops, heights and bars, and
 * later paints from those rows, measuring only the day labels again. A view keeps its layout:
 * another width or scale gives a new view over the same shared diagram. Painting turns the exposed
 * rectangle into a range of day columns and a run of rows, and draws just those. The zoom class
 * keeps the current scale, lends its two step actions to a controller and takes them back when it
 * is disposed or destroyed.
 */
#include "diagrams/paint/ChatMermaidGanttView.h"

#include "diagrams/paint/ChatMermaidChartPanel.h"
#include "diagrams/paint/MermaidColors.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr std::array<quint32, 5> kBarPalette = {0xFF0F766E, 0xFF1D4ED8, 0xFFB45309, 0xFF166534,
                                                0xFF9A3412};
constexpr double kBorder = 1.0;

// The second modulo keeps the index in range for negative orders: with 5 colours, order 7 gives 2,
// and order -1 gives -1, then 4.
quint32 barColor(int sectionOrder) {
  const int n = int(kBarPalette.size());
  return kBarPalette[std::size_t(((sectionOrder % n) + n) % n)];
}

QString formatDate(QDate date, const QString& pattern) {
  return QLocale().toString(date, pattern);
}

// The line is a strip one unit thick that grows downwards from y, so a line inside a bottom edge
// needs y = bottom - 1.
void hLine(QPainter* p, double x0, double x1, double y, quint32 color) {
  p->fillRect(QRectF(x0, y, x1 - x0, 1), QColor::fromRgba(color));
}

// The strip grows to the right from x, so a line that must stay left of the timeline is drawn at
// x0 - 1.
void vLine(QPainter* p, double x, double y0, double y1, quint32 color) {
  p->fillRect(QRectF(x, y0, 1, y1 - y0), QColor::fromRgba(color));
}

} // namespace

QString ChatMermaidGanttView::axisPattern(const QString& axisFormat) {
  return axisFormat == QStringLiteral("%Y-%m-%d") ? QStringLiteral("yyyy-MM-dd")
                                                  : QStringLiteral("MM-dd");
}

qint64 ChatMermaidGanttView::dayCount(const ChatMermaidGantt& gantt) {
  // Calendar dates, not elapsed hours: a daylight-saving change inside the range would otherwise
  // lose or repeat a day.
  return std::max<qint64>(0, gantt.start.date().daysTo(gantt.end.date()));
}

QString ChatMermaidGanttView::barText(const ChatMermaidGanttTask& task) {
  return task.id ? *task.id : QString::number(task.durationDays) + QLatin1Char('d');
}

QString ChatMermaidGanttView::detailText(const ChatMermaidGanttTask& task) {
  return formatDate(task.start.date(), QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" \u00B7 ") +
         QString::number(task.durationDays) + QLatin1Char('d');
}

// The diagram must not be null, since it is read at once. The scale is clamped here, so callers
// may pass any finite value.
ChatMermaidGanttView::ChatMermaidGanttView(std::shared_ptr<const ChatMermaidGantt> diagram,
                                           DiagramTextStyle textStyle, double scale,
                                           std::optional<double> width)
    : diagram_(std::move(diagram)), textStyle_(std::move(textStyle)),
      scale_(std::clamp(scale, minScale, maxScale)), offered_(width) {
  // Lengths and font sizes grow with s, but the border and the smallest bar width of 24 do not.
  const double s = scale_;
  const double b = mermaidBaseFontSize(textStyle_);
  totalDays_ = dayCount(*diagram_);
  first_ = diagram_->start.date();
  pattern_ = axisPattern(diagram_->axisFormat);
  labelWidth_ = 208 * s;
  dayWidth_ = 72 * s;
  headerHeight_ = 64 * s;
  sectionHeight_ = 38 * s;
  taskHeight_ = 56 * s;

  qsizetype taskCount = 0;
  for (const ChatMermaidGanttSection& section : diagram_->sections)
    taskCount += section.tasks.size();
  // This uses nominal heights, so wrapped labels make the content taller without changing it. At
  // scale 1, one section with three tasks gives 64 + 38 + 168 = 270; with six tasks the sum is 438
  // and the cap of 420 applies.
  viewHeight_ = std::min(maxViewHeight, headerHeight_ + diagram_->sections.size() * sectionHeight_ +
                                            taskCount * taskHeight_);

  double contentWidth = double(totalDays_) * dayWidth_ + labelWidth_ + 2 * kBorder;
  // A slight overflow is taken out of the day columns alone. At scale 1, three days need 3 * 72 +
  // 208 + 2 = 426; with 420 offered the excess of 6 is within the slack, and each day becomes 70
  // wide. With 410 offered the chart stays at 426. The test for totalDays_ also guards the
  // division.
  if (width && std::isfinite(*width) && contentWidth > *width &&
      contentWidth - *width <= fitSlack && totalDays_ > 0) {
    dayWidth_ = (*width - 2 * kBorder - labelWidth_) / double(totalDays_);
    contentWidth = double(totalDays_) * dayWidth_ + labelWidth_ + 2 * kBorder;
  }

  // The label column keeps 14 s of padding on each side, and the painting code starts its text at
  // the same 14 s.
  const double inner = labelWidth_ - 28 * s;
  DiagramTextOptions wrap;
  wrap.maxWidth = std::max(1.0, inner);
  if (!diagram_->title.isEmpty())
    title_ = DiagramText::layout(diagram_->title,
                                 textStyle_.withFontSize((b + 1) * s).withWeight(700), wrap);
  // rangeText reads first_ and pattern_, so both must be set before this call.
  range_ = DiagramText::layout(rangeText(), textStyle_.withFontSize((b - 1) * s), wrap);
  dayStyle_ = textStyle_.withFontSize((b - 1) * s).withWeight(600);

  const DiagramTextStyle sectionStyle = textStyle_.withFontSize((b + 0.5) * s).withWeight(700);
  const DiagramTextStyle nameStyle = textStyle_.withFontSize((b - 1) * s).withWeight(600);
  const DiagramTextStyle detailStyle = textStyle_.withFontSize((b - 1) * s);
  const DiagramTextStyle barStyle = textStyle_.withFontSize((b - 1) * s).withWeight(700);
  // Rows follow one another without gaps, in rising order of top. The binary search in paint
  // depends on that order.
  double y = kBorder + headerHeight_;
  for (int si = 0; si < diagram_->sections.size(); ++si) {
    const ChatMermaidGanttSection& section = diagram_->sections[si];
    Row head;
    head.kind = RowKind::section;
    head.top = y;
    head.height = sectionHeight_;
    head.section = si;
    // A section name runs across the whole table, so it is cut by the content width, which must
    // already have its fitted value here.
    head.name = mermaidOneLine(section.name, sectionStyle, std::max(1.0, contentWidth - 28 * s));
    y += head.height;
    rows_.push_back(std::move(head));
    for (int ti = 0; ti < section.tasks.size(); ++ti) {
      const ChatMermaidGanttTask& task = section.tasks[ti];
      Row row;
      row.top = y;
      row.section = si;
      row.task = ti;
      row.name = DiagramText::layout(task.name, nameStyle, wrap);
      row.detail = DiagramText::layout(detailText(task), detailStyle, wrap);
      // A label that wraps makes its row taller than the nominal task height.
      row.height = std::max(taskHeight_, 20 * s + row.name.height() + 2 * s + row.detail.height());
      // A task that starts before the chart gets a negative offset; its bar then begins left of
      // the timeline cell and is clipped when painted.
      const qint64 d = first_.daysTo(task.start.date());
      // The bar stays 6 s inside its days at both ends: at scale 1 with 72 per day, three days
      // give 216 - 12 = 204. The minimum keeps a task of zero days visible.
      const double barWidth = std::max(24.0, double(task.durationDays) * dayWidth_ - 12 * s);
      row.bar = QRectF(double(d) * dayWidth_ + 6 * s, 10 * s, barWidth, 36 * s);
      // The label gets 10 s of padding at each end of the bar, hence the 20 s.
      row.barLabel = mermaidOneLine(barText(task), barStyle, std::max(1.0, barWidth - 20 * s));
      y += row.height;
      rows_.push_back(std::move(row));
    }
  }
  size_ = QSizeF(contentWidth, y + kBorder);
}

DiagramScenePtr ChatMermaidGanttView::atWidth(double width) const {
  return std::make_shared<ChatMermaidGanttView>(diagram_, textStyle_, scale_, width);
}

std::shared_ptr<const ChatMermaidGanttView> ChatMermaidGanttView::atScale(double scale) const {
  // The width first offered is passed on, not the fitted one, so the new view decides afresh
  // whether its columns need narrowing.
  return std::make_shared<ChatMermaidGanttView>(diagram_, textStyle_, scale, offered_);
}

QString ChatMermaidGanttView::accessibleDescription() const {
  QStringList parts;
  if (!diagram_->title.isEmpty()) parts << diagram_->title;
  parts << rangeText();
  for (const ChatMermaidGanttSection& section : diagram_->sections)
    for (const ChatMermaidGanttTask& task : section.tasks)
      parts << task.name + QStringLiteral(": ") + detailText(task);
  return parts.join(QStringLiteral("; "));
}

QString ChatMermaidGanttView::dayLabel(qint64 j) const {
  return formatDate(first_.addDays(j), pattern_);
}

QString ChatMermaidGanttView::rangeText() const {
  // The end is exclusive: the range names the last day drawn.
  return formatDate(first_, pattern_) + QStringLiteral(" - ") +
         formatDate(diagram_->end.date().addDays(-1), pattern_);
}

std::pair<qint64, qint64> ChatMermaidGanttView::columnsIn(double left, double right) const {
  // Written as a negated comparison so that a NaN day width also gives the empty range.
  if (totalDays_ <= 0 || !(dayWidth_ > 0)) return {0, 0};
  const double x0 = kBorder + labelWidth_;
  // Rounding outwards includes columns that are only partly covered. With x0 = 209, 72 per day and
  // ten days, a span from 300 to 500 gives floor(1.26) = 1 and ceil(4.04) = 5, so columns 1 to 4.
  const double a = std::floor((left - x0) / dayWidth_);
  const double z = std::ceil((right - x0) / dayWidth_);
  // Clamping happens while the value is still a double, so a distant coordinate cannot overflow
  // the integer. A span wholly beside the timeline ends up with two equal bounds.
  const auto clampDay = [this](double v) { return qint64(std::clamp(v, 0.0, double(totalDays_))); };
  return {clampDay(a), clampDay(z)};
}

void ChatMermaidGanttView::paint(QPainter* painter, const DiagramPaintContext& context) const {
  if (!painter || size_.isEmpty()) return;
  const QRectF all(QPointF(0, 0), size_);
  // A null exposed rectangle means the whole chart is wanted.
  const QRectF exposed = context.exposed.isNull() ? all : context.exposed.intersected(all);
  if (exposed.isEmpty()) return;
  // The panel comes before the clip, because the clip leaves out the border strip around the
  // chart.
  paintMermaidChartPanel(painter, all, context);
  painter->save();
  QPainterPath clip;
  clip.addRoundedRect(all.adjusted(kBorder, kBorder, -kBorder, -kBorder), 15, 15);
  // Intersecting keeps any clip the caller has already set, and the restore at the end brings it
  // back.
  painter->setClipPath(clip, Qt::IntersectClip);
  const auto [c0, c1] = columnsIn(exposed.left(), exposed.right());
  if (exposed.top() < kBorder + headerHeight_) paintHeader(painter, context, c0, c1);
  // Rows are in order: skip to the first one that reaches the exposed band.
  const auto first =
      std::lower_bound(rows_.begin(), rows_.end(), exposed.top(),
                       [](const Row& r, double top) { return r.top + r.height < top; });
  for (auto it = first; it != rows_.end() && it->top < exposed.bottom(); ++it)
    paintRow(painter, context, *it, c0, c1);
  painter->restore();
}

void ChatMermaidGanttView::paintHeader(QPainter* painter, const DiagramPaintContext& context,
                                       qint64 c0, qint64 c1) const {
  const double s = scale_;
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 strong = mermaidWithAlpha(mermaidTextColor(context.textColor), 0.12);
  const quint32 faint = mermaidWithAlpha(mermaidTextColor(context.textColor), 0.08);
  const double top = kBorder, bottom = kBorder + headerHeight_;
  const double x0 = kBorder + labelWidth_;
  double y = top + 12 * s;
  if (title_) {
    title_->paint(painter, QPointF(kBorder + 14 * s, y), text);
    y += title_->height();
  }
  // The range follows the title, or moves up to the title's place when there is none.
  range_.paint(painter, QPointF(kBorder + 14 * s, y), mermaidStyleTextColor(context, 0.72));
  vLine(painter, x0 - 1, top, bottom, strong);
  hLine(painter, kBorder, x0, bottom - 1, strong);
  for (qint64 j = c0; j < c1; ++j) {
    const double left = x0 + double(j) * dayWidth_;
    vLine(painter, left, top, bottom, faint);
    hLine(painter, left, left + dayWidth_, bottom - 1, strong);
    // A label wider than its day goes onto two lines after the year ("2024-" over "03-01"),
    // not cut in the middle of a number.
    const double room = std::max(1.0, dayWidth_ - 4);
    QString shown = dayLabel(j);
    DiagramTextOptions fit;
    fit.maxWidth = room;
    fit.maxLines = 2;
    fit.ellipsis = QStringLiteral("…");
    fit.align = DiagramTextAlign::center;
    // The label is measured without a width limit first, and one that fits stays on one line. The
    // short pattern breaks the same way, "03-" over "01".
    if (const qsizetype dash = shown.indexOf(u'-');
        dash > 0 && DiagramText::layout(shown, dayStyle_).naturalWidth() > room)
      shown.insert(dash + 1, u'\n');
    const DiagramTextLayout label = DiagramText::layout(shown, dayStyle_, fit);
    label.paint(
        painter,
        QPointF(left + (dayWidth_ - label.width()) / 2, top + (headerHeight_ - label.height()) / 2),
        text);
  }
}

void ChatMermaidGanttView::paintRow(QPainter* painter, const DiagramPaintContext& context,
                                    const Row& row, qint64 c0, qint64 c1) const {
  const double s = scale_;
  const quint32 ink = mermaidTextColor(context.textColor);
  const quint32 text = mermaidStyleTextColor(context);
  const quint32 strong = mermaidWithAlpha(ink, 0.12);
  const quint32 faint = mermaidWithAlpha(ink, 0.08);
  const double right = size_.width() - kBorder;
  const double bottom = row.top + row.height;
  // A section row covers the full width, so it has no day grid and returns before the timeline
  // code.
  if (row.kind == RowKind::section) {
    painter->fillRect(QRectF(kBorder, row.top, right - kBorder, row.height),
                      QColor::fromRgba(mermaidPanelColor(context.backgroundColor)));
    hLine(painter, kBorder, right, row.top, strong);
    hLine(painter, kBorder, right, bottom - 1, strong);
    row.name.paint(painter,
                   QPointF(kBorder + 14 * s, row.top + (row.height - row.name.height()) / 2), text);
    return;
  }
  const double x0 = kBorder + labelWidth_;
  row.name.paint(painter, QPointF(kBorder + 14 * s, row.top + 10 * s), text);
  // These offsets mirror the row height from the constructor: 10 s above the name, 2 s between the
  // texts and 10 s below. Change them together, or wrapped text will leave its row.
  row.detail.paint(painter, QPointF(kBorder + 14 * s, row.top + 10 * s + row.name.height() + 2 * s),
                   mermaidStyleTextColor(context, 0.7));
  vLine(painter, x0 - 1, row.top, bottom, strong);
  hLine(painter, kBorder, x0, bottom - 1, faint);

  // The timeline cell is the nominal task height, top-aligned; its contents are clipped to it.
  const QRectF cell(x0, row.top, double(totalDays_) * dayWidth_, taskHeight_);
  painter->save();
  // The clip keeps a bar or shadow that reaches past the chart's days from covering the label
  // column.
  painter->setClipRect(cell, Qt::IntersectClip);
  for (qint64 j = c0; j < c1; ++j) {
    const double left = x0 + double(j) * dayWidth_;
    vLine(painter, left, cell.top(), cell.bottom(), faint);
    hLine(painter, left, left + dayWidth_, cell.bottom() - 1, faint);
  }
  // The stored bar is relative to the timeline cell, so it has to be moved to scene coordinates
  // before it is compared with the visible columns.
  const QRectF bar = row.bar.translated(cell.topLeft());
  const double visibleLeft = x0 + double(c0) * dayWidth_;
  const double visibleRight = x0 + double(c1) * dayWidth_;
  if (bar.right() >= visibleLeft && bar.left() <= visibleRight) {
    const quint32 color = barColor(diagram_->sections[row.section].order);
    const double radius = 12 * s;
    painter->setRenderHint(QPainter::Antialiasing);
    // A soft shadow: a few widening rounded rectangles stand in for the 12 s blur.
    const QRectF shadow = bar.translated(0, 4 * s);
    constexpr int kShadowSteps = 4;
    for (int i = kShadowSteps; i >= 1; --i) {
      // The growth at scale 1 is 6, 4.5, 3 and 1.5. Each layer carries a quarter of the 0.16
      // opacity, so the shadow is densest where all four overlap. The widest one just fills the 6
      // s gap beside the bar.
      const double grow = 12 * s * i / (2.0 * kShadowSteps);
      QPainterPath path;
      path.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
      painter->fillPath(path, QColor::fromRgba(mermaidWithAlpha(color, 0.16 / kShadowSteps)));
    }
    QPainterPath body;
    // The half-unit inset keeps the outline, which is one unit wide and centred on the path,
    // inside the bar.
    body.addRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->fillPath(body, QColor::fromRgba(color));
    painter->strokePath(body, QPen(QColor::fromRgba(mermaidWithAlpha(color, 0.82)), 1));
    // The label colour follows the bar's own fill, not the chart background, so it does not change
    // with the theme.
    const quint32 labelColor =
        isDarkDiagramBackground(color) ? mermaidWhiteColor : mermaidNightColor;
    row.barLabel.paint(
        painter,
        QPointF(bar.left() + 10 * s, bar.top() + (bar.height() - row.barLabel.height()) / 2),
        labelColor);
  }
  painter->restore();
}

// The metrics are published at once. The controller may be null, and nothing is published until
// update supplies one.
ChatMermaidGanttZoom::ChatMermaidGanttZoom(ChatMermaidZoomController* controller,
                                           std::function<void()> rescaled)
    : controller_(controller), rescaled_(std::move(rescaled)) {
  syncZoomMetrics();
}

ChatMermaidGanttZoom::~ChatMermaidGanttZoom() {
  dispose();
}

void ChatMermaidGanttZoom::update(ChatMermaidZoomController* controller) {
  if (disposed_) return;
  if (controller != controller_) {
    // The old controller must lose its actions here, since they point to this object and later
    // calls would no longer reach that controller.
    if (controller_) controller_->clearZoomActions();
    controller_ = controller;
  }
  syncZoomMetrics();
}

void ChatMermaidGanttZoom::zoomBy(double delta) {
  if (disposed_) return;
  const double next =
      std::clamp(scale_ + delta, ChatMermaidGanttView::minScale, ChatMermaidGanttView::maxScale);
  // At either limit the clamped step is zero, so neither the callback nor the controller is
  // called.
  if (std::abs(next - scale_) < 0.001) return;
  // Steps of 0.1 are kept on the decimal grid, so 14 of them land on 2.2 exactly.
  scale_ = std::round(next * 1000.0) / 1000.0;
  // The scale is stored first, so the callback already reads the new value. The callback may call
  // dispose, but must not destroy this object, which is still used afterwards.
  if (rescaled_) rescaled_();
  syncZoomMetrics();
}

void ChatMermaidGanttZoom::syncZoomMetrics() {
  if (disposed_ || !controller_) return;
  // Both actions capture this, so they must be cleared before the object goes away; the destructor
  // sees to that through dispose.
  controller_->updateMetrics([this] { zoomBy(step); }, [this] { zoomBy(-step); }, scale_,
                             ChatMermaidGanttView::maxScale, ChatMermaidGanttView::minScale);
}

void ChatMermaidGanttZoom::dispose() {
  if (disposed_) return;
  // The flag is set before the controller is called, so a call back into this object does nothing,
  // and a second dispose returns early.
  disposed_ = true;
  if (controller_) controller_->clearZoomActions();
}

} // namespace yorb::diagrams
