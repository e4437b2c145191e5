#include "agentrun/ui/StreamPendingIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace yorb::agentrun {

StreamPendingIndicator::StreamPendingIndicator(QColor color, int dotSize, int gap, QWidget* parent)
    : QWidget(parent), color_(color), dot_(dotSize), gap_(gap),
      animation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("stream_pending_indicator"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(kCycleMs);
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  animation_->start();
}

int StreamPendingIndicator::litDot() const {
  return std::clamp(int(animation_->currentValue().toDouble() * 3), 0, 2);
}

QSize StreamPendingIndicator::sizeHint() const {
  return {3 * dot_ + 2 * gap_, dot_};
}

void StreamPendingIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const int lit = litDot();
  for (int i = 0; i < 3; ++i) {
    QColor c = color_;
    c.setAlphaF(color_.alphaF() * (i == lit ? 1.0 : 0.28));
    p.setBrush(c);
    p.drawEllipse(QRectF(i * (dot_ + gap_), 0, dot_, dot_));
  }
}

} // namespace yorb::agentrun
