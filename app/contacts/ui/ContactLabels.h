#pragma once

#include "core/ui/ThemedLabel.h"

#include <QColor>
#include <QString>

namespace yorb::contacts {

// `color` at `alpha`.
QColor fadedColor(QColor color, qreal alpha);

// A plain-text label of the contacts screens: the Theme's body text at `size` and `weight`, its ink
// at `alpha`.
core::ThemedLabel* contactLabel(const QString& text, qreal size, int weight, qreal alpha = 1.0);

} // namespace yorb::contacts
