/*
 * Turns Qt input events into calls on a zoom model and paints through the view that model holds.
 * Wheel, pinch and drag steps change the model, which is given a callback that schedules a
 * repaint; painting then reads the view back and either hands it to the view painter or draws the
 * content through its transform. The model has to be laid out for the widget's width before it can
 * be painted, so a rebuild, a resize and a paint without a viewport size each do that.
 */
#include "diagrams/ui/ChatMermaidZoomCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace yorb::diagrams {

ChatMermaidZoomCanvas::ChatMermaidZoomCanvas(ChatMermaidZoomController* controller,
                                             ChatMermaidZoomSettings settings,
                                             ContentPainter content, QWidget* parent)
    : QWidget(parent), model_(controller, settings, [this] { update(); }),
      content_(std::move(content)) {
  setObjectName(QStringLiteral("chatMermaidZoomCanvas"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Ignored lets the layout give any width, whatever sizeHint says; the height comes from the
  // settings alone.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(int(std::ceil(model_.settings().viewportHeight)));
  setCursor(Qt::OpenHandCursor);
}

void ChatMermaidZoomCanvas::rebuild(ChatMermaidZoomController* controller,
                                    const ChatMermaidZoomSettings& settings) {
  ChatMermaidFrameScope frame;
  model_.update(controller, settings);
  setFixedHeight(int(std::ceil(settings.viewportHeight)));
  layOut();
  update();
}

void ChatMermaidZoomCanvas::setViewPainter(ViewPainter painter) {
  viewPainter_ = std::move(painter);
  update();
}

QSize ChatMermaidZoomCanvas::sizeHint() const {
  const ChatMermaidZoomSettings& s = model_.settings();
  return {int(std::ceil(s.contentSize.width())), int(std::ceil(s.viewportHeight))};
}

QSize ChatMermaidZoomCanvas::minimumSizeHint() const {
  return {1, int(std::ceil(model_.settings().viewportHeight))};
}

void ChatMermaidZoomCanvas::layOut() {
  // Fitting publishes the metrics; listeners hear of it after this layout.
  ChatMermaidFrameScope frame;
  model_.layout(width());
}

void ChatMermaidZoomCanvas::resizeEvent(QResizeEvent*) {
  layOut();
}

bool ChatMermaidZoomCanvas::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && model_.viewportSize()) {
      model_.beginGesture();
      // A pinch reports the relative change of this step; as a wheel step of the same factor.
      const double factor = 1.0 + gesture->value();
      // A gesture value of 0.1 gives factor 1.1 and a delta of 120, one notch of a common mouse
      // wheel; 0.21 gives 240. A factor of zero or less has no logarithm to use, so that step
      // leaves the view alone but still counts as handled.
      if (factor > 0) model_.wheel(120.0 * std::log(factor) / std::log(1.1), gesture->position());
      return true;
    }
  }
  return QWidget::event(event);
}

void ChatMermaidZoomCanvas::paintEvent(QPaintEvent* event) {
  ChatMermaidFrameScope frame;
  if (!model_.viewportSize()) model_.layout(width());
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (viewPainter_) {
    viewPainter_(&painter, model_.view());
    return;
  }
  const QTransform transform = model_.view().transform();
  const QRectF content(QPointF(0, 0), model_.settings().contentSize);
  // The repaint area is mapped back into content coordinates: at scale 2 with a shift of 10,
  // viewport x from 10 to 110 becomes content x from 0 to 50. An area that lies wholly beside the
  // content draws nothing.
  const QRectF exposed = transform.inverted().mapRect(QRectF(event->rect())).intersected(content);
  if (exposed.isEmpty() || !content_) return;
  painter.setTransform(transform);
  content_(&painter, exposed);
}

void ChatMermaidZoomCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  dragging_ = false;
  pressPos_ = event->position().toPoint();
  lastPos_ = event->position();
  event->accept();
}

void ChatMermaidZoomCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  if (!dragging_ && (event->position().toPoint() - pressPos_).manhattanLength() >=
                        QApplication::startDragDistance()) {
    dragging_ = true;
    model_.beginGesture();
    setCursor(Qt::ClosedHandCursor);
  }
  if (dragging_) {
    // lastPos_ still holds the press position on the first dragging move, so that pan includes the
    // distance covered while waiting for the threshold and the content stays under the pointer.
    model_.panBy(event->position() - lastPos_);
    lastPos_ = event->position();
  }
  event->accept();
}

void ChatMermaidZoomCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const bool tap = !dragging_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  event->accept();
  // Emitted last, once the press state and cursor are reset, so a slot finds the canvas at rest.
  if (tap) Q_EMIT tapped();
}

void ChatMermaidZoomCanvas::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls the list the diagram sits in; with Ctrl it zooms the diagram.
  if (!event->modifiers().testFlag(Qt::ControlModifier)) {
    // An ignored wheel event travels on to the parent widget.
    event->ignore();
    return;
  }
  const ChatMermaidZoomView before = model_.view();
  // A purely sideways wheel step has a delta of 0, leaves the view equal to the copy and is passed
  // on too.
  const double delta = event->angleDelta().y();
  if (delta != 0) model_.wheel(delta, event->position());
  // At a bound the wheel scrolls the page instead.
  if (model_.view() == before)
    event->ignore();
  else
    event->accept();
}

} // namespace yorb::diagrams
