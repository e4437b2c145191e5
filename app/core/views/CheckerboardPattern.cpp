/*
 * Fills the whole rectangle with the base colour, then paints just the odd squares over it, row by
 * row, under a saved and clipped painter state.
 */
#include "core/views/CheckerboardPattern.h"

#include "core/theme/ThemePalette.h"

#include <QPainter>

#include <cmath>

namespace yorb::core {

void paintCheckerboard(QPainter& painter, const QRectF& rect, qreal cell) {
  if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return;
  if (!(cell > 0) || !std::isfinite(cell)) return;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.fillRect(rect, theme::checkerboard::kBase);
  // Rounded up: a width of 30 with cell 12 gives 3 columns, and the clip cuts the third at 30.
  const int columns = int(std::ceil(rect.width() / cell));
  const int rows = int(std::ceil(rect.height() / cell));
  for (int j = 0; j < rows; ++j)
    for (int i = (j + 1) % 2; i < columns; i += 2)
      painter.fillRect(QRectF(rect.left() + i * cell, rect.top() + j * cell, cell, cell),
                       theme::checkerboard::kCell);
  painter.restore();
}

} // namespace yorb::core
