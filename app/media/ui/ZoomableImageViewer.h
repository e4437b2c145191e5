#pragma once

// A picture shown full size that the wheel, a double click, a pinch (where the platform sends one)
// and the host's buttons zoom, that a drag pans while zoomed, and that a click or a downward drag
// at rest closes. The picture fills the viewport with its aspect kept; a face other than a picture
// (a spinner, a failure) is laid out at the viewport's size.

#include "media/ZoomableImageViewerModel.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace yorb::chat {

class ZoomableImageViewer : public QWidget {
  Q_OBJECT
public:
  ZoomableImageViewer(TransformationController* controller, ImageZoomState* zoomState,
                      std::function<void()> dismiss, ImageZoomLimits limits = {},
                      QWidget* parent = nullptr);

  ZoomableImageViewerModel* model() const { return model_; }
  // The picture to show; a null image shows the face widget instead.
  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  // The face shown while there is no picture (taken over; null for none).
  void setFace(QWidget* face);
  QWidget* face() const { return face_; }
  // Drawings made to be read at their drawn size (an exported diagram) open at that size when
  // fitting would shrink them past reading; photos always open fitted.
  void setOpensReadable(bool opens) { opensReadable_ = opens; }
  // Where the picture is drawn at the identity, in viewer coordinates; empty without one.
  QRectF fittedImageRect() const;
  // A click waits for the double-click interval before it counts as a tap.
  bool hasPendingTap() const { return tapTimer_.isActive(); }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void followRest(bool atRest);
  void startReadable();

  ZoomableImageViewerModel* model_;
  QImage image_;
  QWidget* face_ = nullptr;
  QTimer tapTimer_;
  QPointF pressAt_;
  QPointF lastAt_;
  bool pressed_ = false;
  bool dragging_ = false;
  bool afterDoubleClick_ = false;
  bool readableChecked_ = false;
  bool opensReadable_ = false;
};

} // namespace yorb::chat
