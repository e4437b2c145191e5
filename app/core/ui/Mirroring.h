#pragma once

// Placement for widgets that paint or place by hand: positions worked out from the leading edge
// (the left, as written for left-to-right text) and turned into the widget's own coordinates, so
// that a right-to-left interface shows them mirrored.

#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace yorb::core {

class Mirror {
public:
  // Within a widget's width, in its direction.
  explicit Mirror(const QWidget* widget) : width_(widget->width()), rtl_(widget->isRightToLeft()) {}
  Mirror(qreal width, bool rtl) : width_(width), rtl_(rtl) {}

  bool rtl() const { return rtl_; }
  qreal width() const { return width_; }

  // The left edge of something `w` wide that starts `x` from the leading edge.
  qreal x(qreal x, qreal w = 0) const { return rtl_ ? width_ - x - w : x; }
  int x(int x, int w = 0) const { return rtl_ ? int(width_) - x - w : x; }
  QRectF rect(const QRectF& r) const {
    return rtl_ ? QRectF(width_ - r.x() - r.width(), r.y(), r.width(), r.height()) : r;
  }
  QRect rect(const QRect& r) const {
    return rtl_ ? QRect(int(width_) - r.x() - r.width(), r.y(), r.width(), r.height()) : r;
  }
  // Margins given for the leading and trailing sides, as left and right.
  QMargins margins(const QMargins& m) const {
    return rtl_ ? QMargins(m.right(), m.top(), m.left(), m.bottom()) : m;
  }

private:
  qreal width_;
  bool rtl_;
};

// Margins given for the leading and trailing sides, as the widget's left and right.
inline QMargins visualMargins(const QWidget* widget, const QMargins& m) {
  return Mirror(widget).margins(m);
}

// Runs `apply` now and again whenever `widget`'s layout direction changes, for as long as the
// widget lives: for what Qt leaves unmirrored, such as contents and text margins.
void followLayoutDirection(QWidget* widget, std::function<void()> apply);

} // namespace yorb::core
