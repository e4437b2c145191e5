/*
 * Draws a usage percentage as a round button and keeps an optional inner ring in step with time.
 * The setters pass their edit through change(), which compares the RingPainter from before and
 * after and asks for a repaint when they differ; paintEvent builds it again from the current
 * fields and theme. Nothing drawn is cached, so a theme change needs no more than an update. The
 * timed ring feeds the inner ring through setSecondaryValue, from a one-shot timer that arms
 * itself again after each run.
 */
#include "chat/ui/CountdownRing.h"

#include "chat/UsageRingMath.h"
#include "core/async/TimerSource.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace yorb::chat {

namespace {

QColor disabledColor(const theme::Theme& t) {
  return theme::withOpacity(t.colors.onSurface, 0.38);
}

// The label centred in `box`: at most two lines of `font`, each one font size high.
void paintRingLabel(QPainter& p, const QRectF& box, const QString& label, const QFont& font,
                    qreal size) {
  // Written as a negation so that a NaN width is turned away too. The box is the ring less 3.5 on
  // each side, so a diameter of 6 gives a width of -1 and no label.
  if (label.isEmpty() || !(box.width() > 0)) return;
  QTextLayout layout(label, font);
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (; lines < 2; ++lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(box.width());
  }
  layout.endLayout();
  // The block is centred by its slots: with size 10 and two lines it starts 10 above the centre,
  // and the second slot begins on it.
  qreal top = box.center().y() - size * lines / 2;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.lineAt(i);
    const qreal glyphs = line.ascent() + line.descent();
    // Centres the glyphs in a slot of one font size; the offset turns negative when they are
    // taller, 12 in a slot of 10 giving -1.
    line.setPosition(QPointF((box.width() - line.naturalTextWidth()) / 2, (size - glyphs) / 2));
    line.draw(&p, QPointF(box.left(), top));
    top += size;
  }
}

} // namespace

CountdownRing::CountdownRing(QString label, qreal value, QColor color, qreal diameter,
                             QWidget* parent)
    : QAbstractButton(parent), label_(std::move(label)), value_(value), color_(color),
      diameter_(diameter > 0 ? diameter : 0) {
  setObjectName(QStringLiteral("countdownRing"));
  // A fractional diameter rounds up, 20.5 to 21, so the arc is not cut; a diameter held as 0 still
  // gives a widget of 1 pixel.
  const int side = qMax(1, int(std::ceil(diameter_)));
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label_);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!disabled_ && tap_) tap_();
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

// The label is compared apart because RingPainter is not given it. Field changes belong inside
// `edit`: one made before the call would already be in the first snapshot and go unnoticed.
void CountdownRing::change(const std::function<void()>& edit) {
  const RingPainter before = ringPainter();
  const QString labelBefore = label_;
  edit();
  if (ringPainter().shouldRepaint(before) || label_ != labelBefore) {
    ++paintRequests_;
    update();
  }
}

void CountdownRing::setLabel(const QString& label) {
  change([&] { label_ = label; });
  setAccessibleName(label_);
}

void CountdownRing::setValue(qreal value) {
  change([&] { value_ = value; });
}

void CountdownRing::setColor(const QColor& color) {
  change([&] { color_ = color; });
}

void CountdownRing::setDisabledRing(bool disabled) {
  change([&] { disabled_ = disabled; });
  setEnabled(!disabled);
  setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void CountdownRing::setSecondaryValue(std::optional<qreal> value) {
  change([&] { secondary_ = value; });
}

RingPainter CountdownRing::ringPainter() const {
  const theme::Theme& t = core::themeOf(this);
  const QColor arc = disabled_ ? disabledColor(t) : color_;
  // The track keeps the ring's own colour, also while disabled.
  const QColor track = theme::withOpacity(color_, 0.12);
  if (!secondary_) return RingPainter(value_, arc, track, kStrokeWidth);
  const QColor inner = disabled_ ? disabledColor(t) : QColor::fromRgba(kInnerGreen);
  return RingPainter(value_, arc, track, kStrokeWidth, secondary_, inner,
                     theme::withOpacity(inner, 0.12));
}

qreal CountdownRing::labelFontSize() const {
  return ringLabelFontSize(label_, diameter_);
}

QSize CountdownRing::sizeHint() const {
  const int side = qMax(1, int(std::ceil(diameter_)));
  return {side, side};
}

bool CountdownRing::hitButton(const QPoint& pos) const {
  const QPointF d = QPointF(pos) - QRectF(rect()).center();
  return std::hypot(d.x(), d.y()) <= diameter_ / 2;
}

void CountdownRing::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  // Hover is not part of RingPainter, so the repaint is asked for directly and paintRequests_ does
  // not count it.
  update();
  QAbstractButton::enterEvent(event);
}

void CountdownRing::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CountdownRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF box(0, 0, diameter_, diameter_);
  // Painted first so that the ring and the label lie over it; a press wins over hover.
  if (!disabled_ && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
    p.drawEllipse(box);
  }
  ringPainter().paint(p, box.size());
  theme::TextStyle style;
  style.size = labelFontSize();
  style.weight = 600;
  style.lineHeight = 1.0;
  p.setPen(disabled_ ? disabledColor(t) : t.colors.onSurface);
  const qreal inset = kStrokeWidth + 1;
  paintRingLabel(p, box.adjusted(inset, 0, -inset, 0), label_, theme::fontFor(style), *style.size);
}

TimedUsageRing::TimedUsageRing(QString label, qreal value, QColor color, qreal diameter,
                               QDateTime resetAt, std::chrono::milliseconds window, QWidget* parent,
                               Clock clock, core::TimerSource* timers)
    : CountdownRing(std::move(label), value, color, diameter, parent), resetAt_(std::move(resetAt)),
      window_(window),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      timers_(timers ? *timers : core::TimerSource::system()) {
  setObjectName(QStringLiteral("timedUsageRing"));
  // Fills the inner ring at once, since the timer first fires after kRebuildMs.
  rebuild();
  scheduleRebuild();
}

void TimedUsageRing::setWindow(QDateTime resetAt, std::chrono::milliseconds window) {
  resetAt_ = std::move(resetAt);
  window_ = window;
  // The pending timer is left alone: arming another here would start a second chain of rebuilds
  // beside the first.
  rebuild();
}

void TimedUsageRing::rebuild() {
  setSecondaryValue(windowElapsedPercent(resetAt_, window_, clock_()));
}

void TimedUsageRing::scheduleRebuild() {
  // Dies with the ring: the timer's context is the ring itself.
  timers_.singleShot(kRebuildMs, this, [this] {
    rebuild();
    scheduleRebuild();
  });
}

} // namespace yorb::chat
