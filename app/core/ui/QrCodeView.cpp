#include "core/ui/QrCodeView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace yorb::core {

QrCodeView::QrCodeView(int side, QWidget* parent) : QWidget(parent), side_(side) {
  setFixedSize(side, side);
}

QrCodeView::QrCodeView(int side, int margin, QrErrorLevel level, QWidget* parent)
    : QWidget(parent), side_(side), margin_(std::max(0, margin)), level_(level) {
  setFixedSize(side, side);
}

void QrCodeView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  matrix_ = QrCodeMatrix::encode(text, level_);
  update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A QR code is always dark on white, whatever the theme: scanners expect that contrast.
  painter.fillRect(rect(), Qt::white);
  if (!matrix_) return;
  const int modules = matrix_->size();
  const qreal ratio = devicePixelRatioF();
  // Whole device pixels per module, from a whole device pixel, keep the edges sharp.
  const int side = int(std::max(0, std::min(width(), height()) - 2 * margin_) * ratio);
  const int unitPx = std::max(1, side / modules);
  const qreal unit = unitPx / ratio;
  const qreal drawn = unit * modules;
  const QPointF origin(std::round((width() - drawn) / 2 * ratio) / ratio,
                       std::round((height() - drawn) / 2 * ratio) / ratio);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x)
      if (matrix_->isDark(x, y))
        painter.drawRect(QRectF(origin.x() + x * unit, origin.y() + y * unit, unit, unit));
}

} // namespace yorb::core
