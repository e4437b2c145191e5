#pragma once

// ChatImageEditorCanvas: the middle of the image editor. It paints the state through the editor's
// painter and hands every pointer to the state's gesture rules: the mouse or one finger draws
// (after a small slop, so that a click is a tap), a second finger or the platform's pinch zooms,
// the wheel zooms about the pointer. A tap is reported for the text tool.

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace yorb::chat {

class ChatImageEditorState;

class ChatImageEditorCanvas : public QWidget {
  Q_OBJECT
public:
  explicit ChatImageEditorCanvas(ChatImageEditorState* state, QWidget* parent = nullptr);

Q_SIGNALS:
  // A press and release without movement, at a canvas position.
  void tapped(QPointF position);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

private:
  void pointerMoved(QPointF position);
  void pointerReleased(QPointF position);
  bool touchEvent(QEvent* event);

  ChatImageEditorState* state_;
  bool pressed_ = false;
  bool started_ = false; // the drag passed the slop and reached the state
  QPointF pressAt_;
  bool nativePinch_ = false;
  qreal nativeFactor_ = 1;
  qreal touchStartSpan_ = 0;
  int touchCount_ = 0;
};

} // namespace yorb::chat
