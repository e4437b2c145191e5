/*
 * Draws a pill-shaped button with the current language's own name and opens the language sheet
 * when clicked. The name is not stored: label() reads it from the current locale, for measuring as
 * well as for painting. sizeHint and paintEvent walk the same row of icon, name and arrow with the
 * same spacing and font, so a change to one has to be matched in the other.
 */
#include "core/ui/LanguageSwitchButton.h"

#include "core/i18n/AppLocaleChange.h"
#include "core/ui/IconView.h"
#include "core/ui/LanguageSheet.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"

#include <QEvent>
#include <QPainter>

namespace yorb::core {

namespace {

constexpr int kIconSize = 18;
constexpr int kArrowSize = 18;

struct Spacing {
  int height;
  int side;
  int gap;
};

Spacing spacingOf(bool compact) {
  return compact ? Spacing{32, 10, 4} : Spacing{36, 14, 6};
}

QFont labelFont(const theme::Theme& t) {
  return t.font(t.text.labelLarge.withWeight(600));
}

} // namespace

LanguageSwitchButton::LanguageSwitchButton(bool compact, QWidget* parent)
    : QAbstractButton(parent), compact_(compact) {
  setObjectName(QStringLiteral("languageSwitchButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] { showLanguageSheet(this); });
}

QString LanguageSwitchButton::label() const {
  return i18n::languageNativeNameFor(i18n::currentAppLocale());
}

QSize LanguageSwitchButton::sizeHint() const {
  const Spacing s = spacingOf(compact_);
  const QFontMetrics fm(labelFont(themeOf(this)));
  // Compact with a name 50 wide: 10 + 18 + 4 + 50 + 4 + 18 + 10 - 4 = 110. Two of the 4 taken off
  // match the tighter gap before the arrow in paintEvent; the other two narrow the trailing
  // margin, so the arrow ends at 102 and leaves 8.
  return {s.side + kIconSize + s.gap + fm.horizontalAdvance(label()) + s.gap + kArrowSize + s.side -
              4,
          s.height};
}

void LanguageSwitchButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = themeOf(this);
  const Spacing s = spacingOf(compact_);
  // Half a pixel in, so that the outline, 1 wide, lies inside the widget.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? t.palette.accent : t.palette.divider, 1));
  p.setBrush(hovered_ || isDown() ? t.palette.inputFill : t.palette.surface);
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  // Icon, name and mark from the leading side.
  const Mirror m(this);
  qreal x = s.side;
  paintIcon(p, m.rect(QRectF(x, (height() - kIconSize) / 2.0, kIconSize, kIconSize)),
            theme::AppIcon::language, kIconSize, t.palette.secondaryText);
  x += kIconSize + s.gap;
  p.setFont(labelFont(t));
  p.setPen(t.palette.text);
  const QString text = label();
  const qreal textWidth = QFontMetricsF(p.font()).horizontalAdvance(text);
  // One wider than measured, as slack against cutting off the last letter.
  p.drawText(m.rect(QRectF(x, 0, textWidth + 1, height())), Qt::AlignVCenter | Qt::AlignLeft, text);
  x += textWidth + s.gap - 2;
  paintIcon(p, m.rect(QRectF(x, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize)),
            theme::AppIcon::arrowDropDown, kArrowSize, t.palette.secondaryText);
}

void LanguageSwitchButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void LanguageSwitchButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void LanguageSwitchButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // A name of another length needs another width, which the fixed size policy takes from
    // sizeHint; a repaint alone would keep the old one.
    updateGeometry();
    update();
  }
}

} // namespace yorb::core
