#include "chat/ui/InAppNotificationBanner.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::chat {

namespace {
constexpr int kShadowBlur = 12;
constexpr int kShadowOffset = 4;
} // namespace

InAppNotificationBanner::InAppNotificationBanner(std::function<void()> onOpen,
                                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("inAppNotificationBanner"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  const QMargins shadow = shadowMargins();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(shadow.left() + 16, shadow.top() + 10, shadow.right() + 6,
                          shadow.bottom() + 10);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new core::ElidedLabel(
      QString(), [](const theme::Theme& t) { return t.text.titleSmall; }, this);
  title_->setObjectName(QStringLiteral("inAppNotificationTitle"));
  body_ = new core::ElidedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      this);
  body_->setObjectName(QStringLiteral("inAppNotificationBody"));
  texts->addWidget(title_);
  texts->addWidget(body_);
  row->addLayout(texts, 1);
  close_ = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"), this);
  close_->setObjectName(QStringLiteral("inAppNotificationClose"));
  connect(close_, &core::IconButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  row->addWidget(close_, 0, Qt::AlignVCenter);
  setFixedHeight(kCardHeight + shadow.top() + shadow.bottom());
}

void InAppNotificationBanner::setNotification(const cards::InAppNotification& notification) {
  title_->setText(notification.title);
  body_->setText(notification.body);
}

QMargins InAppNotificationBanner::shadowMargins() {
  return QMargins(kShadowBlur, kShadowBlur, kShadowBlur, kShadowBlur + kShadowOffset);
}

QRect InAppNotificationBanner::cardRect() const {
  return rect().marginsRemoved(shadowMargins());
}

void InAppNotificationBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && cardRect().contains(event->position().toPoint()) &&
      onOpen_)
    onOpen_();
}

void InAppNotificationBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF card = cardRect();
  core::paintSoftShadow(p, card, t.radii.card, QColor(0, 0, 0, t.isDark() ? 110 : 46),
                        kShadowOffset, kShadowBlur);
  p.setPen(QPen(t.palette.divider, 0.5));
  p.setBrush(t.palette.surface);
  p.drawRoundedRect(card, t.radii.card, t.radii.card);
}

} // namespace yorb::chat
