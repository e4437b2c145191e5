/*
 * Draws two small badges for a message bubble: a round one with an eye icon that shows its tooltip
 * on a press, and a text pill that runs a callback when it is released. Each has a static sizeFor,
 * which gives its size without making a badge and is also its size hint.
 */
#include "chat/ui/MessageBubbleBadges.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace yorb::chat {

namespace {

// Measuring and painting share this font, so the pill's width fits its text.
QFont auditFont(const theme::Theme& t) {
  return t.font(theme::TextStyle{}.withSize(10).withWeight(600));
}

} // namespace

VisibleToBadge::VisibleToBadge(const QString& tooltip, qreal scale, QWidget* parent)
    : QWidget(parent), scale_(scale) {
  setObjectName(QStringLiteral("chat_message_visible_to_badge"));
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
}

QSize VisibleToBadge::sizeFor(qreal scale) {
  // The icon plus 4 on each side: 20 at a scale of 1, and 18 + 8 = 26 at 1.5.
  const int side = qRound(12 * scale) + 8;
  return {side, side};
}

QSize VisibleToBadge::sizeHint() const {
  return sizeFor(scale_);
}

void VisibleToBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(t.colors.surface);
  p.drawEllipse(QRectF(rect()));
  const qreal icon = 12 * scale_;
  const QRectF box((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon);
  core::paintIcon(p, box, theme::AppIcon::visibility, icon,
                  theme::withOpacity(t.colors.onSurface, 0.7));
}

void VisibleToBadge::mousePressEvent(QMouseEvent* event) {
  // A tap opens the tooltip too.
  QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
  // Accepted so that the press doesn't go on to the parent widget.
  event->accept();
}

AuditBadge::AuditBadge(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("chat_message_audit_badge"));
  setToolTip(i18n::tr(u"chat_message_audit_view_label"));
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
}

QSize AuditBadge::sizeFor(const theme::Theme& theme) {
  const QFontMetrics fm(auditFont(theme));
  // Leaves 6 on either side of the text and 2 above and below: text 40 by 14 gives 52 by 18.
  return {fm.horizontalAdvance(i18n::tr(u"chat_message_audit_badge")) + 12, fm.height() + 4};
}

QSize AuditBadge::sizeHint() const {
  return sizeFor(core::themeOf(this));
}

void AuditBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(t.colors.primary, 0.12));
  // A radius of half the height makes the ends full half circles.
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.setFont(auditFont(t));
  p.setPen(t.colors.primary);
  p.drawText(rect(), Qt::AlignCenter, i18n::tr(u"chat_message_audit_badge"));
}

void AuditBadge::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A release off the badge cancels the tap but is still accepted, so the parent doesn't get it.
  // An empty callback is allowed.
  if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

} // namespace yorb::chat
