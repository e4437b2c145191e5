// The sender of a bubble row as the pointer meets it: the avatar and the name line (the name with
// the time) are one gesture target. A tap opens the profile of another user or agent; a long
// press or, on the desktop, a right click mentions a user or an agent in the composer.

#include "chat/ui/ChatMessageListRow.h"

#include "chat/ChatController.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace yorb::chat {

namespace {

constexpr int kSenderLongPressMs = 500;

bool mentionable(qint64 senderType) {
  return senderType == 1 || senderType == 2;
}

} // namespace

QRectF ChatMessageListView::senderLineRect(const Row& row) const {
  if (row.kind != Row::Kind::bubble || !row.showHeader) return {};
  // As the header is painted (without the room a selection mark takes).
  const theme::Theme& t = core::themeOf(this);
  const double scale = fontScale();
  const QFontMetricsF nm(t.font(theme::TextStyle{}.withSize(12 * scale).withWeight(500)));
  const QFontMetricsF tm(t.font(theme::TextStyle{}.withSize(10 * scale)));
  const qreal nameWidth = std::min(nm.horizontalAdvance(row.name), row.width * 0.6);
  const qreal lineWidth = nameWidth + 6 + tm.horizontalAdvance(row.time);
  const int inset = row.sideInset ? kListAvatarInset : 0;
  const qreal left = row.self ? row.width - inset - 4 - lineWidth : inset + 4;
  return QRectF(left, 0, lineWidth, row.headerHeight);
}

const ChatMessageListView::Row* ChatMessageListView::senderLineAt(QPoint viewportPoint) const {
  const QPointF point(leadingX(viewportPoint.x()),
                      viewportPoint.y() + verticalScrollBar()->value());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = *rows_[i];
    const QRectF line = senderLineRect(row);
    if (!line.isNull() && line.translated(kListPadSide, tops_[i]).contains(point)) return &row;
  }
  return nullptr;
}

void ChatMessageListView::holdSender(const QString& key) {
  if (!senderHold_) {
    senderHold_ = new QTimer(this);
    senderHold_->setSingleShot(true);
    senderHold_->setInterval(kSenderLongPressMs);
    connect(senderHold_, &QTimer::timeout, this, [this] {
      senderLongPressed_ = true;
      mentionSender(heldSender_);
    });
  }
  heldSender_ = key;
  senderLongPressed_ = false;
  senderHold_->start();
}

bool ChatMessageListView::releaseSender(const QString& key) {
  if (senderHold_) senderHold_->stop();
  const bool tap = !senderLongPressed_ && !heldSender_.isEmpty() && heldSender_ == key;
  heldSender_.clear();
  senderLongPressed_ = false;
  return tap;
}

void ChatMessageListView::tapSender(const QString& key) {
  const auto row = cache_.constFind(key);
  if (row != cache_.cend() && !(*row)->self && mentionable((*row)->senderType))
    Q_EMIT senderTapped((*row)->index);
}

void ChatMessageListView::mentionSender(const QString& key) {
  const auto row = cache_.constFind(key);
  if (row != cache_.cend() && mentionable((*row)->senderType))
    Q_EMIT senderMentioned((*row)->index);
}

// Only a press on a name line is held here; every other press went on to the list.
void ChatMessageListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !heldSender_.isEmpty()) {
    const Row* sender = senderLineAt(event->position().toPoint());
    const QString key = sender ? sender->key : QString();
    if (releaseSender(key)) tapSender(key);
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// The avatar (ChatSenderAvatar) runs its own tap and long press; a right click on it mentions.
bool ChatMessageListView::senderAvatarEvent(const QString& key, QEvent* event) {
  if (event->type() != QEvent::ContextMenu) return false;
  mentionSender(key);
  return true;
}

} // namespace yorb::chat
