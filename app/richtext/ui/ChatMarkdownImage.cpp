/*
 * Shows a message picture as a clickable thumbnail, or plain text when the address can't be
 * loaded. The constructor decides between the two for good: the text form gets a label and returns
 * early, and the other methods test that label to keep clicks, keys and painting away from it.
 * Otherwise an image slot loads the picture, and its arrival refreshes size policy, geometry and
 * painting together. Sizing and painting share one fitting calculation, so the reserved height
 * matches what is drawn.
 */
#include "richtext/ui/ChatMarkdownImage.h"

#include "core/theme/AppIcons.h"
#include "core/ui/RootDialog.h"
#include "media/MediaUrls.h"
#include "media/UserImageCacheManager.h"
#include "richtext/ui/ChatImageView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::richtext {

namespace {

const QColor kBoxFill(0, 0, 0, 17);
const QColor kIconColor(0x9E, 0x9E, 0x9E);
const QColor kPreviewBarrier(0, 0, 0, 235); // black at 92 %

} // namespace

ChatMarkdownImage::ChatMarkdownImage(const QString& src, const QString& alt, bool isInline,
                                     core::NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), alt_(alt), inline_(isInline) {
  setObjectName(QStringLiteral("chatMarkdownImage"));
  const std::optional<QUrl> url = src.isEmpty() ? std::nullopt : chat::parseHttpUrl(src);
  if (!url) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The alternative text wins when present. With an unusable address and no alternative text the
    // address itself is shown; with both empty the label is empty.
    text_ = new QLabel(src.isEmpty() || !alt.isEmpty() ? alt : src, this);
    // QLabel would otherwise detect markup in the message's text and render it.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    return;
  }
  url_ = *url;
  loader_ = loader ? loader : chat::UserImageCacheManager::current();
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(alt);
  setAccessibleDescription(QStringLiteral("image button"));
  slot_.request(loader_, url_, {}, this, [this] { settled(); });
  // Needed right away, since the placeholder's policy differs from that of a loaded picture.
  updatePolicy();
}

QString ChatMarkdownImage::shownText() const {
  return text_ ? text_->text() : QString();
}

// The slot is cleared first, and the given picture then takes precedence over the slot's in
// currentImage().
void ChatMarkdownImage::setImage(const QImage& image) {
  slot_.clear();
  preview_ = image;
  settled();
}

void ChatMarkdownImage::openPreview() {
  if (text_) return;
  core::RootDialogOptions options;
  options.barrierColor = kPreviewBarrier;
  options.barrierDismissible = false;
  // Address, alternative text and loader are captured by value, so the builder doesn't reach back
  // into this widget.
  core::DialogBuilder builder = [url = url_, alt = alt_,
                                 loader = loader_](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* view = new ChatImageView(url, alt, loader, [route] { route->dismiss(); });
    view->fitWindow(ctx.windowSize());
    // Focused when shown, so that Escape closes it at once.
    route->setInitialFocus(view);
    return view;
  };
  // Runs on its own; the dialog outlives this thumbnail when the list scrolls it away.
  core::showRootDialog<bool>(this, std::move(builder), options);
}

void ChatMarkdownImage::mousePressEvent(QMouseEvent* event) {
  if (text_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void ChatMarkdownImage::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs a left press that began here and a release still inside. The flag is cleared
  // either way, so dragging off the picture cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
  pressed_ = false;
  if (!click) return QWidget::mouseReleaseEvent(event);
  event->accept();
  openPreview();
}

void ChatMarkdownImage::keyPressEvent(QKeyEvent* event) {
  if (!text_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                 event->key() == Qt::Key_Space)) {
    event->accept();
    openPreview();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A picture rarely has the placeholder's size, so the parent layout must measure again; a repaint
// alone would leave the old room reserved.
void ChatMarkdownImage::settled() {
  updatePolicy();
  updateGeometry();
  update();
}

void ChatMarkdownImage::updatePolicy() {
  // A block placeholder fills the width; a picture takes its own.
  const bool fills = !inline_ && currentImage().isNull();
  QSizePolicy policy(fills ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                     QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

const QImage& ChatMarkdownImage::currentImage() const {
  return preview_.isNull() ? slot_.image() : preview_;
}

// Fits the picture to the width without enlarging it, then caps the height and keeps the
// proportions. A 1000 by 700 block picture at width 500 first becomes 500 by 350, then 400 by 280.
// Null or empty pictures return an empty size, which also avoids dividing by zero.
QSizeF ChatMarkdownImage::pictureSize(qreal width) const {
  const QImage& image = currentImage();
  if (image.isNull()) return {};
  const QSizeF natural = image.deviceIndependentSize();
  if (natural.isEmpty()) return {};
  qreal w = qMin(natural.width(), width);
  qreal h = w * natural.height() / natural.width();
  if (h > maxHeight()) {
    h = maxHeight();
    w = h * natural.width() / natural.height();
  }
  return {w, h};
}

int ChatMarkdownImage::heightForWidth(int width) const {
  if (text_) return text_->heightForWidth(width);
  // Rounded up so that a fractional height doesn't cut the last row of the picture.
  if (!currentImage().isNull()) return int(std::ceil(pictureSize(width).height()));
  return inline_ ? kInlineBoxHeight : kBlockBoxHeight;
}

QSize ChatMarkdownImage::sizeHint() const {
  if (text_) return text_->sizeHint();
  if (!currentImage().isNull()) {
    // The huge width switches the width limit off, leaving just the natural size and the height
    // cap.
    const QSizeF s = pictureSize(1e6);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
  }
  return inline_ ? QSize(kInlineBoxWidth, kInlineBoxHeight)
                 : QSize(kInlineBoxWidth, kBlockBoxHeight);
}

void ChatMarkdownImage::resizeEvent(QResizeEvent*) {
  update();
}

void ChatMarkdownImage::paintEvent(QPaintEvent*) {
  if (text_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage& image = currentImage();
  if (!image.isNull()) {
    // The picture sits at the top left; when the height cap narrows it, the remaining width on the
    // right stays unpainted.
    const QSizeF s = pictureSize(width());
    const QRectF box(0, 0, s.width(), s.height());
    QPainterPath clip;
    clip.addRoundedRect(box, kRadius, kRadius);
    p.setClipPath(clip);
    p.drawImage(box, image);
    return;
  }
  const QRectF box = QRectF(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(kBoxFill);
  p.drawRoundedRect(box, kRadius, kRadius);
  // Reached only without a picture, so the broken glyph can't replace one that is already shown.
  const bool failed = slot_.state() == core::NetworkImageSlot::State::failed;
  p.setPen(kIconColor);
  p.setFont(theme::iconFont(28));
  p.drawText(box, Qt::AlignCenter,
             theme::iconGlyph(failed ? theme::AppIcon::brokenImage : theme::AppIcon::image));
}

} // namespace yorb::richtext
