/*
 * Keeps the image editor's model: the image, crop, annotations and undo stack, and the zoomed view
 * onto them. Edits are held in image pixels, while the view is a base rectangle, fitted by
 * relayout(), that scale_ and offset_ turn into the shown rectangle. Gestures enter through
 * scaleStart(), scaleUpdate() and scaleEnd(): with one pointer, viewToImage() converts the
 * position and beginEdit(), updateEdit() and endEdit() apply the tool; with two, the pinch
 * routines change scale and offset. Draft values stay apart from the annotations until an edit
 * ends, and changed() tells listeners to repaint.
 */
#include "chat/composer/ChatImageEditorState.h"

#include <QLineF>

#include <cmath>

namespace yorb::chat {

namespace {

// Smaller differences in scale or offset count as none, so rounding noise neither moves the view
// nor emits changed().
constexpr qreal kDeadZone = 0.001;

// The range's lower end wins when the range is empty, as the crop's minimum side must.
qreal limit(qreal value, qreal lo, qreal hi) {
  return qMax(lo, qMin(hi, value));
}

qreal distance(QPointF a, QPointF b) {
  return QLineF(a, b).length();
}

qreal length(QPointF p) {
  return std::hypot(p.x(), p.y());
}

bool isFinite(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A NaN side passes every "smaller than" test and reaches the painter, which does not survive it.
bool isFinite(const QRectF& r) {
  return isFinite(r.topLeft()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Half an image pixel of slack on size and position, so a crop dragged back to the edges counts as
// no crop.
bool isWholeImage(const QRectF& c, const QRectF& image) {
  return std::abs(c.width() - image.width()) <= 0.5 &&
         std::abs(c.height() - image.height()) <= 0.5 && std::abs(c.left() - image.left()) <= 0.5 &&
         std::abs(c.top() - image.top()) <= 0.5;
}

} // namespace

ChatImageEditorState::ChatImageEditorState(QObject* parent) : QObject(parent) {
  autoFit_.setSingleShot(true);
  autoFit_.setInterval(kAutoFitDelayMs);
  // The timer dies with the state, so a fit never runs after the page has gone.
  connect(&autoFit_, &QTimer::timeout, this, [this] {
    fitToCrop();
    Q_EMIT changed();
  });
}

// ---- The image and the page's flags ----------------------------------------------------------

void ChatImageEditorState::setImage(QImage image) {
  image_ = std::move(image);
  loading_ = false;
  errorText_.clear();
  // Has to follow the assignment of image_, whose size the layout is computed from.
  relayout();
  Q_EMIT changed();
}

void ChatImageEditorState::setDecodeFailed(const QString& errorText) {
  image_ = QImage();
  errorText_ = errorText;
  loading_ = false;
  Q_EMIT changed();
}

// Stops the pending fit and frees the pixels without emitting changed().
void ChatImageEditorState::release() {
  autoFit_.stop();
  image_ = QImage();
}

void ChatImageEditorState::setProcessing(bool processing) {
  if (processing_ == processing) return;
  processing_ = processing;
  Q_EMIT changed();
}

void ChatImageEditorState::setUploadOriginal(bool on) {
  uploadOriginal_ = on;
  // Drops a half-finished edit: endEdit() returns at once while uploadOriginal_ is set and would
  // leave it behind.
  clearDraftState();
  relayout();
  Q_EMIT changed();
}

void ChatImageEditorState::setTool(ImageEditorTool tool) {
  tool_ = tool;
  // Layout is redone because relayout() asks cropMarginActive() afresh, and the fitted rectangle
  // depends on the answer.
  relayout();
  Q_EMIT changed();
}

void ChatImageEditorState::setColour(QRgb colour) {
  colour_ = colour;
  Q_EMIT changed();
}

void ChatImageEditorState::setStrokeWidth(qreal width) {
  strokeWidth_ = limit(width, kMinStrokeWidth, kMaxStrokeWidth);
  Q_EMIT changed();
}

void ChatImageEditorState::setTextSize(qreal size) {
  textSize_ = limit(size, kMinTextSize, kMaxTextSize);
  Q_EMIT changed();
}

// ---- Derived values ---------------------------------------------------------------------------

QRectF ChatImageEditorState::imageBounds() const {
  return QRectF(0, 0, image_.width(), image_.height());
}

QRectF ChatImageEditorState::effectiveCropRect() const {
  return effectiveCrop(image_.size(), cropRect_);
}

// Gives a usable rectangle for any input: no crop, one with NaN or infinite values, or one that
// covers less than a pixel of the image all mean the whole image. A crop from (-10, -10) to (40,
// 40) on 100x100 becomes (0, 0) to (40, 40). Static, so that the export can apply the same rule
// without a state object.
QRectF ChatImageEditorState::effectiveCrop(QSize imageSize, const std::optional<QRectF>& crop) {
  const QRectF bounds(QPointF(0, 0), QSizeF(imageSize));
  if (!crop || !isFinite(*crop)) return bounds;
  const QRectF inside = crop->normalized().intersected(bounds);
  // Written as "not at least 1", so that a NaN would fail it as well.
  if (!(inside.width() >= 1) || !(inside.height() >= 1)) return bounds;
  return inside;
}

// With 2000 image pixels shown 400 wide this is 5. The fallback of 1 lets callers multiply by it
// before there is a layout.
qreal ChatImageEditorState::imagePixelsPerViewPixel() const {
  const std::optional<QRectF> shown = shownRect();
  if (!hasImage() || !shown || !(shown->width() > 0)) return 1;
  return image_.width() / shown->width();
}

qreal ChatImageEditorState::minCropSide() const {
  // At most 40 image pixels, less for small images: 1000x800 gives 40, 1000x30 gives 30.
  return limit(qMin(image_.width(), image_.height()), 1, 40);
}

// Builds the shape from the same values as endEdit(), so the shape seen while dragging is the one
// that gets stored.
std::optional<ImageEditorAnnotation> ChatImageEditorState::previewShape() const {
  if (!shapeStart_ || !shapeEnd_) return std::nullopt;
  const qreal width = liveStrokeWidth();
  switch (tool_) {
  case ImageEditorTool::arrow:
    return ArrowAnnotation{colour_, *shapeStart_, *shapeEnd_, width};
  case ImageEditorTool::circle:
  case ImageEditorTool::rectangle: {
    const QRectF bounds = normalizedRect(shapeStart_, shapeEnd_);
    // The same lower limit of 2 per side as in endEdit(): a shape that would not be kept is not
    // shown.
    if (bounds.width() < 2 || bounds.height() < 2) return std::nullopt;
    if (tool_ == ImageEditorTool::circle) return CircleAnnotation{colour_, bounds, width};
    return RectangleAnnotation{colour_, bounds, width};
  }
  default:
    return std::nullopt;
  }
}

// ---- Edits -------------------------------------------------------------------------------------

void ChatImageEditorState::pushUndo() {
  // Must run before the change it covers, since it records the present crop and number of
  // annotations. A count is enough because the edits that add annotations only append;
  // clearAnnotations() is the exception and adds the full list.
  undoStack_.append({cropRect_, int(annotations_.size()), std::nullopt});
}

void ChatImageEditorState::undo() {
  if (undoStack_.isEmpty()) return;
  const ImageEditorUndoEntry entry = undoStack_.takeLast();
  cropRect_ = entry.cropRect;
  // A cleared list is put back whole; otherwise the newest annotations go until the recorded count
  // is left. With 3 now and 2 recorded, one is removed, and an entry made by a crop drag removes
  // none.
  if (entry.clearedAnnotations)
    annotations_ = *entry.clearedAnnotations;
  else
    while (annotations_.size() > qMax(0, entry.annotationCount))
      annotations_.removeLast();
  clearDraftState();
  // The restored crop may differ from the one in view, so the view is fitted to it at once,
  // without the timer's delay.
  fitToCrop();
  Q_EMIT changed();
}

void ChatImageEditorState::clearAnnotations() {
  if (annotations_.isEmpty()) return;
  pushUndo();
  // Adds the list to the entry just pushed. This has to come before clear(), or undo() would have
  // nothing to restore.
  undoStack_.last().clearedAnnotations = annotations_;
  annotations_.clear();
  clearDraftState();
  Q_EMIT changed();
}

void ChatImageEditorState::resetCrop() {
  pushUndo();
  // A fit still pending from the last crop drag would otherwise move the view after the reset.
  autoFit_.stop();
  cropRect_.reset();
  cropDragTarget_.reset();
  cropDragStartRect_.reset();
  cropDragStartPoint_.reset();
  Q_EMIT changed();
}

void ChatImageEditorState::addTextAnnotation(QPointF position, const QString& text) {
  if (!isFinite(position)) return;
  pushUndo();
  // The size is chosen in view units and stored in image pixels: 20 with 5 image pixels per view
  // pixel is stored as 100. The text thus appears at the chosen size at the zoom it was added in,
  // and scales with the image from then on.
  annotations_.append(
      TextAnnotation{colour_, position, text, textSize_ * imagePixelsPerViewPixel()});
  Q_EMIT changed();
}

// Forgets the edit in progress but not cropRect_, which updateEdit() changes directly during a
// drag.
void ChatImageEditorState::clearDraftState() {
  liveStroke_.reset();
  shapeStart_.reset();
  shapeEnd_.reset();
  cropDragTarget_.reset();
  cropDragStartRect_.reset();
  cropDragStartPoint_.reset();
}

QString ChatImageEditorState::exportFileName(const QString& name) {
  QString base = name.trimmed();
  if (base.isEmpty()) return QStringLiteral("image_edited.png");
  const qsizetype dot = base.lastIndexOf(u'.');
  // Only a dot after the first character starts an extension: "a.b.jpg" becomes "a.b_edited.png",
  // and ".png" becomes ".png_edited.png".
  if (dot > 0) base.truncate(dot);
  return base + QStringLiteral("_edited.png");
}

// Orders the corners, so dragging up or left works like down or right. A missing point gives an
// empty rectangle, which fails the callers' size tests.
QRectF ChatImageEditorState::normalizedRect(std::optional<QPointF> a, std::optional<QPointF> b) {
  if (!a || !b) return QRectF();
  return QRectF(QPointF(qMin(a->x(), b->x()), qMin(a->y(), b->y())),
                QPointF(qMax(a->x(), b->x()), qMax(a->y(), b->y())));
}

std::optional<CropDragTarget> ChatImageEditorState::hitCropHandle(const QRectF& r,
                                                                  QPointF p) const {
  const qreal c = cornerHitRadius();
  const qreal e = edgeHitDistance();
  // Corners are tried before sides, because a point near a corner is also within reach of the two
  // sides that meet there. On a crop so small that the areas overlap, the first match in this
  // order wins.
  if (distance(p, r.topLeft()) <= c) return CropDragTarget::topLeft;
  if (distance(p, r.topRight()) <= c) return CropDragTarget::topRight;
  if (distance(p, r.bottomRight()) <= c) return CropDragTarget::bottomRight;
  if (distance(p, r.bottomLeft()) <= c) return CropDragTarget::bottomLeft;
  // The sides reach past their ends by the hit distance, and the test covers only their length,
  // not the lines they lie on.
  const bool alongX = r.left() - e <= p.x() && p.x() <= r.right() + e;
  const bool alongY = r.top() - e <= p.y() && p.y() <= r.bottom() + e;
  if (alongX && std::abs(p.y() - r.top()) <= e) return CropDragTarget::top;
  if (alongY && std::abs(p.x() - r.right()) <= e) return CropDragTarget::right;
  if (alongX && std::abs(p.y() - r.bottom()) <= e) return CropDragTarget::bottom;
  if (alongY && std::abs(p.x() - r.left()) <= e) return CropDragTarget::left;
  return std::nullopt;
}

// Moves only the sides that belong to the handle, each kept between the image's edge and the
// minimum size from the opposite side. With a crop from 100 to 300 and a minimum of 40, dragging
// the left side by 250 asks for 350 and gets 260, so a side cannot cross over the other.
QRectF ChatImageEditorState::resizeCrop(CropDragTarget target, QPointF delta, const QRectF& bounds,
                                        const QRectF& start) const {
  const qreal m = minCropSide();
  qreal left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
  using T = CropDragTarget;
  if (target == T::left || target == T::topLeft || target == T::bottomLeft)
    left = limit(start.left() + delta.x(), bounds.left(), start.right() - m);
  if (target == T::right || target == T::topRight || target == T::bottomRight)
    right = limit(start.right() + delta.x(), start.left() + m, bounds.right());
  if (target == T::top || target == T::topLeft || target == T::topRight)
    top = limit(start.top() + delta.y(), bounds.top(), start.bottom() - m);
  if (target == T::bottom || target == T::bottomLeft || target == T::bottomRight)
    bottom = limit(start.bottom() + delta.y(), start.top() + m, bounds.bottom());
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void ChatImageEditorState::beginEdit(QPointF p) {
  if (uploadOriginal_ || !hasImage() || !isFinite(p)) return;
  switch (tool_) {
  case ImageEditorTool::crop: {
    // A fit that ran during the drag would shift the image under the pointer.
    autoFit_.stop();
    const QRectF r = effectiveCropRect();
    const std::optional<CropDragTarget> t = hitCropHandle(r, p);
    if (!t) {
      cropDragTarget_.reset();
      cropDragStartRect_.reset();
      cropDragStartPoint_.reset();
      break;
    }
    // Pushed once when a handle is grabbed, so the whole drag is a single undo step. It has to
    // precede the next line, as undo() must bring back an unset crop as unset.
    pushUndo();
    cropRect_ = r;
    cropDragTarget_ = t;
    cropDragStartRect_ = r;
    cropDragStartPoint_ = p;
    break;
  }
  case ImageEditorTool::pen:
    liveStroke_ = QList<QPointF>{p};
    break;
  case ImageEditorTool::arrow:
  case ImageEditorTool::circle:
  case ImageEditorTool::rectangle:
    // Both ends start at the pressed point, so a tap without movement has zero length and
    // endEdit() discards it.
    shapeStart_ = p;
    shapeEnd_ = p;
    break;
  case ImageEditorTool::text:
    return;
  }
  Q_EMIT changed();
}

void ChatImageEditorState::updateEdit(QPointF p) {
  if (uploadOriginal_ || !hasImage() || !isFinite(p)) return;
  switch (tool_) {
  case ImageEditorTool::crop:
    // Set only when beginEdit() hit a handle; a drag that began elsewhere leaves the crop alone.
    if (!cropDragTarget_ || !cropDragStartRect_ || !cropDragStartPoint_) return;
    // The movement is taken from the start of the drag, not the last event. A pointer that
    // overshoots a limit and comes back therefore meets the side where it left it, and rounding
    // does not add up.
    cropRect_ =
        resizeCrop(*cropDragTarget_, p - *cropDragStartPoint_, imageBounds(), *cropDragStartRect_);
    break;
  case ImageEditorTool::pen:
    if (!liveStroke_) return;
    // Skips points less than 0.4 image pixels from the last one, which would lengthen the stroke
    // without changing its look.
    if (!liveStroke_->isEmpty() && distance(liveStroke_->last(), p) < 0.4) return;
    liveStroke_->append(p);
    break;
  case ImageEditorTool::arrow:
  case ImageEditorTool::circle:
  case ImageEditorTool::rectangle:
    if (!shapeStart_) return;
    shapeEnd_ = p;
    break;
  case ImageEditorTool::text:
    return;
  }
  Q_EMIT changed();
}

void ChatImageEditorState::endEdit() {
  if (uploadOriginal_ || !hasImage()) return;
  const qreal width = liveStrokeWidth();
  switch (tool_) {
  case ImageEditorTool::crop:
    cropDragTarget_.reset();
    cropDragStartRect_.reset();
    cropDragStartPoint_.reset();
    // The fit waits for the timer, and beginEdit() stops it, so several drags in a row are
    // followed by one fit.
    autoFit_.start();
    break;
  case ImageEditorTool::pen:
    // A tap leaves one point and is dropped before pushUndo(), so the undo stack gets no entry
    // that does nothing.
    if (liveStroke_ && liveStroke_->size() >= 2) {
      pushUndo();
      annotations_.append(StrokeAnnotation{colour_, *liveStroke_, width});
    }
    liveStroke_.reset();
    break;
  case ImageEditorTool::arrow:
    if (shapeStart_ && shapeEnd_ && distance(*shapeStart_, *shapeEnd_) >= 1) {
      pushUndo();
      annotations_.append(ArrowAnnotation{colour_, *shapeStart_, *shapeEnd_, width});
    }
    shapeStart_.reset();
    shapeEnd_.reset();
    break;
  case ImageEditorTool::circle:
  case ImageEditorTool::rectangle: {
    const QRectF bounds = normalizedRect(shapeStart_, shapeEnd_);
    // Also false when no shape was begun, since normalizedRect() is then empty.
    if (bounds.width() >= 2 && bounds.height() >= 2) {
      pushUndo();
      if (tool_ == ImageEditorTool::circle)
        annotations_.append(CircleAnnotation{colour_, bounds, width});
      else
        annotations_.append(RectangleAnnotation{colour_, bounds, width});
    }
    shapeStart_.reset();
    shapeEnd_.reset();
    break;
  }
  case ImageEditorTool::text:
    return;
  }
  Q_EMIT changed();
}

// ---- The view -----------------------------------------------------------------------------------

std::optional<QRectF> ChatImageEditorState::shownRect() const {
  if (!baseRect_) return std::nullopt;
  const QRectF& b = *baseRect_;
  return QRectF(QPointF(b.left() * scale_ + offset_.x(), b.top() * scale_ + offset_.y()),
                QPointF(b.right() * scale_ + offset_.x(), b.bottom() * scale_ + offset_.y()));
}

void ChatImageEditorState::setViewportSize(QSizeF size) {
  viewportSize_ = QSizeF(qMax<qreal>(0, size.width()), qMax<qreal>(0, size.height()));
  relayout();
  Q_EMIT changed();
}

// Recomputes the base rectangle, which is the image's place at scale 1 and offset 0. It has to run
// whenever the image, the viewport or the crop margin changes; scale_ is kept and only the offset
// is brought back into range.
void ChatImageEditorState::relayout() {
  if (!hasImage() || viewportSize_.isEmpty()) {
    baseRect_.reset();
    return;
  }
  const bool margin = cropMarginActive();
  const qreal mx = margin ? kCropMarginX : 0, my = margin ? kCropMarginY : 0;
  const QSizeF available(qMax<qreal>(0, viewportSize_.width() - 2 * mx),
                         qMax<qreal>(0, viewportSize_.height() - 2 * my));
  // Fitted into the space inside the margins, then moved by one margin, so the free border is
  // equal on opposite sides.
  baseRect_ = containFit(available, QSizeF(image_.size())).translated(mx, my);
  const QPointF o = clampOffset(offset_, scale_);
  if (length(o - offset_) > kDeadZone) offset_ = o;
}

// Largest size with the content's proportions that fits, centred. 1000x500 in 400x300 takes the
// smaller factor 0.4, giving 400x200 at (0, 50). Empty or NaN sizes give an empty rectangle and
// avoid a division by zero.
QRectF ChatImageEditorState::containFit(QSizeF available, QSizeF content) {
  if (!(available.width() > 0) || !(available.height() > 0) || !(content.width() > 0) ||
      !(content.height() > 0))
    return QRectF();
  const qreal s = qMin(available.width() / content.width(), available.height() / content.height());
  const QSizeF size(content.width() * s, content.height() * s);
  return QRectF(
      QPointF((available.width() - size.width()) / 2, (available.height() - size.height()) / 2),
      size);
}

QPointF ChatImageEditorState::clampOffset(QPointF o, qreal s) const {
  if (!baseRect_ || !(viewportSize_.width() > 0) || !(viewportSize_.height() > 0) || !(s > 0))
    return o;
  // An axis larger than the viewport may move only until its edge meets the viewport's; a smaller
  // one is centred whatever the value. For a base from 0 to 400 in a viewport of 400, scale 2
  // allows -400 to 0, and scale 0.5 always gives 100.
  const auto axis = [s](qreal value, qreal lo, qreal hi, qreal w) {
    const qreal a = lo * s, b = hi * s;
    if (w < b - a) return limit(value, w - b, -a);
    return (w - (b - a)) / 2 - a;
  };
  return {axis(o.x(), baseRect_->left(), baseRect_->right(), viewportSize_.width()),
          axis(o.y(), baseRect_->top(), baseRect_->bottom(), viewportSize_.height())};
}

void ChatImageEditorState::zoomAbout(QPointF focal, qreal target) {
  if (!isFinite(focal) || std::isnan(target)) return;
  const qreal next = limit(target, kMinScale, kMaxScale);
  if (std::abs(next - scale_) < kDeadZone) return;
  if (!baseRect_) {
    scale_ = next;
    if (std::abs(next - 1) < kDeadZone) offset_ = QPointF();
  } else {
    // Keeps the image point under `focal` in place: its base position is (focal - offset) / scale.
    // From scale 1 and offset 0 to scale 2 about x = 100, the offset becomes -100, and 100 * 2 -
    // 100 is 100 again. Clamping may still shift it near the edges.
    const QPointF moved = focal - (focal - offset_) / scale_ * next;
    offset_ = clampOffset(moved, next);
    scale_ = next;
  }
  Q_EMIT changed();
}

void ChatImageEditorState::zoomBy(qreal step) {
  const std::optional<QRectF> shown = shownRect();
  const QPointF focal =
      shown ? shown->center() : QPointF(viewportSize_.width() / 2, viewportSize_.height() / 2);
  zoomAbout(focal, scale_ + step);
}

void ChatImageEditorState::resetView() {
  if (std::abs(scale_ - 1) < kDeadZone && length(offset_) < kDeadZone) return;
  scale_ = 1;
  offset_ = QPointF();
  relayout();
  Q_EMIT changed();
}

void ChatImageEditorState::fitToCrop() {
  if (!hasImage() || !baseRect_ || !(viewportSize_.width() > 0)) return;
  const QRectF c = effectiveCropRect();
  const QRectF whole = imageBounds();
  if (isWholeImage(c, whole)) {
    scale_ = 1;
    offset_ = QPointF();
    relayout();
    return;
  }
  // The crop as fractions of the image, which apply unchanged to the base rectangle.
  const qreal fx0 = c.left() / whole.width(), fx1 = c.right() / whole.width();
  const qreal fy0 = c.top() / whole.height(), fy1 = c.bottom() / whole.height();
  if (!(fx1 - fx0 > 0) || !(fy1 - fy0 > 0)) return;
  const bool margin = cropMarginActive();
  const qreal mx = margin ? 2 * kCropMarginX : 0, my = margin ? 2 * kCropMarginY : 0;
  const qreal w = viewportSize_.width() - mx, h = viewportSize_.height() - my;
  if (!(w > 0) || !(h > 0)) return;
  const QRectF& b = *baseRect_;
  // The tighter of the two directions decides, so all of the crop stays visible. With a base of
  // 400x400 at (0, 0), the same viewport, no margin and a crop from a quarter to three quarters,
  // this is 2 and the offset below is 200 - 200 * 2 = -200 on both axes, if the scale limits allow
  // 2.
  const qreal s = limit(qMin(w / ((fx1 - fx0) * b.width()), h / ((fy1 - fy0) * b.height())),
                        kMinScale, kMaxScale);
  const QPointF o(viewportSize_.width() / 2 - (b.left() + b.width() * (fx0 + fx1) / 2) * s,
                  viewportSize_.height() / 2 - (b.top() + b.height() * (fy0 + fy1) / 2) * s);
  // The new scale is passed in because scale_ still holds the old one here.
  offset_ = clampOffset(o, s);
  scale_ = s;
}

// Converts a view position to image pixels, or gives nothing when it is more than `t` outside the
// shown image. With the image 1000 wide and shown from 50 to 450, x = 250 gives 500; x = 45 gives
// 0 if `t` is at least 5, and nothing if `t` is 0.
std::optional<QPointF> ChatImageEditorState::viewToImage(QPointF p, qreal t) const {
  const std::optional<QRectF> shown = shownRect();
  if (!hasImage() || !shown || !(shown->width() > 0) || !(shown->height() > 0)) return std::nullopt;
  const QRectF& r = *shown;
  const bool inside = p.x() >= r.left() - t && p.x() < r.right() + t && p.y() >= r.top() - t &&
                      p.y() < r.bottom() + t;
  if (!inside) return std::nullopt;
  // Points accepted through the tolerance are pulled to the nearest edge, so the result stays
  // within the image.
  const qreal x = limit(p.x(), r.left(), r.right());
  const qreal y = limit(p.y(), r.top(), r.bottom());
  return QPointF(limit((x - r.left()) / r.width() * image_.width(), 0, image_.width()),
                 limit((y - r.top()) / r.height() * image_.height(), 0, image_.height()));
}

qreal ChatImageEditorState::editTolerance() const {
  return tool_ == ImageEditorTool::crop ? kCropTolerance : 0;
}

// ---- Pointers and gestures --------------------------------------------------------------------

void ChatImageEditorState::trackPointer(int id) {
  activePointers_.insert(id);
}

void ChatImageEditorState::untrackPointer(int id) {
  activePointers_.remove(id);
}

void ChatImageEditorState::scaleStart(QPointF focal) {
  if (!hasImage()) return;
  if (activePointers_.size() < 2) {
    // A press outside the image begins nothing, and the updates after it find no draft to extend.
    if (const std::optional<QPointF> p = viewToImage(focal, editTolerance())) beginEdit(*p);
    return;
  }
  beginPinch(focal);
}

void ChatImageEditorState::scaleUpdate(QPointF focal, qreal factor) {
  if (!hasImage()) return;
  // pinching_ is tested first, so lifting one of two fingers continues the pinch until scaleEnd()
  // and does not start drawing with the other.
  if (!pinching_ && activePointers_.size() < 2) {
    if (const std::optional<QPointF> p = viewToImage(focal, editTolerance())) updateEdit(*p);
    return;
  }
  // Covers a second pointer that joins after scaleStart() had begun an edit.
  if (!pinching_) beginPinch(focal);
  updatePinch(focal, factor);
}

void ChatImageEditorState::scaleEnd() {
  if (!hasImage()) return;
  if (!pinching_) {
    endEdit();
    return;
  }
  endPinch();
}

void ChatImageEditorState::beginPinch(QPointF focal) {
  if (!isFinite(focal)) return;
  // A half-drawn stroke or shape is dropped: the second pointer means zoom, not drawing.
  clearDraftState();
  pinching_ = true;
  pinchStartScale_ = scale_;
  // The base position under the focal point, fixed for the whole pinch; updatePinch() solves for
  // the offset that keeps it under the fingers as they move.
  pinchAnchor_ = (focal - offset_) / scale_;
  Q_EMIT changed();
}

void ChatImageEditorState::updatePinch(QPointF focal, qreal factor) {
  if (!isFinite(focal) || !std::isfinite(factor)) return;
  // `factor` counts from the start of the pinch, so it multiplies the starting scale: 2 at the
  // start and 1.5 now give 3. Multiplying scale_ would compound it with each update.
  const qreal next = limit(pinchStartScale_ * factor, kMinScale, kMaxScale);
  offset_ = clampOffset(focal - pinchAnchor_ * next, next);
  scale_ = next;
  Q_EMIT changed();
}

void ChatImageEditorState::endPinch() {
  pinching_ = false;
  Q_EMIT changed();
}

void ChatImageEditorState::wheel(QPointF position, qreal delta) {
  if (!hasImage() || delta == 0) return;
  // Exponential, so equal turns change the zoom by equal ratios and turning back undoes them,
  // within the limits. A delta of -120 zooms in by about 1.24, and 120 zooms out to about 0.81.
  zoomAbout(position, scale_ * std::pow(1.0018, -delta));
}

// The text tool does nothing in beginEdit(); the caller gets the place from here and adds the text
// through addTextAnnotation().
std::optional<QPointF> ChatImageEditorState::textTapPoint(QPointF position) const {
  if (uploadOriginal_ || tool_ != ImageEditorTool::text) return std::nullopt;
  return viewToImage(position, 0);
}

} // namespace yorb::chat
