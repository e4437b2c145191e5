#include "richtext/ui/ChatMarkdownImage.h"

#include "core/theme/AppIcons.h"
#include "media/MediaUrls.h"
#include "media/UserImageCacheManager.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::richtext {

namespace {

const QColor kBoxFill(0, 0, 0, 17);
const QColor kIconColor(0x9E, 0x9E, 0x9E);

} // namespace

ChatMarkdownImage::ChatMarkdownImage(const QString& src, const QString& alt, bool isInline,
                                     core::NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), alt_(alt), inline_(isInline) {
  setObjectName(QStringLiteral("chatMarkdownImage"));
  const std::optional<QUrl> url = src.isEmpty() ? std::nullopt : chat::parseHttpUrl(src);
  if (!url) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLabel(src.isEmpty() || !alt.isEmpty() ? alt : src, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    return;
  }
  url_ = *url;
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(alt);
  slot_.request(loader ? loader : chat::UserImageCacheManager::current(), url_, {}, this,
                [this] { settled(); });
  updatePolicy();
}

QString ChatMarkdownImage::shownText() const {
  return text_ ? text_->text() : QString();
}

void ChatMarkdownImage::setImage(const QImage& image) {
  slot_.clear();
  preview_ = image;
  settled();
}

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
  if (!currentImage().isNull()) return int(std::ceil(pictureSize(width).height()));
  return inline_ ? kInlineBoxHeight : kBlockBoxHeight;
}

QSize ChatMarkdownImage::sizeHint() const {
  if (text_) return text_->sizeHint();
  if (!currentImage().isNull()) {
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
  const bool failed = slot_.state() == core::NetworkImageSlot::State::failed;
  p.setPen(kIconColor);
  p.setFont(theme::iconFont(28));
  p.drawText(box, Qt::AlignCenter,
             theme::iconGlyph(failed ? theme::AppIcon::brokenImage : theme::AppIcon::image));
}

} // namespace yorb::richtext
