#pragma once

// What the zoomable picture viewer does with the pointer, the wheel and its buttons, apart from
// drawing: it follows the shared transformation, publishes into the zoom state, zooms about a
// point, pans within the boundary margin, and decides when a tap or a downward drag closes the
// picture. The viewer widget only turns events into these calls.

#include "media/ImageZoomState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace yorb::chat {

class ZoomableImageViewerModel : public QObject {
  Q_OBJECT
public:
  ZoomableImageViewerModel(TransformationController* controller, ImageZoomState* zoomState,
                           std::function<void()> dismiss, ImageZoomLimits limits = {},
                           QObject* parent = nullptr);
  ~ZoomableImageViewerModel() override;

  const ImageZoomLimits& limits() const { return limits_; }
  TransformationController* controller() const { return controller_; }
  ImageZoomState* zoomState() const { return zoomState_; }
  // The host hands over another controller: it takes the old one's transformation, so the
  // picture keeps its zoom and offset.
  void setController(TransformationController* controller);
  // The host hands over another zoom state: the old one loses the viewer, the new one hears of it.
  void setZoomState(ImageZoomState* zoomState);
  void setDismissAction(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

  // The viewport's size of the last layout (0 x 0 before one); publishes.
  void layout(QSizeF viewport);
  QSizeF viewport() const { return viewport_; }
  QTransform transform() const;
  bool isTransformed() const { return isZoomedOrPanned(transform()); }
  bool atRest() const { return atRest_; }
  void publish();

  void scaleAbout(QPointF focal, double requested);
  // A picture that fitting would shrink past reading (a long diagram): it opens at `readable`
  // with `anchor` (its start) in place, zooms to a few times that and out to the whole, and the
  // wheel scrolls along it.
  void startReadable(double readable, QPointF anchor);
  bool scrollsAlong() const { return scrollsAlong_; }
  // About the viewport's centre; nothing before the first layout.
  void zoomBy(double factor);
  void reset();

  // Gestures.
  void doubleTapDown(QPointF position) { doubleTapAt_ = position; }
  // Back to the identity when zoomed or moved, else to the double-tap scale about where it went
  // down (the centre when unknown).
  void doubleTap();
  // A tap closes the picture at rest and does nothing on a zoomed one; true when it closed.
  bool tap();
  // A wheel step (vertical delta, or the horizontal one when that is 0) zooms about `position`
  // (the viewport's centre when none); scrolling up zooms in.
  void wheel(double deltaY, double deltaX, std::optional<QPointF> position);
  // A pointer goes down. Only the first pointer of a picture at rest may become a closing swipe;
  // `swipes` says whether this kind of pointer swipes at all.
  void pointerDown(QPointF position, bool swipes = true);
  void pointerMove();
  // True when this release ended a closing swipe (the dismiss action has run).
  bool pointerUp(QPointF position);
  void pointerCancel();
  int pointerCount() const { return pointers_; }
  bool tracksSwipe() const { return tracking_; }
  // Panning moves only a zoomed or moved picture.
  void pan(QPointF delta);
  void pinch(QPointF focal, double factor);
  // The end of a pan or pinch: a picture left at scale 1.001 or less snaps back.
  void interactionEnded();

Q_SIGNALS:
  // The picture came to rest or left it.
  void restChanged(bool atRest);

private:
  void followTransformation();
  void setTransform(const QTransform& value);

  QPointer<TransformationController> controller_;
  QPointer<ImageZoomState> zoomState_;
  std::function<void()> dismiss_;
  ImageZoomLimits limits_;
  QSizeF viewport_;
  bool atRest_ = true;
  int pointers_ = 0;
  std::optional<QPointF> swipeStart_;
  bool tracking_ = false;
  std::optional<QPointF> doubleTapAt_;
  bool scrollsAlong_ = false;
};

} // namespace yorb::chat
