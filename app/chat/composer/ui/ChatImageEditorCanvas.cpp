/*
 * Turns mouse, touch, wheel and trackpad input into calls on the editor state, and paints what
 * that state holds. Mouse and touch share one path: a press is remembered, movement past a small
 * slop starts a gesture, and a release either ends the gesture or is reported as a tap. Two or
 * more fingers, or a native zoom gesture, drive a pinch whose factor is relative to its start.
 * Each change of the state schedules a repaint, so the handlers do not repaint themselves.
 */
#include "chat/composer/ui/ChatImageEditorCanvas.h"

#include "chat/composer/ChatImageEditorPainter.h"
#include "chat/composer/ChatImageEditorState.h"

#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

namespace yorb::chat {

namespace {

// Movement below this is still a tap, as a precise pointer's pan slop.
constexpr qreal kSlop = 2;
// The mouse has no touch point id, so it is tracked in the state under this one.
constexpr int kMousePointer = -1;
// One wheel notch (120 eighths of a degree) scrolls about 100 logical pixels.
constexpr qreal kPixelsPerNotch = 100;

// The mean position of the fingers still down. Points at (10, 10) and (30, 10) give (20, 10); with
// all fingers lifted the result is (0, 0), which is no real position.
QPointF centroid(const QList<QEventPoint>& points) {
  QPointF sum;
  int n = 0;
  for (const QEventPoint& p : points)
    if (p.state() != QEventPoint::Released) {
      sum += p.position();
      ++n;
    }
  return n > 0 ? sum / n : QPointF();
}

// The mean distance of the fingers from the focal point: 10 for the two points above. If they
// spread to (0, 10) and (40, 10) it becomes 20, a pinch factor of 2.
qreal span(const QList<QEventPoint>& points, QPointF focal) {
  qreal sum = 0;
  int n = 0;
  for (const QEventPoint& p : points)
    if (p.state() != QEventPoint::Released) {
      sum += QLineF(p.position(), focal).length();
      ++n;
    }
  return n > 0 ? sum / n : 0;
}

} // namespace

ChatImageEditorCanvas::ChatImageEditorCanvas(ChatImageEditorState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("chat_image_editor_canvas"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without this attribute Qt sends the widget no touch events, and event() would see no fingers.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setMouseTracking(false);
  connect(state_, &ChatImageEditorState::changed, this, qOverload<>(&QWidget::update));
}

void ChatImageEditorCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ChatImageEditorPainter::paintCanvas(painter, QSizeF(size()), *state_);
}

void ChatImageEditorCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Uses the same size that paintEvent draws with, so positions and picture agree.
  state_->setViewportSize(QSizeF(size()));
}

void ChatImageEditorCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressed_) return;
  // Touch screens send their own events; their synthesized mouse copies would count twice.
  if (event->source() != Qt::MouseEventNotSynthesized && touchCount_ > 0) return;
  pressed_ = true;
  started_ = false;
  pressAt_ = event->position();
  state_->trackPointer(kMousePointer);
}

void ChatImageEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pointerMoved(event->position());
}

void ChatImageEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  state_->untrackPointer(kMousePointer);
  pointerReleased(event->position());
}

void ChatImageEditorCanvas::pointerMoved(QPointF position) {
  if (!started_) {
    if (QLineF(pressAt_, position).length() < kSlop) return;
    started_ = true;
    // Starts from the press position and not the current one, so a stroke keeps the part covered
    // while still within the slop.
    state_->scaleStart(pressAt_);
  }
  state_->scaleUpdate(position, 1);
}

void ChatImageEditorCanvas::pointerReleased(QPointF position) {
  pressed_ = false;
  if (started_) {
    started_ = false;
    state_->scaleEnd();
    return;
  }
  Q_EMIT tapped(position);
}

void ChatImageEditorCanvas::wheelEvent(QWheelEvent* event) {
  // Scrolling away from the user zooms in, as the scroll delta there is negative.
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  qreal delta = 0;
  if (!pixels.isNull())
    delta = -(pixels.y() != 0 ? pixels.y() : pixels.x());
  else
    delta = -(angle.y() != 0 ? angle.y() : angle.x()) / 120.0 * kPixelsPerNotch;
  state_->wheel(event->position(), delta);
  event->accept();
}

bool ChatImageEditorCanvas::event(QEvent* event) {
  switch (event->type()) {
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel:
    return touchEvent(event);
  case QEvent::NativeGesture: {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      nativePinch_ = false;
      break;
    case Qt::ZoomNativeGesture:
      if (!state_->hasImage()) break;
      // The pinch begins with the first zoom step, since the begin event does not say whether a
      // zoom will follow.
      if (!nativePinch_) {
        nativePinch_ = true;
        nativeFactor_ = 1;
        state_->beginPinch(gesture->position());
      }
      // Each event carries a relative step, so the steps multiply: two of 0.1 give 1.1 and then
      // 1.21.
      nativeFactor_ *= 1 + gesture->value();
      state_->updatePinch(gesture->position(), nativeFactor_);
      break;
    case Qt::EndNativeGesture:
      if (nativePinch_) state_->endPinch();
      nativePinch_ = false;
      break;
    default:
      break;
    }
    return true;
  }
  default:
    return QWidget::event(event);
  }
}

bool ChatImageEditorCanvas::touchEvent(QEvent* event) {
  auto* touch = static_cast<QTouchEvent*>(event);
  const QList<QEventPoint>& points = touch->points();
  // Presses and releases are recorded first, because the count read below decides what this event
  // means.
  for (const QEventPoint& p : points) {
    if (p.state() == QEventPoint::Pressed) state_->trackPointer(p.id());
    if (p.state() == QEventPoint::Released) state_->untrackPointer(p.id());
  }
  const int before = touchCount_;
  touchCount_ = state_->activePointerCount();
  const QPointF focal = centroid(points);
  // A cancelled touch ends a running gesture but emits no tap.
  if (event->type() == QEvent::TouchCancel) {
    touchCount_ = 0;
    if (started_) state_->scaleEnd();
    pressed_ = started_ = false;
    return true;
  }
  if (before == 0 && touchCount_ > 0) {
    pressed_ = true;
    started_ = false;
    pressAt_ = focal;
  }
  // Applies to each change of count that leaves two or more fingers, so going from three to two
  // also takes a new focal point and span, and the zoom does not jump.
  if (pressed_ && touchCount_ >= 2 && touchCount_ != before) {
    // A new finger: a pinch from here, the half-drawn edit dropped by the state.
    if (!started_) {
      started_ = true;
      state_->scaleStart(focal);
    } else {
      state_->beginPinch(focal);
    }
    touchStartSpan_ = span(points, focal);
  } else if (pressed_ && touchCount_ > 0) {
    if (state_->pinching()) {
      // With one finger left of a pinch nothing moves. The span test avoids dividing by zero when
      // the fingers began on the same spot.
      if (touchCount_ >= 2 && touchStartSpan_ > 0)
        state_->updatePinch(focal, span(points, focal) / touchStartSpan_);
    } else {
      pointerMoved(focal);
    }
  }
  if (pressed_ && touchCount_ == 0) {
    // The centroid skips lifted fingers and is (0, 0) by now, so the release position comes from
    // the last point in the event.
    QPointF last = pressAt_;
    for (const QEventPoint& p : points)
      last = p.position();
    pointerReleased(last);
  }
  event->accept();
  return true;
}

} // namespace yorb::chat
