/*
 * Decodes a captcha sent as a base64 data URI and paints it over the whole box, or a notice when
 * there is no image.
 */
#include "auth/ui/CaptchaImage.h"

#include "auth/AuthMethods.h"
#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>

namespace yorb::auth {

CaptchaImage::CaptchaImage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("captchaImage"));
  setFixedSize(120, 44);
}

void CaptchaImage::setImageText(const QString& text) {
  const std::optional<QByteArray> bytes = decodeBase64DataUri(text);
  QImage decoded;
  if (bytes) decoded.loadFromData(*bytes);
  // Assigned even when decoding failed: the null image replaces the old captcha and makes
  // paintEvent draw the notice.
  image_ = decoded;
  update();
}

void CaptchaImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const theme::Theme& t = core::themeOf(this);
  if (!image_.isNull()) {
    // Cover the box, cropping the overflow around the centre.
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The overflow is split evenly: a 100 x 50 image grows to 120 x 60 in the 120 x 44 box, so it
    // starts at y = -8.
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                       scaled.width(), scaled.height());
    p.setClipRect(rect());
    p.drawImage(target, image_);
    return;
  }
  p.fillRect(rect(), t.palette.inputFill);
  p.setPen(t.palette.secondaryText);
  p.setFont(t.font(t.text.bodySmall));
  p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, i18n::tr(u"captcha_unavailable"));
}

} // namespace yorb::auth
