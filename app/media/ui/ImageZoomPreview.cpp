/*
 * Assembles the preview from a zoomable viewer and five round buttons placed by hand on top of it.
 * The zoom buttons never touch the viewer: they call the shared zoom state, whose change signal
 * comes back to followZoomState(), which enables the buttons and tells the host. The close button,
 * Escape and the viewer's own dismissal all end in closePreview(), which only runs the host's
 * action; the widget neither hides nor deletes itself. Saving is a coroutine that may outlast the
 * widget, so it checks that the preview still exists before it touches a member again.
 */
#include "media/ui/ImageZoomPreview.h"

#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "media/ui/ZoomableImageViewer.h"

#include <QKeyEvent>
#include <QPainter>

namespace yorb::chat {

namespace {

constexpr int kButtonSize = 40;
// The outer diameter: the ring is laid out 2 pixels smaller, 16, and its pen of width 2 adds 1
// pixel on each side.
constexpr int kSpinnerSize = 18;
constexpr int kBarGap = 8;

} // namespace

// ---- ImagePreviewOverlayButton ----

ImagePreviewOverlayButton::ImagePreviewOverlayButton(theme::AppIcon icon, const QString& tooltip,
                                                     int iconSize, QWidget* parent)
    : core::IconButton(icon, tooltip, parent), iconSize_(iconSize) {
  setFixedSize(kButtonSize, kButtonSize);
  spin_.setStartValue(0.0);
  spin_.setEndValue(360.0);
  // One turn a second, repeated without end until stop(). Each animation step repaints the button,
  // and paintEvent() reads the current angle.
  spin_.setDuration(1000);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ImagePreviewOverlayButton::setSpinning(bool spinning) {
  // A repeated call must not restart the running animation, which would make the ring jump back to
  // its start.
  if (spinning == spinning_) return;
  spinning_ = spinning;
  if (spinning_)
    spin_.start();
  else
    spin_.stop();
  // After a stop no further animation step asks for a repaint, so the icon would not come back
  // without this.
  update();
}

void ImagePreviewOverlayButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Alpha is out of 255: 102 is 40 %, and 140, about 55 %, darkens the circle while it is pressed.
  p.setBrush(QColor(0, 0, 0, isDown() ? 140 : 102));
  p.drawEllipse(QRectF(rect()));
  if (spinning_) {
    QRectF ring(0, 0, kSpinnerSize - 2, kSpinnerSize - 2);
    ring.moveCenter(QRectF(rect()).center());
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so the
    // negated start turns the ring clockwise: at 90 it is -1440, which is six o'clock. The span of
    // 270 degrees leaves a quarter open, which makes the turning visible.
    p.drawArc(ring, int(-spin_.currentValue().toReal() * 16), 270 * 16);
    return;
  }
  // A disabled button keeps its circle and only fades the icon, to alpha 97, about 38 %.
  const QColor color = isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 97);
  core::paintIcon(p, rect(), icon(), iconSize_, color);
}

// ---- ImageZoomPreview ----

ImageZoomPreview::ImageZoomPreview(QColor backgroundColor, QString saveLabel,
                                   std::function<void()> close, QWidget* parent)
    : QWidget(parent), background_(backgroundColor), closeAction_(std::move(close)),
      transformation_(new TransformationController(this)), zoomState_(new ImageZoomState(this)) {
  setObjectName(QStringLiteral("markdown_image_preview_dialog"));
  // The widget must be able to take the focus, or Escape would not reach keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  // The viewer shares the transformation and the zoom state with this widget, so both are created
  // in the initialiser list, before it.
  viewer_ = new ZoomableImageViewer(
      transformation_, zoomState_, [this] { closePreview(); }, ImageZoomLimits{}, this);

  save_ = new ImagePreviewOverlayButton(theme::AppIcon::download, saveLabel, 24, this);
  save_->setObjectName(QStringLiteral("markdown_image_preview_download_button"));
  // The label is also the button's text, which screen readers announce.
  save_->setText(saveLabel);
  // Stays hidden until setSaveAction() brings an action.
  save_->hide();
  connect(save_, &QAbstractButton::clicked, this, [this] { saveImage(); });

  close_ = new ImagePreviewOverlayButton(theme::AppIcon::close,
                                         i18n::tr(u"chat_image_preview_close"), 24, this);
  close_->setObjectName(QStringLiteral("markdown_image_preview_close_button"));
  connect(close_, &QAbstractButton::clicked, this, [this] { closePreview(); });

  zoomOut_ = new ImagePreviewOverlayButton(theme::AppIcon::zoomOut,
                                           i18n::tr(u"chat_image_preview_zoom_out"), 24, this);
  zoomOut_->setObjectName(QStringLiteral("markdown_image_preview_zoom_out"));
  connect(zoomOut_, &QAbstractButton::clicked, zoomState_, &ImageZoomState::zoomOut);
  zoomReset_ = new ImagePreviewOverlayButton(theme::AppIcon::fitScreen,
                                             i18n::tr(u"chat_image_preview_zoom_reset"), 24, this);
  zoomReset_->setObjectName(QStringLiteral("markdown_image_preview_zoom_reset"));
  connect(zoomReset_, &QAbstractButton::clicked, zoomState_, &ImageZoomState::reset);
  zoomIn_ = new ImagePreviewOverlayButton(theme::AppIcon::zoomIn,
                                          i18n::tr(u"chat_image_preview_zoom_in"), 24, this);
  zoomIn_->setObjectName(QStringLiteral("markdown_image_preview_zoom_in"));
  connect(zoomIn_, &QAbstractButton::clicked, zoomState_, &ImageZoomState::zoomIn);

  connect(zoomState_, &ImageZoomState::changed, this, &ImageZoomPreview::followZoomState);
  // The signal only covers later changes, so the buttons get their first state by hand. No host
  // callback is set yet, so nobody is told.
  followZoomState();
  placeControls();
}

ImageZoomPreview::~ImageZoomPreview() {
  // Nothing is told once the preview goes, not even a notification still waiting.
  zoomState_->dispose();
}

void ImageZoomPreview::setSaveAction(SaveAction onSave) {
  onSave_ = std::move(onSave);
  save_->setVisible(bool(onSave_));
  // An action replaced during a save leaves the button disabled; saveImage() enables it again when
  // the running save ends.
  save_->setEnabled(bool(onSave_) && !saving_);
}

void ImageZoomPreview::setOnTransformChanged(std::function<void(bool)> onTransformChanged) {
  // The new callback is not called at once; it first hears of the next change.
  onTransformChanged_ = std::move(onTransformChanged);
}

void ImageZoomPreview::setImage(const QImage& image) {
  viewer_->setImage(image);
}

void ImageZoomPreview::setFace(QWidget* face) {
  viewer_->setFace(face);
}

void ImageZoomPreview::followZoomState() {
  zoomOut_->setEnabled(zoomState_->canZoomOut());
  zoomReset_->setEnabled(!zoomState_->atIdentity());
  zoomIn_->setEnabled(zoomState_->canZoomIn());
  // The buttons follow the state even without a viewer, but the host is told only while one is
  // attached.
  if (onTransformChanged_ && zoomState_->isAttached())
    onTransformChanged_(zoomState_->atIdentity());
}

core::Task<bool> ImageZoomPreview::saveImage() {
  // Both the button and outside callers come through here, so this check, not the disabled button,
  // is what keeps a second save from starting.
  if (!onSave_ || saving_) co_return false;
  // The coroutine can resume after the preview is deleted. This pointer is then null, while
  // `saved`, a local of the coroutine, can still be returned.
  const QPointer<ImageZoomPreview> self(this);
  saving_ = true;
  save_->setSpinning(true);
  save_->setEnabled(false);
  // The action runs to its end even when the preview closes meanwhile.
  const core::Task<bool> saving = onSave_();
  const bool saved = co_await saving;
  if (self) {
    saving_ = false;
    save_->setSpinning(false);
    // Reads `onSave_` afresh, since the action may have been removed while the save ran.
    save_->setEnabled(bool(onSave_));
  }
  co_return saved;
}

void ImageZoomPreview::closePreview() {
  if (closeAction_) closeAction_();
}

// Only records the size and tells the surrounding layout that sizeHint() has changed; it does not
// resize the widget itself.
void ImageZoomPreview::fitWindow(QSize window) {
  window_ = window;
  updateGeometry();
}

void ImageZoomPreview::placeControls() {
  // The top margin of 60 clears the upper buttons, which end at 8 + 40 = 48. The bottom margin of
  // 16 equals the zoom bar's, so the bar lies over the lower edge of the viewer.
  viewer_->setGeometry(rect().adjusted(12, 60, -12, -16));
  save_->move(12, 8);
  close_->move(width() - 12 - close_->width(), 8);
  // Three buttons and two gaps make 136 pixels. In a window of 800 x 600 the bar starts at 332,
  // its buttons stand at 332, 380 and 428, and its top is at 544.
  const int bar = 3 * kButtonSize + 2 * kBarGap;
  const int left = (width() - bar) / 2;
  const int top = height() - 16 - kButtonSize;
  zoomOut_->move(left, top);
  zoomReset_->move(left + kButtonSize + kBarGap, top);
  zoomIn_->move(left + 2 * (kButtonSize + kBarGap), top);
  // The buttons stay above the picture.
  for (QWidget* w : {static_cast<QWidget*>(save_), static_cast<QWidget*>(close_),
                     static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(zoomReset_),
                     static_cast<QWidget*>(zoomIn_)})
    w->raise();
}

void ImageZoomPreview::resizeEvent(QResizeEvent*) {
  // There is no layout object, so each change of size has to place the children again.
  placeControls();
}

void ImageZoomPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
}

void ImageZoomPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closePreview();
    return;
  }
  // Other keys go to the base class, which leaves them unaccepted so that they can travel on to
  // the parent.
  QWidget::keyPressEvent(event);
}

} // namespace yorb::chat
