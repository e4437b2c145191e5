#pragma once

// The full-screen look at one picture: the picture in the zoomable viewer, a close button at the
// top right, a save (or download) button at the top left when there is a save action, and the
// zoom bar ("缩小", "复位", "放大") at the bottom, which follows the viewer's zoom state. It fills
// the window it is shown in, painted in its background colour; Escape closes it.

#include "core/async/Task.h"
#include "core/theme/AppIcons.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "media/ImageZoomState.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace yorb::chat {

class ZoomableImageViewer;

// A button of the picture previews: a white icon on a black circle at 40 %; while busy a small
// white spinner in place of the icon, and disabled.
class ImagePreviewOverlayButton : public core::IconButton {
  Q_OBJECT
public:
  ImagePreviewOverlayButton(theme::AppIcon icon, const QString& tooltip, int iconSize = 24,
                            QWidget* parent = nullptr);

  void setSpinning(bool spinning);
  bool isSpinning() const { return spinning_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int iconSize_;
  bool spinning_ = false;
  QVariantAnimation spin_;
};

class ImageZoomPreview : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  // Whether the save worked; it runs once at a time.
  using SaveAction = std::function<core::Task<bool>()>;

  ImageZoomPreview(QColor backgroundColor, QString saveLabel, std::function<void()> close,
                   QWidget* parent = nullptr);
  ~ImageZoomPreview() override;

  // No save button without one.
  void setSaveAction(SaveAction onSave);
  // Told on every change of the zoom state whether the picture is at rest, once a viewer is
  // attached.
  void setOnTransformChanged(std::function<void(bool atIdentity)> onTransformChanged);
  void setImage(const QImage& image);
  void setFace(QWidget* face);

  // Runs the save action unless one runs already; the button shows a spinner meanwhile. Gives
  // what the action gave (false when none ran).
  core::Task<bool> saveImage();
  bool isSaving() const { return saving_; }
  // Closes the preview (the close button, Escape, a tap or a downward drag at rest).
  void closePreview();

  QColor backgroundColor() const { return background_; }
  ZoomableImageViewer* viewer() const { return viewer_; }
  ImageZoomState* zoomState() const { return zoomState_; }
  TransformationController* transformation() const { return transformation_; }
  QAbstractButton* saveButton() const { return save_; }
  QAbstractButton* closeButton() const { return close_; }
  QAbstractButton* zoomOutButton() const { return zoomOut_; }
  QAbstractButton* zoomResetButton() const { return zoomReset_; }
  QAbstractButton* zoomInButton() const { return zoomIn_; }

  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return window_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void placeControls();
  void followZoomState();

  QColor background_;
  std::function<void()> closeAction_;
  SaveAction onSave_;
  std::function<void(bool)> onTransformChanged_;
  TransformationController* transformation_;
  ImageZoomState* zoomState_;
  ZoomableImageViewer* viewer_;
  ImagePreviewOverlayButton* save_;
  ImagePreviewOverlayButton* close_;
  ImagePreviewOverlayButton* zoomOut_;
  ImagePreviewOverlayButton* zoomReset_;
  ImagePreviewOverlayButton* zoomIn_;
  QSize window_{800, 600};
  bool saving_ = false;
};

} // namespace yorb::chat
