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
//
// Pictures are also shared across the process by kind, size, pixel ratio, render hints and key:
// a list builds many boxes of the same look and size, and a new one then paints from a picture
// another box drew. The kind tells apart callers whose keys could coincide but whose drawing
// differs; `paint` must depend on nothing but the size and what the key covers.
class CachedFramePainting {
public:
  // `kind` names what draws the frame (a string literal: it is kept, not copied).
  explicit CachedFramePainting(const char* kind) : kind_(kind) {}

  // Draws what `paint` draws into a box of `size` at the painter's origin; `paint` gets a
  // painter over a transparent picture of that size, in the same logical coordinates.
  void draw(QPainter& painter, QSize size, size_t key, const std::function<void(QPainter&)>& paint);
  void clear() { image_ = {}; }

  // The shared pictures, for tests: how many are held and their bytes.
  static int sharedCount();
  static qsizetype sharedBytes();
  static void clearShared();

private:
  const char* kind_;
  QImage image_;
  size_t key_ = 0;
  int hints_ = 0;
};

} // namespace yorb::core
