#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace yorb::core {

// Paints the soft shadow of a rounded box: `box` blurred by `blur` logical pixels, moved down by
// `offsetY`, in `color` (its alpha is the shadow's strength). Shadow images are cached by shape.
void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, const QColor& color,
                     qreal offsetY, qreal blur);

} // namespace yorb::core
