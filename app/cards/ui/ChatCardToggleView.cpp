/*
 * Draws a rounded, tinted card whose content a subclass builds through buildContent(), and folds
 * it by animating the height it reports to its layout. rebuild() swaps the content and may start
 * the animation; heightForWidth() then answers with shownHeight_ while that is not negative, and
 * with the content's own height otherwise. A left press and release inside the tap target calls
 * the subclass's toggle().
 */
#include "cards/ui/ChatCardToggleView.h"

#include "core/theme/ThemePalette.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace yorb::cards {

// The card starts empty: buildContent() is pure virtual and cannot be reached from here, so a
// subclass has to call rebuild() once its own state is ready.
ChatCardToggleView::ChatCardToggleView(QColor accent, int minWidth, int maxWidth, int durationMs,
                                       QWidget* parent)
    : QWidget(parent), accent_(std::move(accent)), maxWidth_(maxWidth), durationMs_(durationMs) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (minWidth > 0) setMinimumWidth(minWidth);
  setMaximumWidth(maxWidth);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

bool ChatCardToggleView::animating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

int ChatCardToggleView::contentHeight(int width) const {
  if (!content_) return 0;
  // A negative height means the content cannot tell one for this width; its size hint then
  // decides.
  const int h = content_->hasHeightForWidth() ? content_->heightForWidth(width) : -1;
  return h >= 0 ? h : content_->sizeHint().height();
}

int ChatCardToggleView::heightForWidth(int width) const {
  return shownHeight_ >= 0 ? shownHeight_ : contentHeight(width);
}

QSize ChatCardToggleView::sizeHint() const {
  const int w = qBound(minimumWidth(), content_ ? content_->sizeHint().width() : 0, maxWidth_);
  return {w, heightForWidth(w)};
}

QSize ChatCardToggleView::minimumSizeHint() const {
  return {minimumWidth(), 0};
}

void ChatCardToggleView::setTapTarget(QWidget* target) {
  tapTarget_ = target;
  setCursor(target ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ChatCardToggleView::rebuild(bool animate) {
  // The current height, even halfway through a running animation, so a second toggle goes on from
  // there without a jump. With no earlier content it is -1 and nothing animates.
  const int from = content_ ? height() : -1;
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  // Cleared before buildContent(), so that a target set while building survives.
  tapTarget_ = nullptr;
  content_ = buildContent();
  content_->setParent(this);
  content_->setGeometry(0, 0, width(), contentHeight(width()));
  content_->show();
  if (animate && from >= 0 && isVisible()) {
    if (!animation_) {
      animation_ = new QVariantAnimation(this);
      animation_->setEasingCurve(QEasingCurve::OutCubic);
      connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownHeight_ = v.toInt();
        updateGeometry();
      });
      connect(animation_, &QVariantAnimation::finished, this, [this] {
        shownHeight_ = -1;
        updateGeometry();
      });
    }
    animation_->stop();
    animation_->setDuration(durationMs_);
    animation_->setStartValue(from);
    animation_->setEndValue(contentHeight(width()));
    shownHeight_ = from;
    animation_->start();
  } else {
    shownHeight_ = -1;
  }
  updateGeometry();
  update();
}

void ChatCardToggleView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(theme::withOpacity(accent_, 0.18), 1));
  p.setBrush(theme::withOpacity(accent_, 0.08));
  p.drawRoundedRect(r, 12, 12);
}

void ChatCardToggleView::resizeEvent(QResizeEvent*) {
  // The content keeps its full height while the card is shorter, which is what clips it during
  // folding.
  if (content_) content_->setGeometry(0, 0, width(), contentHeight(width()));
}

bool ChatCardToggleView::inTapTarget(const QPointF& point) const {
  if (!tapTarget_) return false;
  const QRect area(tapTarget_->mapTo(this, QPoint(0, 0)), tapTarget_->size());
  return area.contains(point.toPoint());
}

void ChatCardToggleView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton && inTapTarget(event->position());
  if (pressed_)
    event->accept();
  else
    QWidget::mousePressEvent(event);
}

void ChatCardToggleView::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && event->button() == Qt::LeftButton && inTapTarget(event->position());
  // Reset before toggle(), so one press toggles at most once.
  pressed_ = false;
  if (!tap) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  toggle();
}

} // namespace yorb::cards
