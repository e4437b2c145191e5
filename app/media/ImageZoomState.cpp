/*
 * Does the arithmetic of zooming and panning a picture and relays the resulting zoom state to
 * listeners. The free functions take a transformation and return a new one without keeping
 * anything; TransformationController holds the current one. ImageZoomState stores what a viewer
 * publishes and forwards the host's button presses to the viewer's callbacks. Its signals go out
 * at once, or through the event loop while a layout scope is open.
 */
#include "media/ImageZoomState.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

// Shared by every ImageZoomState; a count rather than a flag, so that leaving an inner scope does
// not end an outer one.
int layoutDepth = 0;

QTransform scaledAt(double scale, double tx, double ty) {
  return QTransform(scale, 0, 0, scale, tx, ty);
}

} // namespace

double zoomScaleOf(const QTransform& m) {
  // The lengths of the matrix rows, so rotation does not alter the result: a quarter turn has m11
  // = 0 and m12 = 1 and still gives 1.
  return std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
}

bool isZoomedOrPanned(const QTransform& m) {
  return std::abs(zoomScaleOf(m) - 1.0) > kZoomEpsilon || std::abs(m.dx()) > kZoomEpsilon ||
         std::abs(m.dy()) > kZoomEpsilon;
}

std::optional<QTransform> scaleAboutPoint(const QTransform& m, QPointF focal, double requested,
                                          const ImageZoomLimits& limits) {
  if (!std::isfinite(requested)) return std::nullopt;
  const double target = std::clamp(requested, limits.minScale, limits.maxScale);
  const double current = zoomScaleOf(m);
  // Comes before the snap to identity: a picture panned at scale 1 and asked for scale 1 gives
  // none and keeps its pan.
  if (std::abs(target - current) < kZoomEpsilon) return std::nullopt;
  if (std::abs(target - 1.0) < kZoomEpsilon) return QTransform();
  if (current <= 0) return std::nullopt;
  // Finds the picture point under the focus and shifts so that it lands there again. From the
  // identity with focus x = 100 and target 2, tx = 100 - 100 / 1 * 2 = -100, and 100 * 2 - 100 is
  // 100 again.
  const double tx = focal.x() - (focal.x() - m.dx()) / current * target;
  const double ty = focal.y() - (focal.y() - m.dy()) / current * target;
  return scaledAt(target, tx, ty);
}

QTransform settledAfterInteraction(const QTransform& m) {
  if (zoomScaleOf(m) <= 1.0 + kZoomEpsilon && isZoomedOrPanned(m)) return QTransform();
  return m;
}

// Small steps must count here, since a slow pinch is made of many factors close to 1. An unusable
// factor or scale returns the transformation as it was.
QTransform pinchAboutPoint(const QTransform& m, QPointF focal, double factor,
                           const ImageZoomLimits& limits) {
  const double current = zoomScaleOf(m);
  if (!std::isfinite(factor) || factor <= 0 || current <= 0) return m;
  const double target = std::clamp(current * factor, limits.minScale, limits.maxScale);
  const double tx = focal.x() - (focal.x() - m.dx()) / current * target;
  const double ty = focal.y() - (focal.y() - m.dy()) / current * target;
  return scaledAt(target, tx, ty);
}

QTransform pannedBy(const QTransform& m, QPointF delta, QSizeF viewport, double margin) {
  const double s = zoomScaleOf(m);
  // The viewport must stay inside the picture's box (the viewport's size) grown by the margin.
  auto keep = [&](double t, double extent) {
    // With extent 400, margin 128 and scale 2 the shift may run from 400 - 528 * 2 = -656 to 256.
    // At small scales low can exceed high, which std::clamp does not allow, so the shift is then
    // left as it is.
    const double low = extent - (extent + margin) * s;
    const double high = margin * s;
    return low <= high ? std::clamp(t, low, high) : t;
  };
  return scaledAt(s, keep(m.dx() + delta.x(), viewport.width()),
                  keep(m.dy() + delta.y(), viewport.height()));
}

bool isDismissSwipe(QPointF start, QPointF end) {
  const QPointF moved = end - start;
  return moved.y() > kDismissSwipeDistance && moved.y() > std::abs(moved.x());
}

double wheelZoomScale(double current, double delta) {
  // A negative delta enlarges: -100 gives about 1.2 times the current scale. The limits are not
  // applied here.
  return current * std::pow(kWheelZoomBase, -delta);
}

void TransformationController::setValue(const QTransform& value) {
  // Stops a listener that writes the same value back from setting off another signal.
  if (value == value_) return;
  value_ = value;
  Q_EMIT changed();
}

void ImageZoomState::zoomIn() {
  if (zoomIn_) zoomIn_();
}

void ImageZoomState::zoomOut() {
  if (zoomOut_) zoomOut_();
}

void ImageZoomState::reset() {
  if (reset_) reset_();
}

void ImageZoomState::publish(ImageZoomPublication publication) {
  if (disposed_) return;
  // These comparisons need the old values, so they come before the assignments. The callbacks are
  // replaced even when listeners hear nothing.
  const bool hadViewer = isAttached();
  const bool moved = std::abs(publication.scale - scale_) >= kZoomEpsilon;
  const bool newMax = std::abs(publication.maxScale - maxScale_) >= kZoomEpsilon;
  const bool restChanged = publication.atIdentity != atIdentity_;
  scale_ = publication.scale;
  minScale_ = publication.minScale;
  maxScale_ = publication.maxScale;
  atIdentity_ = publication.atIdentity;
  zoomIn_ = std::move(publication.zoomIn);
  zoomOut_ = std::move(publication.zoomOut);
  reset_ = std::move(publication.reset);
  if (!hadViewer || moved || newMax || restChanged) notify();
}

void ImageZoomState::detach() {
  if (!isAttached() || disposed_) return;
  zoomIn_ = nullptr;
  zoomOut_ = nullptr;
  reset_ = nullptr;
  notify();
}

void ImageZoomState::dispose() {
  disposed_ = true;
  zoomIn_ = nullptr;
  zoomOut_ = nullptr;
  reset_ = nullptr;
}

void ImageZoomState::notify() {
  if (disposed_) return;
  if (layoutDepth == 0) {
    Q_EMIT changed();
    return;
  }
  // Several changes within one layout pass share a single queued signal, and listeners then read
  // the latest state.
  if (notifyPending_) return;
  notifyPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal, so that a change made by a listener can queue again.
        notifyPending_ = false;
        if (!disposed_) Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

ImageZoomState::LayoutScope::LayoutScope() {
  ++layoutDepth;
}

ImageZoomState::LayoutScope::~LayoutScope() {
  --layoutDepth;
}

bool ImageZoomState::inLayout() {
  return layoutDepth > 0;
}

} // namespace yorb::chat
