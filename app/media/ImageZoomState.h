#pragma once

// The zoom of a full-screen picture: the transformation the viewer and its host share, the
// arithmetic of zooming about a point and of settling, and the published zoom state through which
// the viewer tells the host's zoom buttons (and a gallery's swipe lock) how far it is zoomed.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <optional>

namespace yorb::chat {

// The viewer's fixed numbers.
struct ImageZoomLimits {
  double minScale = 1.0;
  double maxScale = 6.0;
  double doubleTapScale = 2.5;
  double boundaryMargin = 128;
};

// Differences below this count as none.
inline constexpr double kZoomEpsilon = 0.001;
// What the zoom buttons multiply the scale by.
inline constexpr double kZoomInFactor = 1.6;
inline constexpr double kZoomOutFactor = 0.625;
// A wheel step of delta d multiplies the scale by this to the power of -d.
inline constexpr double kWheelZoomBase = 1.0018;
// A dismissing swipe goes down by more than this.
inline constexpr double kDismissSwipeDistance = 120;

// The largest axis scale of the transformation.
double zoomScaleOf(const QTransform& m);
// Scaled by more than 0.001 away from 1, or moved by more than 0.001 on either axis.
bool isZoomedOrPanned(const QTransform& m);
// The transformation after zooming about `focal` (viewport coordinates) to `requested`, clamped
// to the limits; none when the scale would change by less than 0.001 (nothing happens). A target
// within 0.001 of 1 is the identity. The point under the focus stays where it is.
std::optional<QTransform> scaleAboutPoint(const QTransform& m, QPointF focal, double requested,
                                          const ImageZoomLimits& limits);
// The end of a pan or pinch: a picture left at scale 1.001 or less but still moved goes back to
// the identity; anything else stays.
QTransform settledAfterInteraction(const QTransform& m);
// A pinch step: the scale multiplied by `factor` about `focal`, clamped, without the snapping
// rules of scaleAboutPoint (the end of the pinch settles).
QTransform pinchAboutPoint(const QTransform& m, QPointF focal, double factor,
                           const ImageZoomLimits& limits);
// The transformation moved by `delta`, kept so that the viewport stays inside the picture's box
// grown by the boundary margin.
QTransform pannedBy(const QTransform& m, QPointF delta, QSizeF viewport, double margin);
// A drag from `start` to `end` that closes the picture: more than 120 down, and more down than
// sideways.
bool isDismissSwipe(QPointF start, QPointF end);
// The scale a wheel step asks for: the current one times 1.0018 to the power of -delta.
double wheelZoomScale(double current, double delta);

// The transformation of the picture, shared by the viewer and its host.
class TransformationController : public QObject {
  Q_OBJECT
public:
  explicit TransformationController(QObject* parent = nullptr) : QObject(parent) {}

  const QTransform& value() const { return value_; }
  void setValue(const QTransform& value);

Q_SIGNALS:
  void changed();

private:
  QTransform value_;
};

// What a viewer publishes.
struct ImageZoomPublication {
  double scale = 1.0;
  double minScale = 1.0;
  double maxScale = 6.0;
  bool atIdentity = true;
  std::function<void()> zoomIn;
  std::function<void()> zoomOut;
  std::function<void()> reset;
};

// The zoom state a viewer publishes and its host reads: the scale, the limits, whether the
// picture is at rest, and the viewer's three actions (none until a viewer is attached). The same
// object serves the preview's zoom bar and a gallery's swipe lock.
class ImageZoomState : public QObject {
  Q_OBJECT
public:
  explicit ImageZoomState(QObject* parent = nullptr) : QObject(parent) {}

  double scale() const { return scale_; }
  double minScale() const { return minScale_; }
  double maxScale() const { return maxScale_; }
  bool atIdentity() const { return atIdentity_; }
  bool isAttached() const { return bool(zoomIn_); }
  bool isDisposed() const { return disposed_; }

  bool canZoomIn() const { return isAttached() && scale_ < maxScale_ - kZoomEpsilon; }
  bool canZoomOut() const { return isAttached() && scale_ > 1.0 + kZoomEpsilon; }
  // The attached viewer's actions; nothing without one.
  void zoomIn();
  void zoomOut();
  void reset();

  // Takes what the viewer publishes. Listeners hear of it only when there was no viewer before,
  // the scale moved by 0.001 or more, the maximum changed, or the picture came to or left rest.
  void publish(ImageZoomPublication publication);
  // The viewer goes: its actions are removed and listeners told. Nothing when none is attached.
  void detach();
  // The host goes: nothing is told after this, not even a notification already waiting.
  void dispose();

  // While a layout pass runs, notifications wait until it has ended, so that no listener changes
  // widgets in the middle of it.
  class LayoutScope {
  public:
    LayoutScope();
    ~LayoutScope();
    LayoutScope(const LayoutScope&) = delete;
    LayoutScope& operator=(const LayoutScope&) = delete;
  };
  static bool inLayout();

Q_SIGNALS:
  void changed();

private:
  void notify();

  double scale_ = 1.0;
  double minScale_ = 1.0;
  double maxScale_ = 1.0;
  bool atIdentity_ = true;
  std::function<void()> zoomIn_;
  std::function<void()> zoomOut_;
  std::function<void()> reset_;
  bool disposed_ = false;
  bool notifyPending_ = false;
};

// The name the picture viewers' states use for the same object.
using ZoomControlsModel = ImageZoomState;

} // namespace yorb::chat
