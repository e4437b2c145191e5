/*
 * Draws an XY chart whose bars glide to new values, and handles its sideways scrolling and bar
 * tooltips. A new scene arrives through showChart, which makes the bars now on screen the start
 * and the new values the target; the animation then blends the two into shown_, which paintEvent
 * draws. Thumb drags, track presses and the wheel all end in setScroll, the one place that clamps
 * the offset. When the scene is of another kind, painting and mouse moves fall back to
 * DiagramSceneWidget.
 */
#include "diagrams/ui/ChatMermaidXyChartWidget.h"

#include "diagrams/paint/ChatMermaidXyChartView.h"
#include "diagrams/paint/MermaidColors.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace yorb::diagrams {

namespace {

constexpr int kAnimationMs = 150;
// Limit in pixels for each line of the tooltip, not for the text as a whole.
constexpr double kTooltipWidth = 120.0;

} // namespace

ChatMermaidXyChartWidget::ChatMermaidXyChartWidget(DiagramScenePtr scene,
                                                   std::function<DiagramPaintContext()> context,
                                                   QWidget* parent)
    : DiagramSceneWidget(std::move(scene), context, parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("xyChart"));
  setMouseTracking(true);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kAnimationMs);
  animation_->setEasingCurve(QEasingCurve::Linear);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    shown_ = to_;
    for (qsizetype i = 0; i < shown_.size(); ++i) {
      // A bar with no earlier value grows from the bottom of the range: with rangeMin 0 and target
      // 30 it stands at 15 when t is 0.5, while one going from 10 to 30 stands at 20. Bars beyond
      // the new count vanish at once, as shown_ takes the size of to_.
      const double from = i < from_.size() ? from_[i] : chart()->rangeMin();
      shown_[i] = from + (to_[i] - from) * t;
    }
    update();
  });
  // The first chart appears at its full values, without animation.
  if (const ChatMermaidXyChartView* c = chart()) to_ = shown_ = c->barValues();
  connect(this, &DiagramSceneWidget::shownSceneChanged, this, &ChatMermaidXyChartWidget::showChart);
  // The tooltip's box: white on slate, 16 by 8 of padding, no border.
  setStyleSheet(QStringLiteral("QToolTip { background-color: #526A76; color: #FFFFFF; border: "
                               "none; padding: 8px 16px; }"));
}

const ChatMermaidXyChartView* ChatMermaidXyChartWidget::chart() const {
  return dynamic_cast<const ChatMermaidXyChartView*>(shownScene().get());
}

void ChatMermaidXyChartWidget::showChart(const DiagramScenePtr& scene) {
  const auto* next = dynamic_cast<const ChatMermaidXyChartView*>(scene.get());
  if (!next) return;
  // Passes the kept offset through the clamp again, since a chart can have less to scroll than the
  // one before it.
  setScroll(scroll_);
  // With unchanged targets a running animation is left to finish.
  if (next->barValues() == to_) return;
  // Starting from shown_ rather than the old target avoids a jump when a new chart arrives halfway
  // through an animation.
  from_ = shown_;
  to_ = next->barValues();
  // start() does nothing on a running animation, so it is stopped first to begin again at 0.
  animation_->stop();
  animation_->start();
}

void ChatMermaidXyChartWidget::setScroll(double scroll) {
  const ChatMermaidXyChartView* c = chart();
  const double next = c ? std::clamp(scroll, 0.0, c->maxScroll()) : 0.0;
  if (next == scroll_) return;
  scroll_ = next;
  update();
}

QString ChatMermaidXyChartWidget::tooltipHtml(int i) const {
  const ChatMermaidXyChartView* c = chart();
  if (!c || i < 0 || i >= c->barValues().size()) return {};
  const DiagramTextStyle style = c->tooltipStyle();
  QFont font = this->font();
  if (!style.families.isEmpty()) font.setFamilies(style.families);
  // QFont needs a pixel size above 0, hence the floor of 1; a size of 11.5 rounds to 12.
  font.setPixelSize(std::max(1, int(std::lround(style.fontSize.value_or(12)))));
  font.setWeight(QFont::Weight(style.weight));
  const QFontMetricsF metrics(font);
  QStringList lines = c->tooltipItem(i, c->barValues()[i]).split(u'\n');
  for (QString& line : lines)
    line = metrics.elidedText(line, Qt::ElideRight, kTooltipWidth).toHtmlEscaped();
  return QStringLiteral("<div align=\"center\" style=\"font-size:%1px; font-weight:%2; "
                        "color:#FFFFFF;\">%3</div>")
      .arg(font.pixelSize())
      .arg(style.weight)
      .arg(lines.join(QStringLiteral("<br>")));
}

void ChatMermaidXyChartWidget::paintEvent(QPaintEvent* event) {
  const ChatMermaidXyChartView* c = chart();
  if (!c) return DiagramSceneWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  DiagramPaintContext context = context_ ? context_() : DiagramPaintContext{};
  // Stays in widget coordinates: the painter is not shifted here, as the scroll is handed to
  // paintWith.
  context.exposed = QRectF(event->rect());
  c->paintWith(&painter, context, scroll_, shown_);
}

void ChatMermaidXyChartWidget::mousePressEvent(QMouseEvent* event) {
  const ChatMermaidXyChartView* c = chart();
  const QPointF at = event->position();
  if (c && event->button() == Qt::LeftButton && c->scrolls() &&
      c->scrollTrack().adjusted(0, -2, 0, 2).contains(at)) {
    const QRectF thumb = c->scrollThumb(scroll_);
    if (!thumb.contains(at)) {
      // A press on the track beside the thumb brings the thumb's centre there.
      const double travel = c->scrollTrack().width() - thumb.width();
      if (travel > 0)
        setScroll((at.x() - thumb.width() / 2 - c->scrollTrack().left()) / travel * c->maxScroll());
    }
    dragging_ = true;
    // Taken from the thumb's position after any jump, so the first move of the drag does not shift
    // it.
    dragOffset_ = at.x() - c->scrollThumb(scroll_).left();
    event->accept();
    return;
  }
  DiagramSceneWidget::mousePressEvent(event);
}

void ChatMermaidXyChartWidget::mouseMoveEvent(QMouseEvent* event) {
  const ChatMermaidXyChartView* c = chart();
  if (!c) return DiagramSceneWidget::mouseMoveEvent(event);
  const QPointF at = event->position();
  if (dragging_) {
    const QRectF thumb = c->scrollThumb(scroll_);
    const double travel = c->scrollTrack().width() - thumb.width();
    if (travel > 0)
      setScroll((at.x() - dragOffset_ - c->scrollTrack().left()) / travel * c->maxScroll());
    event->accept();
    return;
  }
  // barAt gets the scroll offset as well, so the bar is looked up where it is drawn now; a
  // negative result means none.
  const int bar = c->barAt(at, scroll_);
  if (bar != hovered_) {
    hovered_ = bar;
    if (bar < 0) QToolTip::hideText();
  }
  if (bar >= 0)
    QToolTip::showText(event->globalPosition().toPoint(), tooltipHtml(bar), this,
                       QRect(at.toPoint(), QSize(1, 1)));
  DiagramSceneWidget::mouseMoveEvent(event);
}

void ChatMermaidXyChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    event->accept();
    return;
  }
  DiagramSceneWidget::mouseReleaseEvent(event);
}

void ChatMermaidXyChartWidget::wheelEvent(QWheelEvent* event) {
  const ChatMermaidXyChartView* c = chart();
  // Only a sideways turn (or Shift with the wheel) scrolls the chart; an upright one scrolls the
  // chat around it.
  double dx = event->pixelDelta().x();
  // Without a pixel delta, half the angle is used: a notch of 120 scrolls 60 pixels.
  if (dx == 0) dx = event->angleDelta().x() / 2.0;
  if (dx == 0 && (event->modifiers() & Qt::ShiftModifier)) dx = event->angleDelta().y() / 2.0;
  if (!c || !c->scrolls() || dx == 0) return event->ignore();
  setScroll(scroll_ - dx);
  event->accept();
}

void ChatMermaidXyChartWidget::leaveEvent(QEvent* event) {
  if (hovered_ >= 0) QToolTip::hideText();
  hovered_ = -1;
  DiagramSceneWidget::leaveEvent(event);
}

} // namespace yorb::diagrams
