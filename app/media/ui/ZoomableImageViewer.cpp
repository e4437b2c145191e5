/*
 * Draws one picture under the transform of a view model and turns mouse, wheel and native gesture
 * events into calls on that model. The model answers through restChanged, which sets the cursor,
 * while the controller's changed signal repaints. Press, move and release form one sequence that
 * shares pressed_, dragging_ and lastAt_. A release without a drag starts tapTimer_, and its
 * timeout becomes the tap, so that a double click can cancel it first. Opening at readable size
 * needs both a picture and a viewport size, so setImage and resizeEvent each try it.
 */
#include "media/ui/ZoomableImageViewer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

namespace yorb::chat {

// The model is a child of this widget and is deleted with it. The closing followRest call sets the
// first cursor without waiting for a signal.
ZoomableImageViewer::ZoomableImageViewer(TransformationController* controller,
                                         ImageZoomState* zoomState, std::function<void()> dismiss,
                                         ImageZoomLimits limits, QWidget* parent)
    : QWidget(parent), model_(new ZoomableImageViewerModel(controller, zoomState,
                                                           std::move(dismiss), limits, this)) {
  setObjectName(QStringLiteral("chat_zoomable_image_viewer"));
  setAttribute(Qt::WA_AcceptTouchEvents, false);
  setMouseTracking(false);
  tapTimer_.setSingleShot(true);
  // The wait is as long as the system allows between the clicks of a double click, so the second
  // press can still stop the timer.
  tapTimer_.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  connect(&tapTimer_, &QTimer::timeout, this, [this] { model_->tap(); });
  connect(model_, &ZoomableImageViewerModel::restChanged, this, &ZoomableImageViewer::followRest);
  if (controller)
    connect(controller, &TransformationController::changed, this, qOverload<>(&QWidget::update));
  followRest(model_->atRest());
}

void ZoomableImageViewer::setImage(const QImage& image) {
  image_ = image;
  if (face_) face_->setVisible(image_.isNull());
  // The check runs once per picture, so a new one has to clear the flag.
  readableChecked_ = false;
  startReadable();
  update();
}

void ZoomableImageViewer::startReadable() {
  const QRectF fitted = fittedImageRect();
  // Returning before the flag is set lets a later resize try again when there was no picture or
  // size yet. Once it is set, further resizes leave the zoom alone.
  if (!opensReadable_ || readableChecked_ || fitted.isEmpty()) return;
  readableChecked_ = true;
  // At the size it was drawn at, where it was made to be read.
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio();
  // The fit fills at least one axis, and half a pixel of slack absorbs rounding. A 1000x4000
  // picture at pixel ratio 1 in a 500x500 viewport is fitted to 125x500, so it is tall, readable
  // is 4000 / 500 = 8 and the anchor is (250, 0).
  const bool tall = fitted.height() >= height() - 0.5;
  const double readable =
      tall ? natural.height() / fitted.height() : natural.width() / fitted.width();
  // A tall picture starts at its top, a wide one at its left.
  const QPointF anchor = tall ? QPointF(fitted.center().x(), fitted.top())
                              : QPointF(fitted.left(), fitted.center().y());
  model_->startReadable(readable, anchor);
}

void ZoomableImageViewer::setFace(QWidget* face) {
  // Setting the same face again must stop here, or the delete below would destroy the widget that
  // is about to be kept.
  if (face_ == face) return;
  delete face_;
  face_ = face;
  if (!face_) return;
  face_->setParent(this);
  // Gestures reach the viewer through the face.
  face_->setAttribute(Qt::WA_TransparentForMouseEvents);
  face_->setGeometry(rect());
  face_->setVisible(image_.isNull());
}

QRectF ZoomableImageViewer::fittedImageRect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  const QSizeF natural = QSizeF(image_.size()) / image_.devicePixelRatio();
  if (natural.isEmpty()) return {};
  // Small pictures are enlarged too. An 800x400 image at pixel ratio 2 counts as 400x200 and, in a
  // 1000x1000 viewport, is drawn 1000x500 at (0, 250).
  const QSizeF shown = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void ZoomableImageViewer::followRest(bool atRest) {
  // The move cursor while the picture can be dragged around.
  setCursor(atRest ? Qt::ArrowCursor : Qt::SizeAllCursor);
  update();
}

bool ZoomableImageViewer::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    // A value of 0.1 passes the factor 1.1 to the model, and a negative value gives a factor below
    // 1.
    case Qt::ZoomNativeGesture:
      // The relative change of this step.
      model_->pinch(gesture->position(), 1.0 + gesture->value());
      return true;
    // This gesture is a single event, so both steps are issued here, the down first because
    // doubleTap takes no position itself.
    case Qt::SmartZoomNativeGesture:
      model_->doubleTapDown(gesture->position());
      model_->doubleTap();
      return true;
    case Qt::EndNativeGesture:
      model_->interactionEnded();
      return true;
    default:
      break;
    }
  }
  return QWidget::event(event);
}

void ZoomableImageViewer::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(model_->transform());
  p.drawImage(fittedImageRect(), image_);
}

void ZoomableImageViewer::resizeEvent(QResizeEvent*) {
  if (face_) face_->setGeometry(rect());
  // Lives until the function returns, so the model's layout and the readable opening both run
  // within it.
  const ImageZoomState::LayoutScope layout;
  model_->layout(QSizeF(size()));
  startReadable();
}

void ZoomableImageViewer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  dragging_ = false;
  // A double click that turned into a drag leaves this flag set, because its release returns
  // earlier. The next press clears it.
  afterDoubleClick_ = false;
  pressAt_ = lastAt_ = event->position();
  // On this desktop the mouse is the pointer that swipes.
  model_->pointerDown(event->position(), true);
  event->accept();
}

void ZoomableImageViewer::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  model_->pointerMove();
  const QPointF at = event->position();
  // lastAt_ follows the pointer before the drag starts too, so the picture does not jump by the
  // threshold. With a distance of 10 and moves to 4, 8 and 12, the drag starts at 12 and pans by
  // 4.
  if (!dragging_ &&
      (at - pressAt_).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
    dragging_ = true;
    tapTimer_.stop();
  }
  if (dragging_) model_->pan(at - lastAt_);
  lastAt_ = at;
}

void ZoomableImageViewer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (model_->pointerUp(event->position())) return; // closed
  if (dragging_) {
    model_->interactionEnded();
    return;
  }
  // The click was already handled as a double tap, so this release must not start the timer and
  // add a tap.
  if (afterDoubleClick_) {
    afterDoubleClick_ = false;
    return;
  }
  tapTimer_.start();
}

void ZoomableImageViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The release of the first click started the timer, and left running it would report a tap as
  // well.
  tapTimer_.stop();
  // The second press of the double click: its release follows.
  pressed_ = true;
  dragging_ = false;
  afterDoubleClick_ = true;
  pressAt_ = lastAt_ = event->position();
  model_->pointerDown(event->position(), true);
  model_->doubleTapDown(event->position());
  model_->doubleTap();
}

void ZoomableImageViewer::wheelEvent(QWheelEvent* event) {
  // Up and away is a negative scroll delta, which zooms in.
  const QPoint pixels = event->pixelDelta();
  // Pixel deltas are preferred, and a plain wheel falls back to the angle. One notch up is an
  // angle delta of (0, 120), which reaches the model as -120 when it zooms.
  const QPointF delta = pixels.isNull() ? QPointF(event->angleDelta()) : QPointF(pixels);
  // Along a long picture the wheel scrolls, as in the chat, and Ctrl with it zooms.
  if (model_->scrollsAlong() && !(event->modifiers() & Qt::ControlModifier))
    model_->pan(delta);
  else
    model_->wheel(-delta.y(), -delta.x(), event->position());
  event->accept();
}

} // namespace yorb::chat
