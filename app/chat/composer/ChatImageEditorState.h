#pragma once

// ChatImageEditorState: everything the image editor page knows — the decoded image, the tool and
// its settings, the annotations, the crop, the undo stack, the half-drawn stroke or shape, the
// zoom and pan of the canvas — and every rule by which a gesture becomes an edit. Positions are
// image pixels unless named view positions (logical pixels of the canvas). Each operation that
// changes something emits changed() once, so the page redraws once.

#include "chat/composer/ImageEditorAnnotation.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QTimer>

#include <optional>

namespace yorb::chat {

class ChatImageEditorState : public QObject {
  Q_OBJECT
public:
  static constexpr qreal kMinScale = 1.0;
  static constexpr qreal kMaxScale = 4.0;
  static constexpr qreal kMinStrokeWidth = 1, kMaxStrokeWidth = 16;
  static constexpr qreal kMinTextSize = 12, kMaxTextSize = 48;
  static constexpr int kAutoFitDelayMs = 1000;
  // Room around the image with the crop tool, so that handles on its edge can be reached.
  static constexpr qreal kCropMarginX = 28, kCropMarginY = 72;
  static constexpr qreal kCropTolerance = 24;

  explicit ChatImageEditorState(QObject* parent = nullptr);

  // ---- The image and the page's flags
  const QImage& image() const { return image_; }
  bool hasImage() const { return !image_.isNull(); }
  void setImage(QImage image);
  void setDecodeFailed(const QString& errorText);
  // Drops the decoded image and the pending fit (the page is going away).
  void release();
  bool loading() const { return loading_; }
  const QString& errorText() const { return errorText_; }
  bool processing() const { return processing_; }
  void setProcessing(bool processing);
  bool uploadOriginal() const { return uploadOriginal_; }
  void setUploadOriginal(bool on);

  // ---- Settings
  ImageEditorTool tool() const { return tool_; }
  void setTool(ImageEditorTool tool);
  QRgb colour() const { return colour_; }
  void setColour(QRgb colour);
  qreal strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(qreal width);
  qreal textSize() const { return textSize_; }
  void setTextSize(qreal size);

  // ---- Edits
  const QList<ImageEditorAnnotation>& annotations() const { return annotations_; }
  const std::optional<QRectF>& cropRect() const { return cropRect_; }
  const QList<ImageEditorUndoEntry>& undoStack() const { return undoStack_; }
  bool canUndo() const { return !undoStack_.isEmpty(); }
  const std::optional<QList<QPointF>>& liveStroke() const { return liveStroke_; }
  std::optional<CropDragTarget> cropDragTarget() const { return cropDragTarget_; }
  bool autoFitPending() const { return autoFit_.isActive(); }

  QRectF imageBounds() const;
  // The crop inside the image, or the whole image when there is none or it is under a pixel.
  QRectF effectiveCropRect() const;
  static QRectF effectiveCrop(QSize imageSize, const std::optional<QRectF>& crop);
  qreal imagePixelsPerViewPixel() const;
  qreal liveStrokeWidth() const { return strokeWidth_ * imagePixelsPerViewPixel(); }
  qreal minCropSide() const;
  qreal cornerHitRadius() const { return 34 * imagePixelsPerViewPixel(); }
  qreal edgeHitDistance() const { return 24 * imagePixelsPerViewPixel(); }
  // The shape being dragged as it would be added, or none.
  std::optional<ImageEditorAnnotation> previewShape() const;

  void pushUndo();
  void undo();
  void clearAnnotations();
  void resetCrop();
  void addTextAnnotation(QPointF position, const QString& text);

  static QString exportFileName(const QString& name);
  static QRectF normalizedRect(std::optional<QPointF> a, std::optional<QPointF> b);
  std::optional<CropDragTarget> hitCropHandle(const QRectF& r, QPointF p) const;
  QRectF resizeCrop(CropDragTarget target, QPointF delta, const QRectF& bounds,
                    const QRectF& start) const;

  // Gestures in image pixels (already mapped by viewToImage).
  void beginEdit(QPointF p);
  void updateEdit(QPointF p);
  void endEdit();

  // ---- The view: zoom and pan of the canvas, in view pixels
  QSizeF viewportSize() const { return viewportSize_; }
  const std::optional<QRectF>& baseRect() const { return baseRect_; }
  std::optional<QRectF> shownRect() const;
  qreal scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  bool pinching() const { return pinching_; }
  bool cropMarginActive() const { return tool_ == ImageEditorTool::crop && !uploadOriginal_; }
  bool showsHandles() const { return cropMarginActive(); }

  // The canvas was laid out at this size: fits the image into it again.
  void setViewportSize(QSizeF size);
  static QRectF containFit(QSizeF available, QSizeF content);
  QPointF clampOffset(QPointF offset, qreal scale) const;
  void zoomAbout(QPointF focal, qreal target);
  void zoomBy(qreal step);
  void resetView();
  void fitToCrop();
  std::optional<QPointF> viewToImage(QPointF p, qreal tolerance) const;
  bool canZoomOut() const { return scale_ > kMinScale; }
  bool canZoomIn() const { return scale_ < kMaxScale; }

  // ---- Pointers and gestures on the canvas, in view pixels
  void trackPointer(int id);
  void untrackPointer(int id);
  int activePointerCount() const { return int(activePointers_.size()); }
  void scaleStart(QPointF focal);
  void scaleUpdate(QPointF focal, qreal factor);
  void scaleEnd();
  void beginPinch(QPointF focal);
  void updatePinch(QPointF focal, qreal factor);
  void endPinch();
  // A wheel turn: `delta` is the vertical scroll distance (positive: towards the user).
  void wheel(QPointF position, qreal delta);
  // Where a tap places a text: the image point, or none (another tool, upload original, outside).
  std::optional<QPointF> textTapPoint(QPointF position) const;

Q_SIGNALS:
  void changed();

private:
  void clearDraftState();
  void relayout();
  qreal editTolerance() const;

  QImage image_;
  bool loading_ = true;
  QString errorText_;
  bool processing_ = false;
  bool uploadOriginal_ = false;
  QList<ImageEditorAnnotation> annotations_;
  ImageEditorTool tool_ = ImageEditorTool::pen;
  QRgb colour_ = kImageEditorPalette[0];
  qreal strokeWidth_ = 4.0;
  qreal textSize_ = 22.0;
  std::optional<QRectF> cropRect_;
  QList<ImageEditorUndoEntry> undoStack_;
  std::optional<QList<QPointF>> liveStroke_;
  std::optional<QPointF> shapeStart_, shapeEnd_;
  std::optional<CropDragTarget> cropDragTarget_;
  std::optional<QRectF> cropDragStartRect_;
  std::optional<QPointF> cropDragStartPoint_;
  QTimer autoFit_;
  QSet<int> activePointers_;

  QSizeF viewportSize_;
  std::optional<QRectF> baseRect_;
  qreal scale_ = 1.0;
  QPointF offset_;
  bool pinching_ = false;
  qreal pinchStartScale_ = 1.0;
  QPointF pinchAnchor_;
};

} // namespace yorb::chat
