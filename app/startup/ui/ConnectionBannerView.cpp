/*
 * Draws a rounded panel with a soft shadow and lays an icon, a text and a button over it. The
 * widget's size, its layout margins and its painting are all derived from shadowMargins, so the
 * content stays on the panel when the blur or offset changes. The retry action is fixed at
 * construction, while the text and the button label can be replaced at any time. appear shows the
 * widget and, when route animations are on, fades it in through a temporary opacity effect.
 */
#include "startup/ui/ConnectionBannerView.h"

#include "core/i18n/Translations.h"
#include "core/routes/ui/RouterView.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace yorb::startup {

namespace {

constexpr int kShadowBlur = 10;
constexpr int kShadowOffset = 4;
constexpr int kAppearMs = 200;

theme::TextStyle bannerStyle(int weight) {
  theme::TextStyle style;
  style.size = 12;
  style.weight = weight;
  style.color = theme::status::kOnStatus;
  return style;
}

} // namespace

ConnectionBannerView::ConnectionBannerView(std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("connectionBanner"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  const QMargins shadow = shadowMargins();
  // The shadow's margins come first, then the padding inside the panel: 10 + 12 = 22 on the left,
  // 10 + 2 = 12 at the top, 10 + 4 = 14 on the right and 14 + 2 = 16 at the bottom.
  row->setContentsMargins(shadow.left() + 12, shadow.top() + 2, shadow.right() + 4,
                          shadow.bottom() + 2);
  row->setSpacing(8);
  auto* icon = new core::IconView(theme::AppIcon::cloudOff, 16, this);
  icon->setColor(theme::status::kOnStatus);
  row->addWidget(icon);
  text_ = new core::ElidedLabel(QString(), {}, this);
  text_->setObjectName(QStringLiteral("connectionBannerText"));
  text_->setStyle(bannerStyle(500));
  row->addWidget(text_, 1);
  retry_ = new QPushButton(i18n::tr(u"common_retry"), this);
  retry_->setObjectName(QStringLiteral("connectionBannerRetry"));
  retry_->setFont(theme::fontFor(bannerStyle(700)));
  retry_->setCursor(Qt::PointingHandCursor);
  // White on the amber panel, whatever the theme.
  retry_->setStyleSheet(QStringLiteral(
      "QPushButton { background: transparent; color: white; border: none; border-radius: 8px; "
      "padding: 0 10px; min-height: 36px; }"
      "QPushButton:hover { background: rgba(255,255,255,0.14); }"
      "QPushButton:pressed { background: rgba(255,255,255,0.24); }"));
  connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
    if (onRetry) onRetry();
  });
  row->addWidget(retry_);
  // The height is 44 + 10 + 14 = 68, which leaves the panel exactly kPanelHeight once the shadow
  // is taken off.
  setFixedHeight(kPanelHeight + shadow.top() + shadow.bottom());
}

// The shadow is shifted down by its offset, so the bottom needs 10 + 4 = 14 while the other sides
// need only the blur.
QMargins ConnectionBannerView::shadowMargins() {
  return QMargins(kShadowBlur, kShadowBlur, kShadowBlur, kShadowBlur + kShadowOffset);
}

QRect ConnectionBannerView::panelRect() const {
  return rect().marginsRemoved(shadowMargins());
}

void ConnectionBannerView::setText(const QString& text) {
  text_->setText(text);
}

void ConnectionBannerView::setActionText(const QString& text) {
  retry_->setText(text);
}

QString ConnectionBannerView::text() const {
  return text_->text();
}

void ConnectionBannerView::appear() {
  // Repeated calls while the banner is showing neither restart the fade nor make it flicker.
  if (isVisible()) return;
  show();
  if (!core::RouterView::animationsEnabled()) return;
  // The whole banner, its text and button included, fades in.
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0.0);
  setGraphicsEffect(effect);
  // If the banner was hidden and shown again in mid-fade, the earlier animation is still running.
  // Deleting it keeps its finished handler from removing the new effect.
  delete fade_;
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(kAppearMs);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  // The effect is the connection's context, so once the widget drops it no further value reaches a
  // deleted object.
  connect(fade_, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
  // Clearing the effect also deletes it, and later paints go straight to the screen again.
  connect(fade_, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  fade_->start();
}

void ConnectionBannerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panel = panelRect();
  const qreal radius = core::themeOf(this).radii.banner;
  // The shadow goes first so that the panel covers its middle. The alpha is 0.18 * 255 = 45.9, cut
  // to 45.
  core::paintSoftShadow(p, panel, radius, QColor(0, 0, 0, int(0.18 * 255)), kShadowOffset,
                        kShadowBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::status::kConnectionBanner);
  p.drawRoundedRect(panel, radius, radius);
}

} // namespace yorb::startup
