/*
 * Draws the conversation, user profile and progress cards and turns clicks on the first two into
 * their open callback. A left press sets a flag, and a release inside the widget runs the
 * callback; without a callback the card shows no hover or press tint and passes the mouse on. The
 * conversation card inherits this from the tap area, while the profile card repeats it on top of a
 * status frame. The progress card pairs a label with a bar that fills to a known percentage or
 * sweeps when there is none. Colours are picked from the parent's theme during construction.
 */
#include "cards/ui/ChatShareCardViews.h"

#include "cards/ChatCardStatusTables.h"
#include "core/i18n/Translations.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace yorb::cards {

namespace {

// Takes the parent, not the widget itself, because it is called for base class arguments, before
// the new widget exists.
QColor defaultAccent(const QWidget* parent, bool own) {
  return cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), own);
}

// A press outranks hover: 0.16 opacity against 0.08. With neither, nothing is painted.
void paintFeedback(QPainter& p, const QRectF& r, qreal radius, const QColor& base, bool hovered,
                   bool pressed) {
  if (!hovered && !pressed) return;
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(base, pressed ? 0.16 : 0.08));
  p.drawRoundedRect(r, radius, radius);
}

} // namespace

// ChatCardTapArea

ChatCardTapArea::ChatCardTapArea(std::function<void()> onTap, QColor feedback, qreal radius,
                                 QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), feedback_(std::move(feedback)), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Hover tracking and the hand cursor are tied to having a callback, so a card that cannot be
  // opened does not look clickable.
  setAttribute(Qt::WA_Hover, bool(onTap_));
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

void ChatCardTapArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A parent paints before its children, so the tint lies beneath the icon and the text.
  paintFeedback(p, QRectF(rect()), radius_, feedback_, hovered_, pressed_);
}

void ChatCardTapArea::enterEvent(QEnterEvent*) {
  // Stays false without a callback, which keeps paintFeedback() from drawing anything.
  hovered_ = bool(onTap_);
  update();
}

void ChatCardTapArea::leaveEvent(QEvent*) {
  hovered_ = false;
  // Dropping the press here means a release that follows a leave event no longer counts as a tap.
  pressed_ = false;
  update();
}

void ChatCardTapArea::mousePressEvent(QMouseEvent* event) {
  // The base handler ignores the event, so other buttons, and clicks on a card without a callback,
  // go on to the parent widget.
  if (!onTap_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
  event->accept();
}

void ChatCardTapArea::mouseReleaseEvent(QMouseEvent* event) {
  // Worked out before pressed_ is cleared. Dragging off the card and letting go outside therefore
  // cancels the tap.
  const bool tap = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  if (!onTap_ || !tap) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // Runs a copy, because the callback may lead to this widget being deleted, and its member with
  // it. Nothing after the call may touch the widget.
  const std::function<void()> run = onTap_;
  run();
}

// ChatConversationCardView

ChatConversationCardView::ChatConversationCardView(const ChatConversationCard& card, bool own,
                                                   qreal scale, std::function<void()> open,
                                                   QWidget* parent)
    : ChatCardTapArea(std::move(open), defaultAccent(parent, own), 6, parent),
      icon_(card.sessionTypeName() == u"group" ? cardicons::kGroup : cardicons::kPerson) {
  setObjectName(QStringLiteral("chat_message_card_conversation"));
  // The card host reads this limit when it works out the view's width, so a long title wraps
  // instead of widening the card.
  setMaximumWidth(260);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
  const QColor a = defaultAccent(parent, own);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(4);
  // The icon grows with the text: at scale 1.25, 14 becomes 17.5 and is rounded to 18.
  row->addWidget(new ChatCardGlyph(icon_, theme::withOpacity(a, 0.85), qRound(14 * scale)), 0,
                 Qt::AlignVCenter);
  auto* title =
      new ChatCardText(card.displayTitle(), cardFont(cardtext::kTitle * scale, 600), a, 1.3, 2);
  title->setUnderline(theme::withOpacity(a, 0.55));
  row->addWidget(title, 1, Qt::AlignVCenter);
}

// ChatUserProfileCardView

ChatUserProfileCardView::ChatUserProfileCardView(const ChatUserProfileCard& card, bool own,
                                                 qreal scale, std::function<void()> open,
                                                 QWidget* parent)
    : ChatCardStatusFrame(defaultAccent(parent, own), 220, 320, parent), open_(std::move(open)) {
  setObjectName(QStringLiteral("chat_message_card_user_profile"));
  setAttribute(Qt::WA_Hover, bool(open_));
  if (open_) setCursor(Qt::PointingHandCursor);
  const theme::Theme& t = cardThemeOf(parent);
  const QColor a = accent();
  column()->addWidget(
      new ChatCardText(i18n::tr(u"chat_message_card_user_profile_label"),
                       cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing),
                       theme::withOpacity(a, 0.88), 1.2, 1));
  column()->addSpacing(10);
  // The row has no parent yet. Adding it to the column at the end gives it and its widgets to this
  // card.
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  core::LetterAvatarConfig avatar;
  avatar.name = card.displayName();
  avatar.imageUrl = card.avatarUrl;
  // The colour follows the user id, so changing the display name does not change it.
  avatar.color = core::avatarColorFor(card.userId);
  avatar.size = 48;
  auto* picture = new core::LetterAvatar(avatar);
  // The picture keeps 48 pixels at every text scale. The avatar size, this fixed size and the mask
  // below have to change together.
  picture->setFixedSize(48, 48);
  // The shared avatar paints a square tile; the card rounds its corners by 12.
  QBitmap shape(48, 48);
  // In a widget mask, color0 pixels are hidden and color1 pixels shown, so the bitmap starts fully
  // hidden and only the rounded square is opened.
  shape.fill(Qt::color0);
  {
    // The painter lives in its own block so that it has finished with the bitmap before the bitmap
    // becomes the mask.
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRectF(0, 0, 48, 48), 12, 12);
  }
  picture->setMask(shape);
  row->addWidget(picture, 0, Qt::AlignVCenter);
  row->addWidget(new ChatCardText(card.displayName(), cardFont(cardtext::kName * scale, 700),
                                  t.colors.onSurface, 1.3, 2),
                 1, Qt::AlignVCenter);
  column()->addLayout(row);
}

void ChatUserProfileCardView::paintEvent(QPaintEvent* event) {
  // The frame is painted first so that the tint lies over its background.
  ChatCardStatusFrame::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintFeedback(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, accent(), hovered_, pressed_);
}

void ChatUserProfileCardView::enterEvent(QEnterEvent*) {
  // Follows the same rule as the tap area: no callback, no hover state, no tint.
  hovered_ = bool(open_);
  update();
}

void ChatUserProfileCardView::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  update();
}

void ChatUserProfileCardView::mousePressEvent(QMouseEvent* event) {
  if (!open_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
  event->accept();
}

void ChatUserProfileCardView::mouseReleaseEvent(QMouseEvent* event) {
  // Needs both a left press that began on the card and a release within its bounds.
  const bool tap = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  if (!open_ || !tap) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // Copied for the same reason as in the tap area: opening may destroy this card while the
  // callback is still running.
  const std::function<void()> run = open_;
  run();
}

// ChatCardProgressBar

ChatCardProgressBar::ChatCardProgressBar(std::optional<qreal> fraction, QColor accent,
                                         QWidget* parent)
    : QWidget(parent), fraction_(fraction), accent_(std::move(accent)) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The animation exists only for a bar without a fraction, so a bar with a known value does not
  // keep repainting.
  if (!fraction_) {
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(1400);
    // Loops without end; as a child of the bar, the animation stops when the bar is destroyed.
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    sweep_->start();
  }
}

void ChatCardProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF r(rect());
  const qreal radius = r.height() / 2;
  p.setBrush(theme::withOpacity(accent_, 0.14));
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(accent_);
  if (fraction_) {
    // Out-of-range values are clamped, and a small one is drawn at least as wide as the bar is
    // high, so its round ends fit. On a 200 pixel track, 0.01 gives 2 and is drawn 6 wide, while 0
    // draws nothing.
    const qreal w = r.width() * qBound(0.0, *fraction_, 1.0);
    if (w > 0)
      p.drawRoundedRect(QRectF(r.left(), r.top(), qMax(w, r.height()), r.height()), radius, radius);
    return;
  }
  // A segment of a third of the track sweeps across it.
  // Started part-way, so the segment shows from the first frame.
  const qreal t = std::fmod((sweep_ ? sweep_->currentValue().toReal() : 0.0) + 0.45, 1.0);
  const qreal segment = r.width() / 3;
  // At t = 0 the segment lies just left of the track, and near 1 it has passed the right edge, so
  // the jump back is not seen. On a 300 pixel track the segment is 100 wide, and the first frame,
  // with t at 0.45, puts it at 80.
  const qreal x = -segment + t * (r.width() + segment);
  p.setClipRect(r);
  p.drawRoundedRect(QRectF(x, r.top(), segment, r.height()), radius, radius);
}

// ChatProgressCardView

ChatProgressCardView::ChatProgressCardView(const ChatProgressCard& card, bool own, qreal scale,
                                           QWidget* parent)
    : ChatCardStatusFrame(cardAccentColor(progressAccentRole(card), cardThemeOf(parent), own), 240,
                          360, parent) {
  setObjectName(QStringLiteral("chat_message_card_progress"));
  const theme::Theme& t = cardThemeOf(parent);
  const QColor a = accent();
  // An empty value means the progress is unknown: the number is left out and the bar sweeps.
  const std::optional<int> percent = progressPercent(card);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new ChatCardText(card.label, cardFont(cardtext::kTitle * scale, 600),
                                  t.colors.onSurface, cardtext::kBodyLineHeight),
                 1, Qt::AlignTop);
  if (percent) {
    percentText_ = QString::number(*percent) + u'%';
    auto* number = new ChatCardText(percentText_, cardFont(cardtext::kBody * scale, 700, 0.2),
                                    theme::withOpacity(a, 0.95), cardtext::kBodyLineHeight, 1);
    // Holds the number to its own width, so the label gets the remaining space and wraps there.
    number->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(number, 0, Qt::AlignTop);
  }
  column()->addLayout(row);
  column()->addSpacing(10);
  // The bar expects a fraction, so 42 percent is passed as 0.42.
  bar_ =
      new ChatCardProgressBar(percent ? std::optional<qreal>(*percent / 100.0) : std::nullopt, a);
  column()->addWidget(bar_);
}

} // namespace yorb::cards
