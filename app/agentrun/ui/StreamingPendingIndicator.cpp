#include "agentrun/ui/StreamingPendingIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace yorb::agentrun {

StreamingPendingIndicator::StreamingPendingIndicator(const QColor& color, int dotSize, int gap,
                                                     QWidget* parent)
    : QWidget(parent), color_(color), dotSize_(dotSize), gap_(gap),
      cycle_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("stream_pending_indicator"));
  setFixedSize(3 * dotSize_ + 2 * gap_, dotSize_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  cycle_->setStartValue(0.0);
  cycle_->setEndValue(1.0);
  cycle_->setDuration(kCycleMs);
  cycle_->setLoopCount(-1);
  connect(cycle_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  cycle_->start();
}

int StreamingPendingIndicator::activeDot(qreal cycleValue) {
  return int(std::floor(cycleValue * 3)) % 3;
}

qreal StreamingPendingIndicator::dotOpacity(qreal cycleValue, int dot) {
  const int active = activeDot(cycleValue);
  const qreal segmentStart = std::floor(cycleValue * 3) / 3;
  const qreal sinceLit = (cycleValue - segmentStart) * kCycleMs;
  const qreal t = std::clamp(sinceLit / kFadeMs, 0.0, 1.0);
  if (dot == active) return kIdleOpacity + (1.0 - kIdleOpacity) * t;
  if (dot == (active + 2) % 3) return 1.0 - (1.0 - kIdleOpacity) * t;
  return kIdleOpacity;
}

void StreamingPendingIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  const qreal value = cycle_->currentValue().toReal();
  const qreal top = (height() - dotSize_) / 2.0;
  for (int dot = 0; dot < 3; ++dot) {
    painter.setOpacity(dotOpacity(value, dot));
    painter.drawEllipse(QRectF(dot * (dotSize_ + gap_), top, dotSize_, dotSize_));
  }
}

} // namespace yorb::agentrun
