/*
 * Draws a check box on top of QAbstractButton, which supplies the toggling, the keyboard handling
 * and the signals.
 */
#include "auth/ui/AuthCheckBox.h"

#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>

namespace yorb::auth {

namespace {
constexpr qreal kBox = 18;
constexpr qreal kRadius = 4;
} // namespace

AuthCheckBox::AuthCheckBox(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Focus comes by Tab and not by a click, so clicking the box does not bring up the focus circle.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
}

void AuthCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  if (!isEnabled()) p.setOpacity(0.38);
  const QRectF box((width() - kBox) / 2.0, (height() - kBox) / 2.0, kBox, kBox);
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.colors.primary);
    p.drawRoundedRect(box, kRadius, kRadius);
    core::paintIcon(p, box, theme::AppIcon::check, 16, t.colors.onPrimary);
  } else {
    p.setPen(QPen(t.colors.onSurfaceVariant, 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path: an inset of 1 keeps the outer edge at 18 px, and radius
    // 3 on the path gives 4 outside.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
  }
  if (hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.primary, 0.12));
    p.drawEllipse(rect());
  }
}

} // namespace yorb::auth
