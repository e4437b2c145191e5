/*
 * Drives a tile's painted offset with a single QVariantAnimation that is reused from one slide to
 * the next. The list's offset and counter come in through update, the animation's ticks go out as
 * offsetChanged, and running_ decides whether offset() reads the animation or answers 0.
 */
#include "conversations/ConversationTileSlide.h"

#include "conversations/ConversationTileMoves.h"
#include "conversations/ConversationsTabTriggers.h"

#include <QPointF>
#include <QVariantAnimation>

#include <cmath>

namespace yorb::conversations {

QEasingCurve easeOutCubicCurve() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
  return curve;
}

ConversationTileSlide::ConversationTileSlide(int moveToken, QObject* parent)
    : QObject(parent), animation_(new QVariantAnimation(this)), token_(moveToken) {
  animation_->setDuration(kTileSlideMs);
  animation_->setEasingCurve(easeOutCubicCurve());
  animation_->setEndValue(0.0);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { Q_EMIT offsetChanged(v.toReal()); });
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    running_ = false;
    Q_EMIT offsetChanged(0);
  });
}

qreal ConversationTileSlide::offset() const {
  return running_ ? animation_->currentValue().toReal() : 0;
}

bool ConversationTileSlide::isRunning() const {
  return animation_->state() == QAbstractAnimation::Running;
}

void ConversationTileSlide::update(qreal startOffset, int moveToken, bool settled) {
  // Taking the counter here keeps a later unsettled update with the same counter from starting
  // that slide.
  if (settled) {
    token_ = moveToken;
    if (std::abs(offset()) < kMinAnimatedShift && !isRunning()) return;
    animation_->stop();
    running_ = false;
    Q_EMIT offsetChanged(0);
    return;
  }
  if (moveToken == token_) return;
  token_ = moveToken;
  // A tile still moving continues from where it is.
  const qreal from = startOffset + offset();
  if (std::abs(from) < kMinAnimatedShift) return;
  animation_->stop();
  // With 30 px left of the old slide and a new start offset of 82, the tile starts at 112 and does
  // not jump.
  animation_->setStartValue(from);
  animation_->setEndValue(0.0);
  // Set before the clock is reset, so a listener that calls offset() during a value change reads
  // the animation and not 0.
  running_ = true;
  animation_->setCurrentTime(0);
  animation_->start();
  Q_EMIT offsetChanged(from);
}

} // namespace yorb::conversations
