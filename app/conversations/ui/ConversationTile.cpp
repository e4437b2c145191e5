/*
 * Turns one conversation item into a painted row. refresh() gathers the heading, preview, time,
 * live markers and avatar settings into fields, and paintEvent() lays those fields out without
 * asking the text source again. setItem() swaps the item and runs refresh(). The avatar and the
 * unread pill are child widgets placed over the row, while the rest is drawn by the tile itself
 * from Line objects that keep their shaped text between paints. The press, release, context-menu
 * and hide handlers share one small press state with the long-press timer, so that one gesture
 * does not open two things.
 */
#include "conversations/ui/ConversationTile.h"

#include "conversations/ConversationTileTexts.h"
#include "conversations/ConversationTileTime.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextOption>

#include <cmath>

namespace yorb::conversations {

namespace {

constexpr int kTextGap = 12; // avatar to text column
constexpr int kRowGap = 4;
constexpr int kLongPressMs = 500;
constexpr qreal kChipGap = 6;

QFont styled(qreal size, int weight) {
  theme::TextStyle style;
  style.size = size;
  style.weight = weight;
  return theme::fontFor(style);
}

// The pill over the avatar's top-right corner.
class UnreadPill : public QWidget {
public:
  explicit UnreadPill(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    text_.setTextFormat(Qt::PlainText);
  }
  void setText(const QString& text) {
    // The tile hides a new pill, so an empty text on it returns here at once. isHidden() tells the
    // pill's own state even while the tile around it is not on screen yet, which isVisible() would
    // not.
    if (text == text_.text() && isHidden() == text.isEmpty()) return;
    const QFont font = styled(10, 700);
    const QFontMetricsF fm(font);
    // Measured with the font that paintEvent() sets again. The two must stay equal, or the text is
    // centred by the wrong width and the layout prepared below is of no use.
    textWidth_ = fm.horizontalAdvance(text);
    textHeight_ = fm.height();
    text_.setText(text);
    text_.prepare(QTransform(), font);
    // Five points of padding on each side of the text, then 4 more for the ring. A text 18.2 wide
    // gives 28.2, rounded up to 29, so the widget becomes 33 by 24.
    const qreal w = textWidth_ + 10;
    resize(std::max(20, int(std::ceil(w)) + 4), 20 + 4);
    setVisible(!text.isEmpty());
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    // A 2-point ring in the page colour sets it off the avatar.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(t.palette.background);
    p.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    p.setBrush(kUnreadBadgeColor);
    p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    p.setPen(Qt::white);
    p.setFont(styled(10, 700));
    p.drawStaticText(QPointF(inner.left() + (inner.width() - textWidth_) / 2,
                             inner.top() + (inner.height() - textHeight_) / 2),
                     text_);
  }

private:
  QStaticText text_;
  qreal textWidth_ = 0;
  qreal textHeight_ = 0;
};

// The chips after the title, in order.
struct Chip {
  QString text;
  QColor fg;
  QColor bg;
};

} // namespace

// The texts and the actions are kept by reference, so both must outlive the tile's use of them. A
// callback put into the actions later is seen by tiles that already exist.
ConversationTile::ConversationTile(ConversationTileTexts& texts,
                                   const ConversationTileActions& actions, QWidget* parent)
    : QWidget(parent), texts_(texts), actions_(actions), avatar_(new core::LetterAvatar({}, this)),
      badge_(new UnreadPill(this)), longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("conversationTile"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Presses on the avatar must reach the tile, which tells an avatar tap from a row tap by
  // position when the button is released.
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  avatar_->resize(kAvatarSize, kAvatarSize);
  badge_->hide();
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    // Set even when there is no menu to show, so the release after a long hold does not count as a
    // tap.
    longPressed_ = true;
    // A copy: the sheet may change the list, which may hand this tile another item.
    const ConversationItemPtr item = item_;
    if (actions_.showItemMenu && item) actions_.showItemMenu(item, mapToGlobal(pressAt_));
  });
  setCursor(Qt::PointingHandCursor);
}

// The height is fixed at 50 + 2 * 16 = 82 whatever the width, and heightForWidth() answers from
// here. The preview stays on one elided line, so a narrow tile never needs to grow.
QSize ConversationTile::sizeHint() const {
  return {320, kAvatarSize + 2 * kPadV};
}

// One rectangle serves the child's geometry, the visitor icon in paintEvent() and the hit test on
// release. Change it here and the three stay in step.
QRect ConversationTile::avatarRect() const {
  return core::Mirror(this).rect(
      QRect(kPadH, (height() - kAvatarSize) / 2, kAvatarSize, kAvatarSize));
}

void ConversationTile::placeChildren() {
  const QRect a = avatarRect();
  avatar_->setGeometry(a);
  // Shifted half its size outward from the avatar's top corner on the trailing side.
  const int corner = isRightToLeft() ? a.left() : a.right() + 1;
  // QRect::right() is the last column inside the rectangle, hence the + 1 above. With the avatar
  // at x 16, y 16 and a pill of 28 by 24, the corner is at x 66 and the pill goes to x 52, y 4.
  badge_->move(corner - badge_->width() / 2, a.top() - badge_->height() / 2);
  badge_->raise();
}

void ConversationTile::resizeEvent(QResizeEvent*) {
  placeChildren();
}

void ConversationTile::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change of direction need not come with a resize, so the avatar and the pill have to be moved
  // to the other side here.
  if (event->type() == QEvent::LayoutDirectionChange) placeChildren();
}

void ConversationTile::setItem(ConversationItemPtr item) {
  // Compares pointers, not contents: handing over the same item again does nothing, and a caller
  // whose names or markers changed must call refresh() instead.
  if (item == item_) return;
  item_ = std::move(item);
  refresh();
}

// Decides what a tap on the avatar means: the profile when true, otherwise the same as a tap on
// the row. The visitor group and an item whose latest session has a blank id have no profile to
// open.
bool ConversationTile::avatarTappable() const {
  return item_ && item_->key != kVisitorGroupKey &&
         !text::trimmed(item_->latest.sessionId).isEmpty();
}

QString ConversationTile::badgeText() const {
  return item_ ? countBadgeText(item_->badgeUnreadCount) : QString();
}

bool ConversationTile::showsMutedDot() const {
  return item_ && item_->hasMutedUnread;
}

// A mention makes the title bold even when the badge count is zero.
int ConversationTile::titleWeight() const {
  return item_ && (item_->badgeUnreadCount > 0 || item_->hasUnreadMention) ? 700 : 600;
}

void ConversationTile::refresh() {
  if (!item_) return;
  const ConversationListItem& item = *item_;
  heading_ = texts_.itemHeading(item);
  preview_ = texts_.itemPreview(item);
  const qint64 at = item.latest.activityTime();
  // A time of zero or less counts as unknown. The empty label makes paintEvent() leave the time's
  // room to the title.
  time_ = at > 0 ? formatTileTime(at) : QString();

  busy_ = draft_ = voice_ = false;
  im::ImService& im = texts_.im();
  // A tile of the service's pages holds its newest thread only; the peer's other threads kept
  // here mark it as well.
  QList<im::SessionModel> sessions = item.sessions;
  // An item with a threadCount of 5 that holds 1 session is searched for in the live list, and
  // sessions with the same group key are added. The set of held ids keeps a session from being
  // taken twice. When all threads are held already, the scan of the live list is skipped.
  if (item.threadCount && *item.threadCount > sessions.size()) {
    QSet<QString> held;
    for (const im::SessionModel& s : std::as_const(sessions))
      held.insert(s.sessionId);
    for (const im::SessionModel& s : im.sessionList().items())
      if (!held.contains(s.sessionId) && conversationGroupKey(s) == item.key) sessions << s;
  }
  for (const im::SessionModel& s : std::as_const(sessions)) {
    // One matching thread is enough for a marker, and once a flag is true the callback is not
    // asked again. An unset draft or voice callback leaves its marker off, while an unset busy
    // callback falls back to the chat service.
    busy_ = busy_ || (actions_.isSessionBusy ? actions_.isSessionBusy(s.sessionId)
                                             : im.isSessionBusy(s.sessionId));
    draft_ = draft_ || (actions_.hasDraft && actions_.hasDraft(s.sessionId));
    voice_ = voice_ || (actions_.hasActiveVoiceCall && actions_.hasActiveVoiceCall(s.sessionId));
  }

  core::LetterAvatarConfig config;
  config.size = kAvatarSize;
  // The visitor group gets no letter avatar: the child is hidden below, and paintEvent() draws the
  // support icon in the same place.
  if (item.key == kVisitorGroupKey) {
    config.name.clear();
  } else {
    const bool isGroup = item.latest.type == QLatin1String("group");
    config.isGroup = isGroup;
    config.name = texts_.itemTitle(item);
    config.color = core::avatarColorFor(texts_.avatarColorKey(item));
    (void)texts_.avatarRevisionOf(item.latest);
    if (isGroup) config.members = texts_.groupAvatarMembers(item);
    config.imageUrl = texts_.avatarUrlOf(item.latest, isGroup);
  }
  avatar_->setVisible(item.key != kVisitorGroupKey);
  avatar_->setConfig(config);
  // The header knows the badge as a plain QWidget. The cast holds because the constructor makes an
  // UnreadPill and nothing replaces it.
  static_cast<UnreadPill*>(badge_)->setText(badgeText());
  // Must follow the new badge text, since the pill's width changes with it and its position is
  // worked out from that width.
  placeChildren();
  setAccessibleName(heading_);
  update();
}

void ConversationTile::Line::set(const QString& text, const QFont& font, qreal room) {
  // set_ makes the first call go through even when its arguments equal the initial field values,
  // for otherwise the line would keep a height of zero. The check is on the full source text, so
  // an unchanged line skips the eliding as well as the shaping.
  if (set_ && room == room_ && text == source_ && font == font_) return;
  set_ = true;
  source_ = text;
  font_ = font;
  room_ = room;
  const QFontMetricsF fm(font);
  const QString shown = room < 0 ? text : fm.elidedText(text, Qt::ElideRight, room);
  // The width is that of the elided text, as callers place whatever follows the line by it.
  width_ = fm.horizontalAdvance(shown);
  height_ = fm.height();
  text_.setTextFormat(Qt::PlainText);
  // Each line runs in its own text's direction, whatever the interface's: a Latin preview keeps
  // its full stop at the end in Arabic.
  QTextOption option = text_.textOption();
  option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  text_.setTextOption(option);
  text_.setText(shown);
  text_.prepare(QTransform(), font);
}

void ConversationTile::Line::draw(QPainter& p, qreal x, qreal top, qreal rowHeight) const {
  p.setFont(font_);
  p.drawStaticText(QPointF(x, top + (rowHeight - height_) / 2), text_);
}

// Works along the leading edge in unmirrored coordinates and mirrors each box just before drawing
// it. The time and the chips are measured before the title, because the title gets the room they
// leave.
void ConversationTile::paintEvent(QPaintEvent*) {
  if (!item_) return;
  const ConversationListItem& item = *item_;
  const theme::Theme& t = core::themeOf(this);
  const bool unread = item.badgeUnreadCount > 0;
  const bool mention = item.hasUnreadMention;
  const bool visitor = item.key == kVisitorGroupKey;
  const QColor textColor = t.colors.onSurface;
  const QColor accent = t.colors.primary;

  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  if (mention) p.fillRect(rect(), theme::withOpacity(kMentionColor, 0.08));
  // The bottom divider.
  p.fillRect(QRectF(0, height() - 1, width(), 1), mention
                                                      ? theme::withOpacity(kMentionColor, 0.22)
                                                      : theme::withOpacity(t.colors.outline, 0.08));

  // Laid out from the leading edge; `m` mirrors it for a right-to-left interface.
  const core::Mirror m(this);
  const QRect a = avatarRect();
  if (visitor) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(accent, 0.15));
    p.drawEllipse(a);
    core::paintIcon(p, a, theme::AppIcon::supportAgent, 26, accent);
  }

  const QFont titleFont = styled(15, titleWeight());
  const QFont timeFont = styled(11, unread || mention ? 600 : 400);
  const QFont previewFont = styled(13, unread || mention ? 500 : 400);
  const QFontMetricsF titleFm(titleFont), previewFm(previewFont);
  const qreal left = kPadH + kAvatarSize + kTextGap;
  const qreal right = width() - kPadH;
  const bool hasPreview = !text::trimmed(preview_).isEmpty();
  const qreal row1H = std::ceil(titleFm.height());
  const qreal row2H = hasPreview ? std::ceil(previewFm.height()) : 0;
  const qreal blockH = row1H + (hasPreview ? kRowGap + row2H : 0);
  // The rows are centred as one block. In a tile 82 high, rows of 18 and 16 with the gap of 4 make
  // 38 and start at 22, while a title row alone starts at 32.
  const qreal top = std::round((height() - blockH) / 2);

  // Time, right-aligned on the first row.
  qreal titleRight = right;
  if (!time_.isEmpty()) {
    timeLine_.set(time_, timeFont);
    const qreal w = timeLine_.width();
    p.setPen(mention ? kMentionColor : unread ? accent : theme::withOpacity(textColor, 0.6));
    timeLine_.draw(p, m.x(right - w, w), top, row1H);
    // In a tile 320 wide the right edge is 304, so a time 40 wide leaves the title row ending at
    // 256, with 8 points between them.
    titleRight = right - w - 8;
  }

  // Pin and agent-at-work marker.
  qreal x = left;
  const QColor markerColor = theme::withOpacity(accent, 0.9);
  if (item.pinned) {
    core::paintIcon(p, m.rect(QRectF(x, top, 14, row1H)), theme::AppIcon::pushPin, 14, markerColor);
    x += 14 + 6;
  }
  if (busy_) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAgentBusyColor);
    p.drawEllipse(m.rect(QRectF(x, top + (row1H - 8) / 2, 8, 8)));
    x += 8 + 6;
  }

  // The chips after the title.
  QList<Chip> chips;
  // The service's count goes before the number of sessions held, as a paged item may hold fewer
  // than it stands for.
  const int threads = item.threadCount ? int(*item.threadCount) : int(item.sessions.size());
  if (visitor && threads > 1)
    chips.append({QString::number(threads), accent, theme::withOpacity(accent, 0.12)});
  else if (!visitor && item.latest.isVisitor)
    chips.append({i18n::tr(u"common_visitor"), accent, theme::withOpacity(accent, 0.12)});
  if (mention)
    chips.append({i18n::tr(u"conversations_mention_badge"), kMentionColor,
                  theme::withOpacity(kMentionColor, 0.15)});
  if (draft_)
    chips.append({i18n::tr(u"conversations_draft_badge"), theme::withOpacity(textColor, 0.7),
                  theme::withOpacity(textColor, 0.08)});
  const QFont chipFont = styled(11, 600);
  const qreal chipH = std::ceil(QFontMetricsF(chipFont).height()) + 2;
  // The lines are kept by position from one paint to the next. When a chip appears or goes, the
  // chips after it move to another line, which set() then lays out afresh.
  chipLines_.resize(chips.size());
  qreal chipsW = 0;
  for (qsizetype i = 0; i < chips.size(); ++i) {
    chipLines_[i].set(chips.at(i).text, chipFont);
    // The same gap, rounded width and padding of 12 as in the drawing loop below. If the two sums
    // differ, the chips run into the time or leave a hole.
    chipsW += kChipGap + std::ceil(chipLines_.at(i).width()) + 12;
  }
  if (item.hasMutedUnread) chipsW += kChipGap + 6;

  // With x at 78, titleRight at 256 and one chip of 30 + 12 + 6 = 48, the title gets 130. The
  // floor of zero matters because Line::set() takes a negative room as "do not elide", which would
  // draw the whole heading over the chips.
  const qreal titleAvail = std::max<qreal>(0, titleRight - x - chipsW);
  titleLine_.set(heading_, titleFont, titleAvail);
  p.setPen(mention ? kMentionColor : textColor);
  titleLine_.draw(p, m.x(x, titleLine_.width()), top, row1H);
  // Moves on by the width really drawn, so the chips follow a short title directly instead of
  // standing at the right edge.
  x += titleLine_.width();

  for (qsizetype i = 0; i < chips.size(); ++i) {
    const Chip& c = chips.at(i);
    const Line& line = chipLines_.at(i);
    x += kChipGap;
    const qreal w = std::ceil(line.width()) + 12;
    const QRectF box = m.rect(QRectF(x, top + (row1H - chipH) / 2, w, chipH));
    p.setPen(Qt::NoPen);
    p.setBrush(c.bg);
    p.drawRoundedRect(box, chipH / 2, chipH / 2);
    p.setPen(c.fg);
    line.draw(p, box.left() + (box.width() - line.width()) / 2, box.top(), box.height());
    x += w;
  }
  if (item.hasMutedUnread) {
    x += kChipGap;
    p.setPen(Qt::NoPen);
    p.setBrush(kUnreadBadgeColor);
    p.drawEllipse(m.rect(QRectF(x, top + (row1H - 6) / 2, 6, 6)));
  }

  // The voice marker shares the preview's row, so an item without a preview shows neither.
  if (!hasPreview) return;
  const qreal y2 = top + row1H + kRowGap;
  qreal previewRight = right;
  if (voice_) {
    voiceLine_.set(i18n::tr(u"call_ai_voice_active"), styled(11, 500));
    const qreal w = voiceLine_.width();
    p.setPen(kVoiceCallColor);
    voiceLine_.draw(p, m.x(right - w, w), y2, row2H);
    core::paintIcon(p, m.rect(QRectF(right - w - 16, y2, 14, row2H)), theme::AppIcon::call, 13,
                    kVoiceCallColor);
    // The icon starts 16 before the text; 22 leaves 6 points between it and the end of the
    // preview.
    previewRight = right - w - 22;
  }
  p.setPen(mention  ? theme::withOpacity(kMentionColor, 0.95)
           : unread ? theme::withOpacity(textColor, 0.9)
                    : theme::withOpacity(textColor, 0.6));
  previewLine_.set(preview_, previewFont, std::max<qreal>(0, previewRight - left));
  previewLine_.draw(p, m.x(left, previewLine_.width()), y2, row2H);
}

void ConversationTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  // The release does not clear this flag, so each press has to start without the one a past long
  // press left.
  longPressed_ = false;
  pressAt_ = event->position().toPoint();
  longPress_->start();
}

void ConversationTile::mouseReleaseEvent(QMouseEvent* event) {
  longPress_->stop();
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  // A tap needs a press that began on this tile, ended inside it and did not turn into a long
  // press.
  if (longPressed_ || !item_ || !rect().contains(event->position().toPoint())) return;
  // A copy: what the tap opens may change the list, which may hand this tile another item.
  const ConversationItemPtr item = item_;
  // Returns even when no profile callback is set: a tap on a tappable avatar never opens the
  // conversation.
  if (avatarTappable() && avatarRect().contains(event->position().toPoint())) {
    if (actions_.openProfile) actions_.openProfile(item);
    return;
  }
  if (actions_.openTile) actions_.openTile(item);
}

void ConversationTile::contextMenuEvent(QContextMenuEvent* event) {
  // The desktop's secondary click opens what a long press opens, where the pointer is.
  longPress_->stop();
  // Ends the press as well, so a left release after the menu does not open the conversation.
  pressed_ = false;
  const ConversationItemPtr item = item_;
  if (!item || !actions_.showItemMenu) {
    event->ignore();
    return;
  }
  actions_.showItemMenu(item, event->globalPos());
}

void ConversationTile::hideEvent(QHideEvent*) {
  // A hidden tile waits to show another item: a press it had is over.
  longPress_->stop();
  pressed_ = false;
}

} // namespace yorb::conversations
