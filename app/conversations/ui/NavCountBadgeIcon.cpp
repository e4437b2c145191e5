#include "conversations/ui/NavCountBadgeIcon.h"

#include "conversations/ConversationTileTime.h"
#include "core/theme/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace yorb::conversations {

namespace {

// The room the badge takes beyond the icon: 4 above, up to 8 + its overhang to the right.
constexpr int kTopRoom = 4;
constexpr int kRightRoom = 16;

QFont badgeFont() {
  theme::TextStyle style;
  style.size = 10;
  style.weight = 600;
  return theme::fontFor(style);
}

} // namespace

QRectF navCountBadgeRect(const QRectF& icon, qint64 count) {
  const QString text = countBadgeText(count);
  if (text.isEmpty()) return QRectF();
  // At least 16 wide with 4 points inside left and right; 16 high holds the 10-point digits.
  const QFontMetricsF fm(badgeFont());
  const qreal w = std::max<qreal>(16, std::ceil(fm.horizontalAdvance(text)) + 8);
  return QRectF(icon.right() + 8 - w, icon.top() - 4, w, 16);
}

void paintNavCountBadge(QPainter& p, const QRectF& icon, qint64 count) {
  const QRectF badge = navCountBadgeRect(icon, count);
  if (badge.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kNavBadgeColor);
  p.drawRoundedRect(badge, 10, 10);
  p.setFont(badgeFont());
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, countBadgeText(count));
  p.restore();
}

NavCountBadgeIcon::NavCountBadgeIcon(std::function<void(QPainter&, const QRectF&)> paintIcon,
                                     std::function<qint64()> count, QWidget* parent)
    : QWidget(parent), paintIcon_(std::move(paintIcon)), countOf_(std::move(count)) {
  setObjectName(QStringLiteral("navCountBadgeIcon"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The binding records the bindable values the function reads and follows them.
  if (countOf_) count_.setBinding([f = countOf_] { return f(); });
  notifier_ = count_.addNotifier([this] { update(); });
}

void NavCountBadgeIcon::refresh() {
  if (!countOf_) return;
  count_.setBinding([f = countOf_] { return f(); });
  update();
}

QSize NavCountBadgeIcon::sizeHint() const {
  return {kIconSize + kRightRoom, kIconSize + kTopRoom};
}

QRectF NavCountBadgeIcon::iconRect() const {
  return QRectF((width() - kIconSize - kRightRoom) / 2.0, kTopRoom, kIconSize, kIconSize);
}

void NavCountBadgeIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF icon = iconRect();
  if (paintIcon_) paintIcon_(p, icon);
  paintNavCountBadge(p, icon, count_.value());
}

} // namespace yorb::conversations
