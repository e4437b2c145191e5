// The live widgets of the message list's bubble rows: a rich message body (and the avatar) for
// each row near the visible area. A body is measured once per content and width; only a change
// of what it shows (a growing stream, a loaded image) measures it again. Rows far from view give
// their widgets back, keeping their measured height.
#include "chat/ui/ChatMessageListRow.h"

#include "chat/ChatCardActions.h"
#include "chat/ChatController.h"
#include "chat/composer/ui/ChatSenderAvatar.h"
#include "chat/ui/MessageBubbleBadges.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "records/MessageModel.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace yorb::chat {

namespace {

// Bodies of rows farther than this many viewport heights above or below the visible area are
// deleted; their rows keep the measured height, so a body made again is not measured again.
constexpr int kKeptScreens = 1;
// Where the badges stand on the body's box.
constexpr int kVisibleToTop = 4;
constexpr int kVisibleToRight = 6;
constexpr int kAuditBottom = 4;
constexpr int kAuditRight = 10;
const char* const kBodyKeyProperty = "chatMessageKey";

int measuredHeight(QWidget* body, int width) {
  const int h = body->heightForWidth(width);
  return h >= 0 ? h : body->sizeHint().height();
}

} // namespace

int ChatMessageListView::liveBodyCount() const {
  int n = 0;
  for (const auto& slot : bodies_)
    if (slot->body) ++n;
  return n;
}

MessageBubbleBody* ChatMessageListView::bodyAt(int messageIndex) const {
  for (const auto& row : rows_)
    if (row->kind == Row::Kind::bubble && row->index == messageIndex) {
      const auto slot = bodies_.constFind(row->key);
      return slot == bodies_.cend() ? nullptr : (*slot)->body.data();
    }
  return nullptr;
}

bool ChatMessageListView::realizeBody(Row& row, BodySlot& slot) {
  const ChatMessageView& view = c_.messageView();
  if (row.index < 0 || row.index >= view.size()) return false;
  bool fresh = false;
  if (!slot.body || slot.signature != row.signature) {
    fresh = true;
    const im::MessageModel& m = view.messages.at(row.index);
    const ChatController::BubbleFlags flags = c_.bubbleFlagsAt(row.index);
    MessageBubbleBodyInputs in;
    in.body.messageId = m.msgId;
    in.body.displayText = c_.displayTextOf(m.content);
    in.body.streaming = flags.streaming;
    in.body.self = row.self;
    in.body.thinking = m.isThinking;
    in.body.extra = m.extra->is_object() ? *m.extra : nlohmann::json::object();
    const QString quoted = m.quotedMessageId.value_or(QString()).trimmed();
    in.body.quotedMessageId = quoted;
    if (!quoted.isEmpty())
      if (const im::MessageModel* q = view.messageById(quoted)) {
        im::MessageModel copy = *q;
        copy.content = c_.displayTextOf(q->content);
        in.body.quotedMessage = copy;
      }
    if (flags.replacementCard) in.body.replacementCard = *flags.replacementCard;
    in.cardContext.chatContext = &c_;
    // Card taps reach the chat's card actions, which act only for an agent's message.
    in.cardContext.actionHandler = &c_.cardActions();
    in.cardContext.messageId = m.msgId;
    in.margin = row.bodyMargins();
    // Square at the top corner on the sender's side (own messages on the trailing side).
    const bool senderOnRight = row.self != isRightToLeft();
    in.radii.topLeft = senderOnRight ? 12 : 0;
    in.radii.topRight = senderOnRight ? 0 : 12;
    if (!slot.body) {
      slot.body = new MessageBubbleBody(std::move(in), {}, viewport());
      slot.body->setProperty(kBodyKeyProperty, row.key);
      slot.body->installEventFilter(this);
      slot.body->setAttribute(Qt::WA_TransparentForMouseEvents, c_.selectionMode());
    } else {
      slot.body->update(std::move(in));
    }
    // A row's content has one signature: a new content is a new row, not measured yet, while a
    // body made again for a row measured before keeps its height.
    slot.signature = row.signature;
  }
  if (row.showAvatar) {
    ChatSenderAvatarConfig config;
    config.name = row.avatarName;
    config.colorKey = row.avatarColorKey;
    config.avatarUrl = row.avatarUrl;
    // Only other people's and agents' avatars open a profile and mention their sender.
    if (!row.self && (row.senderType == 1 || row.senderType == 2)) {
      const QString key = row.key;
      config.onTap = [this, key] { tapSender(key); };
      config.onLongPress = [this, key] { mentionSender(key); };
    }
    if (!slot.avatar) {
      slot.avatar = new ChatSenderAvatar(std::move(config), viewport());
      slot.avatar->setProperty(kBodyKeyProperty, row.key);
      // The right click; the avatar takes the press, tap and long press itself.
      slot.avatar->installEventFilter(this);
    } else {
      slot.avatar->setConfig(std::move(config));
    }
  } else if (slot.avatar) {
    slot.avatar->deleteLater();
    slot.avatar = nullptr;
  }
  slot.body->setBadgeRoom(core::Mirror(0, isRightToLeft()).margins(badgeRoom(row)),
                          badgeBoxWidth(row));
  const int column = row.column();
  const int heightBefore = row.height;
  bool measured = true;
  // The body caps its box at 80 % of the window; set it before measuring or placing.
  const auto capBox = [this, &slot] {
    const QWidget* top = window();
    slot.body->setBoxMaximumWidth(int(0.8 * (top ? top->width() : width())));
  };
  if (row.bodyWidth == row.width) {
    // Already measured at this width: only a change of what it shows (a layout request of a
    // body) moves the height, so scrolling measures nothing.
    if (fresh) {
      capBox();
      measured = false;
    } else {
      if (!remeasuring_) return false;
      const int h = measuredHeight(slot.body, column);
      if (h == row.bodyHeight) return false;
      row.bodyHeight = h;
    }
  } else {
    capBox();
    row.bodyHeight = measuredHeight(slot.body, column);
    row.bodyWidth = row.width;
    ++bodyLayoutCount_;
  }
  slot.body->resize(column, row.bodyHeight);
  // The frame is the bubble's box with the body's margins, where taps select and the highlight
  // goes.
  slot.body->layout()->activate();
  const QRect box = slot.body->box()->geometry();
  const QMargins m = slot.body->layout()->contentsMargins();
  // The body lays its box out in its own direction; the frame is kept from the leading edge.
  const core::Mirror inBody(column, isRightToLeft());
  const QRect leadingBox = inBody.rect(box);
  const int leadingMargin = inBody.rtl() ? m.right() : m.left();
  row.frame = box.isValid()
                  ? QRectF(row.columnLeft() + leadingBox.x() - leadingMargin,
                           row.headerHeight + box.y() - m.top(), box.width() + m.left() + m.right(),
                           box.height() + m.top() + m.bottom())
                  : QRectF(row.columnLeft(), row.headerHeight, column, row.bodyHeight);
  placeBadges(row, slot, box);
  finishBubbleHeight(row);
  // A body made again at its known height moves no row.
  return measured || row.height != heightBefore;
}

QMargins ChatMessageListView::badgeRoom(const Row& row) const {
  // Beside the badge and above the label the content keeps a few pixels clear of them.
  constexpr int kClear = 4;
  constexpr int kPad = 12;
  QMargins room;
  if (!row.visibleToText.isEmpty())
    room.setRight(std::max(0, kVisibleToRight + VisibleToBadge::sizeFor(fontScale()).width() +
                                  kClear - kPad));
  if (row.audit)
    room.setBottom(std::max(0, kAuditBottom + AuditBadge::sizeFor(core::themeOf(this)).height() +
                                   kClear - kPad));
  return room;
}

int ChatMessageListView::badgeBoxWidth(const Row& row) const {
  int width = 0;
  if (!row.visibleToText.isEmpty())
    width = kVisibleToRight + VisibleToBadge::sizeFor(fontScale()).width();
  if (row.audit)
    width = std::max(width, kAuditRight + AuditBadge::sizeFor(core::themeOf(this)).width());
  return width;
}

void ChatMessageListView::placeBadges(const Row& row, BodySlot& slot, const QRect& box) {
  // Stacked on the body's box: visible-to 4 from the top and 6 from the right; audit at the
  // bottom inside the box, 10 from the right. The body keeps room for them (badgeRoom).
  if (!row.visibleToText.isEmpty()) {
    if (!slot.visibleToBadge)
      slot.visibleToBadge = new VisibleToBadge(row.visibleToText, fontScale(), slot.body);
    slot.visibleToBadge->setToolTip(row.visibleToText);
    // On the box's trailing side.
    const int w = slot.visibleToBadge->width();
    slot.visibleToBadge->move(isRightToLeft() ? box.left() + kVisibleToRight
                                              : box.right() + 1 - kVisibleToRight - w,
                              box.top() + kVisibleToTop);
    slot.visibleToBadge->show();
    slot.visibleToBadge->raise();
  } else if (slot.visibleToBadge) {
    slot.visibleToBadge->deleteLater();
    slot.visibleToBadge = nullptr;
  }
  if (row.audit) {
    if (!slot.auditBadge) {
      const QString key = row.key;
      slot.auditBadge = new AuditBadge(
          [this, key] {
            const auto found = cache_.constFind(key);
            if (found != cache_.cend()) Q_EMIT auditTapped((*found)->index);
          },
          slot.body);
    }
    const int w = slot.auditBadge->width();
    slot.auditBadge->move(isRightToLeft() ? box.left() + kAuditRight
                                          : box.right() + 1 - kAuditRight - w,
                          box.bottom() + 1 - kAuditBottom - slot.auditBadge->height());
    slot.auditBadge->show();
    slot.auditBadge->raise();
  } else if (slot.auditBadge) {
    slot.auditBadge->deleteLater();
    slot.auditBadge = nullptr;
  }
}

void ChatMessageListView::placeBodies() {
  // A list not on screen yet has no place to show: bodies made now would be for the wrong rows.
  if (placing_ || !isVisible() || rows_.empty() || tops_.size() != rows_.size()) return;
  placing_ = true;
  ++placeTick_;
  QScrollBar* bar = verticalScrollBar();
  const int height = viewport()->height();
  const int margin = height / 2;
  std::vector<std::pair<std::size_t, BodySlot*>> live;
  // Where the rows stood on screen before a body's new height first moved them.
  std::optional<std::vector<ShownRow>> shownBefore;
  // Measuring can change heights, which moves the rows in view: at most a few rounds.
  for (int round = 0; round < 4; ++round) {
    live.clear();
    bool changed = false;
    const int offset = bar->value();
    auto first = std::upper_bound(tops_.begin(), tops_.end(), offset - margin);
    std::size_t i = first == tops_.begin() ? 0 : std::size_t(first - tops_.begin() - 1);
    // The anchor: the first row reaching into view keeps its place on screen.
    std::size_t anchor = i;
    for (std::size_t k = i; k < rows_.size() && tops_[k] + rows_[k]->height <= offset; ++k)
      anchor = k + 1;
    anchor = std::min(anchor, rows_.size() - 1);
    const int anchorDelta = offset - tops_[anchor];
    for (; i < rows_.size() && tops_[i] < offset + height + margin; ++i) {
      Row& row = *rows_[i];
      if (row.kind != Row::Kind::bubble || row.height <= 0) continue;
      auto& slot = bodies_[row.key];
      if (!slot) slot = std::make_shared<BodySlot>();
      slot->lastUse = placeTick_;
      if (realizeBody(row, *slot)) changed = true;
      live.emplace_back(i, slot.get());
    }
    if (!changed) break;
    if (!shownBefore) shownBefore = shownRows();
    recomputeTops();
    const int max = std::max(0, contentHeight_ - height);
    bar->setRange(0, max);
    bar->setValue(pinnedToBottom_ ? max : std::clamp(tops_[anchor] + anchorDelta, 0, max));
  }
  const int offset = bar->value();
  for (const auto& [i, slot] : live) {
    const Row& row = *rows_[i];
    const int top = tops_[i] - offset;
    // Rows are laid out from the leading edge: mirrored in a right-to-left interface.
    const core::Mirror m(row.width, isRightToLeft());
    if (slot->body) {
      slot->body->move(kListPadSide + m.x(int(row.columnLeft()), row.column()),
                       top + int(row.headerHeight));
      slot->body->show();
    }
    if (slot->avatar) {
      // The avatar's 44 x 44 box, 4 from the top and the side.
      const int x = row.self ? row.width - 4 - ChatSenderAvatar::kBox : 4;
      slot->avatar->move(kListPadSide + m.x(x, ChatSenderAvatar::kBox), top + 4);
      slot->avatar->show();
    }
  }
  for (auto it = bodies_.begin(); it != bodies_.end(); ++it)
    if ((*it)->lastUse != placeTick_) {
      if ((*it)->body) (*it)->body->hide();
      if ((*it)->avatar) (*it)->avatar->hide();
    }
  evictBodies();
  // A body that changed height moves the rows after it, or those before it when the reader's row
  // stays: repainted when that reaches the viewport.
  if (shownBefore && shownRows() != *shownBefore) viewport()->update();
  if (marks_ && c_.selectionMode()) {
    marks_->raise();
    marks_->update();
  }
  placing_ = false;
}

std::vector<ChatMessageListView::ShownRow> ChatMessageListView::shownRows() const {
  std::vector<ShownRow> shown;
  const int offset = verticalScrollBar()->value();
  const int height = viewport()->height();
  auto first = std::upper_bound(tops_.begin(), tops_.end(), offset);
  std::size_t i = first == tops_.begin() ? 0 : std::size_t(first - tops_.begin() - 1);
  for (; i < rows_.size() && tops_[i] < offset + height; ++i)
    if (rows_[i]->height > 0 && tops_[i] + rows_[i]->height > offset)
      shown.push_back({i, tops_[i] - offset, rows_[i]->height});
  return shown;
}

void ChatMessageListView::evictBodies() {
  // Rows no longer in the list lose their widgets at once, and so do rows far from view: a few
  // screens of bodies stay live wherever the list stands.
  const int offset = verticalScrollBar()->value();
  const int kept = kKeptScreens * viewport()->height();
  const int from = offset - kept;
  const int to = offset + viewport()->height() + kept;
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    bool drop = false;
    if ((*it)->lastUse != placeTick_) {
      const auto row = cache_.constFind(it.key());
      // The history row comes first, so a message's row stands one after its index.
      const std::size_t at = row == cache_.cend() ? rows_.size() : std::size_t((*row)->index + 1);
      drop = at >= rows_.size() || rows_[at] != *row || tops_[at] + (*row)->height < from ||
             tops_[at] > to;
    }
    if (drop) {
      if ((*it)->body) (*it)->body->deleteLater();
      if ((*it)->avatar) (*it)->avatar->deleteLater();
      it = bodies_.erase(it);
    } else {
      ++it;
    }
  }
}

void ChatMessageListView::applySelectionMode() {
  const bool selecting = c_.selectionMode();
  // In selection mode the bodies let pointers through to the list, which toggles the message.
  for (const auto& slot : bodies_)
    if (slot->body) slot->body->setAttribute(Qt::WA_TransparentForMouseEvents, selecting);
  if (marks_) {
    marks_->setVisible(selecting);
    marks_->raise();
    marks_->update();
  }
  subscribeSelectionFlags();
  viewport()->update();
}

bool ChatMessageListView::eventFilter(QObject* watched, QEvent* event) {
  const QVariant key = watched->property(kBodyKeyProperty);
  if (key.isValid()) {
    if (event->type() == QEvent::LayoutRequest) {
      // What a body shows changed size: measure the live bodies again once things settle.
      if (!recheckQueued_) {
        recheckQueued_ = true;
        QTimer::singleShot(0, this, [this] {
          recheckQueued_ = false;
          remeasuring_ = true;
          placeBodies();
          remeasuring_ = false;
        });
      }
    } else if (qobject_cast<ChatSenderAvatar*>(watched)) {
      if (senderAvatarEvent(key.toString(), event)) return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace yorb::chat
