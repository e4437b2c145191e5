#include "core/ui/CheckerboardBackdrop.h"

#include "core/views/CheckerboardPattern.h"

#include <QPainter>

namespace yorb::core {

CheckerboardBackdrop::CheckerboardBackdrop(qreal cell, QWidget* parent)
    : QWidget(parent), cell_(cell) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // It covers every pixel it owns: nothing below needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CheckerboardBackdrop::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCheckerboard(p, QRectF(rect()), cell_);
}

} // namespace yorb::core
