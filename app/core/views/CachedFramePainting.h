#pragma once

#include <QImage>
#include <QSize>

#include <functional>

class QPainter;

namespace yorb::core {

// A widget's painted frame (a rounded box with its border) kept as a picture: antialiased
// strokes and fills of a large rounded shape are costly to rasterize on every repaint, while
// copying the same pixels is not. The picture is painted again only when the size, the device
// pixel ratio or the caller's key (its colours, radii, widths) change.
class CachedFramePainting {
public:
  // Draws what `paint` draws into a box of `size` at the painter's origin; `paint` gets a
  // painter over a transparent picture of that size, in the same logical coordinates.
  void draw(QPainter& painter, QSize size, size_t key, const std::function<void(QPainter&)>& paint);
  void clear() { image_ = {}; }

private:
  QImage image_;
  size_t key_ = 0;
};

} // namespace yorb::core
