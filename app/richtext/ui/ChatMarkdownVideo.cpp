/*
 * Shows a message video as a poster with a play button and passes clicks to a page opener
 * registered for the whole process. The constructor settles one of three forms: an empty address
 * gives a zero-sized widget, an unusable one a text label, and a usable one a fixed-size poster.
 * The stored address is set in the last form alone, so the input handlers and the page opening use
 * its emptiness as their test. Poster loading affects painting only, never the size.
 */
#include "richtext/ui/ChatMarkdownVideo.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/theme/AppIcons.h"
#include "media/MediaUrls.h"
#include "media/UserImageCacheManager.h"
#include "richtext/ChatMarkdownMediaSizes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::richtext {

namespace {

const QColor kPosterFill(0x20, 0x24, 0x2C);
constexpr qreal kPlayDiameter = 48;

// A function-local static is constructed on first use, so setting the opener doesn't depend on the
// initialisation order of globals. It is empty until set.
ChatMarkdownVideo::PageOpener& pageOpener() {
  static ChatMarkdownVideo::PageOpener opener;
  return opener;
}

} // namespace

void ChatMarkdownVideo::setPageOpener(PageOpener opener) {
  pageOpener() = std::move(opener);
}

ChatMarkdownVideo::ChatMarkdownVideo(const QString& src, std::optional<double> width,
                                     const QString& poster, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chatMarkdownVideo"));
  if (src.isEmpty()) {
    // No address is stored and nothing is requested, so the widget takes no room and ignores
    // clicks.
    setFixedSize(0, 0);
    return;
  }
  const std::optional<QUrl> url = chat::parseHttpUrl(src);
  if (!url) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QLabel(src, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_);
    return;
  }
  url_ = *url;
  // Fixed before the poster is requested, so its arrival doesn't shift the surrounding text.
  size_ = chatMarkdownVideoSize(width);
  setFixedSize(int(std::ceil(size_.width())), int(std::ceil(size_.height())));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(i18n::tr(u"chat_video_play"));
  setAccessibleDescription(QStringLiteral("button"));
  if (const std::optional<QUrl> posterUrl =
          poster.isEmpty() ? std::nullopt : chat::parseHttpUrl(poster)) {
    core::ImageDecodeSize decode;
    // Decodes at twice the shown width to stay sharp on dense screens: a box 320 wide asks for
    // 640.
    decode.width = int(std::ceil(size_.width() * 2));
    // A repaint is enough here. Without a poster address, or when loading fails, the dark fill
    // stays visible.
    slot_.request(chat::UserImageCacheManager::current(), *posterUrl, decode, this,
                  [this] { update(); });
  }
}

QString ChatMarkdownVideo::shownText() const {
  return text_ ? text_->text() : QString();
}

QSize ChatMarkdownVideo::sizeHint() const {
  if (text_) return text_->sizeHint();
  return {int(std::ceil(size_.width())), int(std::ceil(size_.height()))};
}

// The result is false for an empty or text form and also when no opener is set; true says that the
// opener was called, not that a page appeared.
bool ChatMarkdownVideo::openPage() {
  if (url_.isEmpty()) return false;
  if (!pageOpener()) {
    // User name and password are stripped from the address before it reaches the log.
    core::writeLog(QStringLiteral("ChatMarkdownVideo: no video page to open ") +
                   url_.toString(QUrl::RemoveUserInfo));
    return false;
  }
  pageOpener()(this, url_);
  return true;
}

void ChatMarkdownVideo::mousePressEvent(QMouseEvent* event) {
  // An empty address covers both the text and the zero-sized form; their presses go to the base
  // class.
  if (url_.isEmpty() || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void ChatMarkdownVideo::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
  pressed_ = false;
  if (!click) return QWidget::mouseReleaseEvent(event);
  event->accept();
  openPage();
}

void ChatMarkdownVideo::keyPressEvent(QKeyEvent* event) {
  if (!url_.isEmpty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                          event->key() == Qt::Key_Space)) {
    event->accept();
    openPage();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChatMarkdownVideo::paintEvent(QPaintEvent*) {
  if (text_ || url_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size_.width(), size_.height());
  QPainterPath clip;
  clip.addRoundedRect(box, kRadius, kRadius);
  p.setClipPath(clip);
  p.fillRect(box, kPosterFill);
  if (const QImage& poster = slot_.image(); !poster.isNull()) {
    // Covers the box, cropped around its centre.
    const QSizeF natural = poster.size();
    // The larger ratio makes the poster cover the box. A 400 by 400 poster in a 320 by 180 box has
    // ratios 0.8 and 0.45, so it is drawn 320 by 320 and the clip removes 70 at the top and
    // bottom.
    const qreal scale = std::max(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF drawn = natural * scale;
    p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                poster);
  }
  // Centred on the box: at 320 by 180 the circle starts at (136, 66).
  const QRectF play(box.center() - QPointF(kPlayDiameter / 2, kPlayDiameter / 2),
                    QSizeF(kPlayDiameter, kPlayDiameter));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 102));
  p.drawEllipse(play);
  p.setPen(Qt::white);
  p.setFont(theme::iconFont(30));
  p.drawText(play, Qt::AlignCenter, theme::iconGlyph(theme::AppIcon::playArrow));
}

} // namespace yorb::richtext
