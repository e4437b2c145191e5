// What a tap and the tile menus ask of the list: the session to open without asking, the local
// pin and removal of paged items, the friend pin and the favorite toggle.
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "conversations/UserSessionFavoriteService.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

namespace yorb::conversations {

// May be null; `togglePin` then pins through the sessions.
contacts::FriendService* ConversationListController::friendService() const {
  return friends_;
}

// May be null, in which case `canStartNewSession` is false.
im::SessionService* ConversationListController::sessionService() const {
  return sessionService_;
}

std::optional<im::SessionModel>
ConversationListController::pickDirectSession(const ConversationListItem& item) const {
  // The stated thread count wins over the loaded sessions, as an item may carry fewer than it
  // counts. With a count of 3 and one loaded, the session list is searched by key; if that finds
  // only 2, the unread state of the third is unknown and no session is picked.
  const qsizetype count = item.threadCount.value_or(item.sessions.size());
  if (count <= 1) return item.latest;
  QList<im::SessionModel> candidates = item.sessions;
  if (candidates.size() < count) candidates = sessionsWithKey(item.key);
  if (candidates.size() < count) return std::nullopt;
  std::optional<im::SessionModel> unread;
  for (const im::SessionModel& s : candidates) {
    if (s.unreadCount <= 0) continue;
    // A second unread session makes the choice ambiguous. With none unread the result is empty
    // too.
    if (unread) return std::nullopt;
    unread = s;
  }
  return unread;
}

QList<im::SessionModel> ConversationListController::sessionsWithKey(const QString& key) const {
  QList<im::SessionModel> out;
  for (const im::SessionModel& s : im_.sessionList().items())
    if (groupKeyFor(s) == key) out << s;
  return out;
}

void ConversationListController::applyPinLocally(const QString& key, bool pinned) {
  if (!paging_.serverPaging) return;
  const qint64 now = clock_->nowMs();
  // Items are shared and const, so a changed copy takes the old one's place and other holders keep
  // their snapshot.
  const auto repinned = [&](const ConversationItemPtr& old) {
    ConversationListItem next = *old;
    next.pinned = pinned;
    next.pinnedAt = pinned ? now : 0;
    if (!next.threadCount) next.threadCount = next.sessions.size();
    return std::make_shared<const ConversationListItem>(std::move(next));
  };
  bool changed = false;
  for (ConversationItemPtr& item : paging_.pagedItems) {
    // The visitor key stands for every paged visitor item, so that loop runs to the end; another
    // key stops after its first change. Items already in the wanted state keep their `pinnedAt`.
    const bool match = key == kVisitorGroupKey ? item->latest.isVisitor : item->key == key;
    if (!match || item->pinned == pinned) continue;
    item = repinned(item);
    changed = true;
    if (key != kVisitorGroupKey) break;
  }
  if (!changed) return;
  sortConversationItems(paging_.pagedItems);
  rebuildItems();
}

void ConversationListController::removeItem(const QString& key) {
  const qsizetype before = paging_.pagedItems.size();
  paging_.pagedItems.removeIf([&](const ConversationItemPtr& item) { return item->key == key; });
  if (paging_.pagedItems.size() != before) rebuildItems();
}

core::Task<bool> ConversationListController::setFriendPinned(QString userId, bool pinned) {
  // The false answer sends `togglePin` on to pinning the sessions.
  if (!friends_) co_return false;
  co_return co_await friends_->setFriendPinned(std::move(userId), pinned);
}

core::Task<bool> ConversationListController::toggleFavorite(QString sessionId) {
  co_await core::bindTo(this);
  if (!favorites_) co_return false;
  const bool favorite = favoriteSessionIds_.value().contains(sessionId);
  auto call = favorite ? favorites_->remove(sessionId) : favorites_->add(sessionId);
  const bool ok = co_await std::move(call);
  if (ok) {
    // The set is read again after the wait, so favorites changed meanwhile are kept. A failed call
    // leaves it untouched.
    QSet<QString> ids = favoriteSessionIds_.value();
    if (favorite)
      ids.remove(sessionId);
    else
      ids.insert(sessionId);
    favoriteSessionIds_ = std::move(ids);
  }
  co_return ok;
}

} // namespace yorb::conversations
