#pragma once

#include "diagrams/paint/ChatMermaidZoomCanvasModel.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QPainter;

namespace yorb::diagrams {

// A diagram in a viewport of fixed height and the full available width: fitted and centred at
// first, then zoomed with the wheel (or a pinch) around the pointer and panned by dragging,
// within the content grown by 48 on every side. The content is drawn through one transform
// (a translation and a uniform scale), and only what meets the viewport is asked for. A click
// that does not drag is a tap.
class ChatMermaidZoomCanvas : public QWidget {
  Q_OBJECT
public:
  // Draws the content in content coordinates; `exposed` is the part the viewport shows.
  using ContentPainter = std::function<void(QPainter* painter, const QRectF& exposed)>;
  // Draws the viewport itself, in viewport coordinates, for the view given (a picture of it).
  using ViewPainter = std::function<void(QPainter* painter, const ChatMermaidZoomView& view)>;

  ChatMermaidZoomCanvas(ChatMermaidZoomController* controller, ChatMermaidZoomSettings settings,
                        ContentPainter content, QWidget* parent = nullptr);

  // A rebuild with other inputs: see ChatMermaidZoomCanvasModel::update.
  void rebuild(ChatMermaidZoomController* controller, const ChatMermaidZoomSettings& settings);
  // Paints through `painter` instead of the content painter.
  void setViewPainter(ViewPainter painter);

  const ChatMermaidZoomCanvasModel& model() const { return model_; }
  ChatMermaidZoomCanvasModel& model() { return model_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void tapped();

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void layOut();

  ChatMermaidZoomCanvasModel model_;
  ContentPainter content_;
  ViewPainter viewPainter_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressPos_;
  QPointF lastPos_;
};

} // namespace yorb::diagrams
