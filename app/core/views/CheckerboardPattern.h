#pragma once

#include <QRectF>

class QPainter;

namespace yorb::core {

// The checkerboard behind transparent pictures: `rect` filled with the base grey and every
// `cell` x `cell` square, counted from its top-left corner, whose row and column add up to an odd
// number in the darker grey; clipped to `rect`, the painter's state kept. Nothing for an empty
// rectangle.
void paintCheckerboard(QPainter& painter, const QRectF& rect, qreal cell = 12);

} // namespace yorb::core
