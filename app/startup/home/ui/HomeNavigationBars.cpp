/*
 * Paints a navigation bar and turns clicks into item indexes. Painting, badges and hit testing all
 * start from itemRect(), so a change there moves them together. The bar does not select anything
 * itself: a click goes to the callback, and the new selection comes back through setState().
 */
#include "startup/home/ui/HomeNavigationBars.h"

#include "conversations/ui/NavCountBadgeIcon.h"
#include "core/i18n/Translations.h"
#include "core/routes/HomeTab.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "startup/home/HomeController.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace yorb::startup {

namespace {

constexpr qreal kIcon = 24;
constexpr qreal kRailTop = 16; // below the window's top inset, which desktop windows lack
constexpr qreal kRailGap = 20;
constexpr qreal kRailLabelGap = 2;
constexpr qreal kBottomIconTop = 8;
constexpr qreal kBottomLabelGap = 4;

qreal lineHeight(const QFont& font) {
  return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// Each kind fixes only its thickness; the length is left to the owner. Colours and fonts are read
// from the theme while painting, so a theme change needs no more than a repaint.
HomeNavigationBar::HomeNavigationBar(Kind kind, std::function<void(int)> onTap, QWidget* parent)
    : QWidget(parent), kind_(kind), onTap_(std::move(onTap)) {
  setObjectName(kind == Kind::rail ? QStringLiteral("homeRail") : QStringLiteral("homeBottomBar"));
  if (kind == Kind::rail)
    setFixedWidth(kRailWidth);
  else
    setFixedHeight(kBottomHeight);
  setCursor(Qt::PointingHandCursor);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

void HomeNavigationBar::setState(const HomeNavState& state) {
  state_ = state;
  update();
}

QFont HomeNavigationBar::labelFont(bool selected) const {
  theme::TextStyle style;
  if (kind_ == Kind::rail) {
    style.size = core::themeOf(this).metrics.navLabelSize;
    style.weight = selected ? core::themeOf(this).metrics.navSelectedWeight : 400;
  } else {
    style.size = selected ? 14 : 12;
    style.weight = selected ? core::themeOf(this).metrics.navSelectedWeight : 400;
  }
  return theme::fontFor(style);
}

// The 8 px taken off are the 4 px margins that paintEvent() leaves on either side of the label;
// the two have to change together.
QString HomeNavigationBar::shownLabel(int index, bool selected) const {
  const QFontMetricsF fm(labelFont(selected));
  return fm.elidedText(i18n::tr(core::homeTabLabelKey(core::homeTabFromIndex(index))),
                       Qt::ElideRight, itemRect(index).width() - 8);
}

QRectF HomeNavigationBar::itemRect(int index) const {
  if (kind_ == Kind::rail) {
    // Measured with the selected font for every item, so the rows do not move when the selection
    // does. With a line height of 14 an item is 24 + 2 + 14 = 40 high, and the items start at 16,
    // 76 and 136.
    const qreal h = kIcon + kRailLabelGap + lineHeight(labelFont(true));
    return QRectF(0, kRailTop + index * (h + kRailGap), width(), h);
  }
  // At a width of 400 each of the five items gets 80; in a right-to-left interface item 0 takes
  // slot 4 and starts at 320.
  const qreal w = qreal(width()) / itemCount();
  // The first item on the leading side.
  const int slot = isRightToLeft() ? itemCount() - 1 - index : index;
  return QRectF(slot * w, 0, w, height());
}

QRectF HomeNavigationBar::iconRect(int index) const {
  const QRectF item = itemRect(index);
  const qreal top = kind_ == Kind::rail ? item.top() : item.top() + kBottomIconTop;
  // Rounded so the icon starts on a whole logical pixel: in an item 75 wide at 0, 37.5 - 12 = 25.5
  // becomes 26.
  return QRectF(std::round(item.center().x() - kIcon / 2), top, kIcon, kIcon);
}

QString HomeNavigationBar::badgeText(int index) const {
  if (index == int(core::HomeTab::conversations)) return homeBadgeText(state_.unread);
  if (index == int(core::HomeTab::contacts)) return homeBadgeText(state_.friendRequests);
  return QString();
}

qint64 HomeNavigationBar::badgeCount(int index) const {
  if (index == int(core::HomeTab::conversations)) return state_.unread;
  if (index == int(core::HomeTab::contacts)) return state_.friendRequests;
  return 0;
}

QRectF HomeNavigationBar::badgeRect(int index) const {
  return conversations::navCountBadgeRect(iconRect(index), badgeCount(index));
}

// Drawn at the screen's real resolution: with a pixel ratio of 2 the image is 48 x 48 but still
// covers 24 x 24 in the bar. An icon that cannot be loaded gives a transparent image, and its
// label and badge are painted as usual.
QImage HomeNavigationBar::tintedIcon(int index, const QColor& color) const {
  const qreal dpr = devicePixelRatioF();
  const QSize side{int(kIcon), int(kIcon)};
  QImage image(side * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QSvgRenderer svg(core::homeTabIconAsset(core::homeTabFromIndex(index)));
  if (!svg.isValid()) return image;
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  svg.render(&p, QRectF(0, 0, kIcon, kIcon));
  // SourceIn keeps the alpha of the drawn icon and replaces its colour, so the fill tints the
  // shape and leaves the background clear.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(QRectF(0, 0, kIcon, kIcon), color);
  return image;
}

void HomeNavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), t.palette.surface);
  for (int i = 0; i < itemCount(); ++i) {
    const bool selected = i == state_.selected;
    const QColor color = selected ? t.palette.navSelected : t.palette.navUnselected;
    const QRectF icon = iconRect(i);
    p.drawImage(icon.topLeft(), tintedIcon(i, color));

    const QFont font = labelFont(selected);
    const QFontMetricsF fm(font);
    const QRectF item = itemRect(i);
    const qreal labelTop = icon.bottom() + (kind_ == Kind::rail ? kRailLabelGap : kBottomLabelGap);
    const QRectF label(item.left() + 4, labelTop, item.width() - 8, fm.height());
    p.setFont(font);
    p.setPen(color);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, shownLabel(i, selected));

    // Painted last so that the badge lies over the icon.
    conversations::paintNavCountBadge(p, icon, badgeCount(i));
  }
}

void HomeNavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF at = event->position();
  for (int i = 0; i < itemCount(); ++i) {
    QRectF hit = itemRect(i);
    // The rail's items take the whole width and half of the gaps around them.
    if (kind_ == Kind::rail) hit.adjust(0, -kRailGap / 2, 0, kRailGap / 2);
    // Neighbouring rail areas share an edge: with 40 px items the first reaches from 6 to 66 and
    // the second from 66 to 126. Returning at the first match keeps a click on that edge to one
    // tap.
    if (hit.contains(at)) {
      if (onTap_) onTap_(i);
      return;
    }
  }
}

} // namespace yorb::startup
