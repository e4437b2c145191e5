/*
 * Turns taps, wheel steps, pinches, drags and swipes into changes of one transformation and
 * publishes the resulting zoom. The controller holds the transform: gestures write to it, and its
 * changed signal leads to followTransformation, which publishes and reports when the picture
 * enters or leaves rest. The viewport from layout() supplies the centre for zooming and the bounds
 * for panning, so it has to be known before those work as meant. Pointers are counted, so each
 * pointerDown needs a pointerUp or pointerCancel.
 */
#include "media/ZoomableImageViewerModel.h"

#include <cmath>

namespace yorb::chat {

ZoomableImageViewerModel::ZoomableImageViewerModel(TransformationController* controller,
                                                   ImageZoomState* zoomState,
                                                   std::function<void()> dismiss,
                                                   ImageZoomLimits limits, QObject* parent)
    : QObject(parent), zoomState_(zoomState), dismiss_(std::move(dismiss)), limits_(limits) {
  setController(controller);
  // Taken from the controller's present value, so one that arrives already zoomed raises no
  // restChanged until it comes to rest.
  atRest_ = !isTransformed();
}

ZoomableImageViewerModel::~ZoomableImageViewerModel() {
  if (zoomState_) zoomState_->detach();
}

void ZoomableImageViewerModel::setController(TransformationController* controller) {
  if (controller == controller_) return;
  const bool handover = bool(controller_);
  if (controller_) {
    disconnect(controller_, nullptr, this, nullptr);
    // Copied after the old connection is cut and before the new one is made, so the copy itself
    // triggers nothing here; followTransformation then runs once at the end.
    if (controller) controller->setValue(controller_->value());
  }
  controller_ = controller;
  if (controller_)
    connect(controller_, &TransformationController::changed, this,
            &ZoomableImageViewerModel::followTransformation);
  // A new viewer only listens; it publishes from its first layout on.
  if (handover) followTransformation();
}

void ZoomableImageViewerModel::setZoomState(ImageZoomState* zoomState) {
  if (zoomState == zoomState_) return;
  if (zoomState_) zoomState_->detach();
  zoomState_ = zoomState;
  publish();
}

QTransform ZoomableImageViewerModel::transform() const {
  return controller_ ? controller_->value() : QTransform();
}

void ZoomableImageViewerModel::setTransform(const QTransform& value) {
  if (controller_) controller_->setValue(value);
}

void ZoomableImageViewerModel::followTransformation() {
  // Published on every change, while restChanged goes out only when the rest state flips.
  publish();
  const bool rest = !isTransformed();
  if (rest == atRest_) return;
  atRest_ = rest;
  Q_EMIT restChanged(atRest_);
}

void ZoomableImageViewerModel::layout(QSizeF viewport) {
  // An infinite or NaN side makes the whole viewport empty, which turns zoomBy off until a usable
  // layout comes.
  const bool finite = std::isfinite(viewport.width()) && std::isfinite(viewport.height());
  viewport_ = finite ? viewport.expandedTo(QSizeF(0, 0)) : QSizeF(0, 0);
  publish();
}

void ZoomableImageViewerModel::publish() {
  if (!zoomState_) return;
  ImageZoomPublication p;
  p.scale = zoomScaleOf(transform());
  p.minScale = limits_.minScale;
  p.maxScale = limits_.maxScale;
  p.atIdentity = !isTransformed();
  // The callbacks are handed to the zoom state and may be called after the viewer is gone; the
  // guarded pointer makes them do nothing then.
  const QPointer<ZoomableImageViewerModel> self(this);
  p.zoomIn = [self] {
    if (self) self->zoomBy(kZoomInFactor);
  };
  p.zoomOut = [self] {
    if (self) self->zoomBy(kZoomOutFactor);
  };
  p.reset = [self] {
    if (self) self->reset();
  };
  zoomState_->publish(std::move(p));
}

void ZoomableImageViewerModel::scaleAbout(QPointF focal, double requested) {
  if (const std::optional<QTransform> next =
          scaleAboutPoint(transform(), focal, requested, limits_))
    setTransform(*next);
}

// Starts at a scale beyond the usual maximum, for a picture that cannot be read below it. The
// limit is raised first because scaleAboutPoint is given limits_: a maximum of 5 and a readable
// scale of 6 give a new maximum of 24. A scale within the limit changes nothing, so repeating the
// call has no effect.
void ZoomableImageViewerModel::startReadable(double readable, QPointF anchor) {
  if (!std::isfinite(readable) || readable <= limits_.maxScale) return;
  constexpr double kPastReadable = 4;
  limits_.maxScale = readable * kPastReadable;
  scrollsAlong_ = true;
  if (const std::optional<QTransform> start =
          scaleAboutPoint(QTransform(), anchor, readable, limits_))
    setTransform(*start);
  // The raised maximum has to reach the zoom state even when the transform stayed as it was.
  publish();
}

void ZoomableImageViewerModel::zoomBy(double factor) {
  if (viewport_.width() <= 0 && viewport_.height() <= 0) return;
  const QPointF centre(viewport_.width() / 2, viewport_.height() / 2);
  scaleAbout(centre, zoomScaleOf(transform()) * factor);
}

void ZoomableImageViewerModel::reset() {
  setTransform(QTransform());
}

void ZoomableImageViewerModel::doubleTap() {
  if (isTransformed()) {
    reset();
  } else {
    const QPointF centre(viewport_.width() / 2, viewport_.height() / 2);
    scaleAbout(doubleTapAt_.value_or(centre), limits_.doubleTapScale);
  }
  // A remembered point serves one double tap, and is dropped after a reset too; without one the
  // next zooms about the centre.
  doubleTapAt_.reset();
}

bool ZoomableImageViewerModel::tap() {
  if (isTransformed() || !dismiss_) return false;
  dismiss_();
  return true;
}

void ZoomableImageViewerModel::wheel(double deltaY, double deltaX,
                                     std::optional<QPointF> position) {
  // Sideways movement counts only when there is no vertical part.
  const double d = deltaY != 0 ? deltaY : deltaX;
  if (d == 0 || !std::isfinite(d)) return;
  const QPointF focal = position.value_or(QPointF(viewport_.width() / 2, viewport_.height() / 2));
  scaleAbout(focal, wheelZoomScale(zoomScaleOf(transform()), d));
}

void ZoomableImageViewerModel::pointerDown(QPointF position, bool swipes) {
  // Only the first pointer on a picture at rest can begin a swipe. A second one ends the tracking,
  // and lifting it does not bring the swipe back: all pointers must go up first.
  if (pointers_ == 0 && swipes && !isTransformed()) {
    tracking_ = true;
    swipeStart_ = position;
  } else {
    tracking_ = false;
  }
  ++pointers_;
}

void ZoomableImageViewerModel::pointerMove() {
  if (pointers_ > 1) tracking_ = false;
}

bool ZoomableImageViewerModel::pointerUp(QPointF position) {
  // Copied because the last pointer going up clears both before the swipe is judged, so the state
  // is already reset when dismiss_() runs.
  const bool wasTracking = tracking_;
  const std::optional<QPointF> start = swipeStart_;
  // Held at 0, since a negative count after a stray release would keep the next press from
  // counting as the first.
  pointers_ = std::max(0, pointers_ - 1);
  if (pointers_ == 0) {
    tracking_ = false;
    swipeStart_.reset();
  }
  if (!wasTracking || !start || !isDismissSwipe(*start, position) || !dismiss_) return false;
  dismiss_();
  return true;
}

void ZoomableImageViewerModel::pointerCancel() {
  pointers_ = std::max(0, pointers_ - 1);
  if (pointers_ == 0) {
    tracking_ = false;
    swipeStart_.reset();
  }
}

void ZoomableImageViewerModel::pan(QPointF delta) {
  if (!isTransformed()) return;
  setTransform(pannedBy(transform(), delta, viewport_, limits_.boundaryMargin));
}

void ZoomableImageViewerModel::pinch(QPointF focal, double factor) {
  // A pinch is no swipe.
  tracking_ = false;
  setTransform(pinchAboutPoint(transform(), focal, factor, limits_));
}

void ZoomableImageViewerModel::interactionEnded() {
  const QTransform settled = settledAfterInteraction(transform());
  // Written back only if settling moved something, which spares a needless round through the
  // controller.
  if (settled != transform()) setTransform(settled);
}

} // namespace yorb::chat
