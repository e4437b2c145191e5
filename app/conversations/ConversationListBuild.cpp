// Building the tiles: one item from a group of sessions, the full local build, and the merge of
// the local sessions into the service's conversation pages.
#include "conversations/ConversationListController.h"

#include "agents/AgentService.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "records/UnreadCountBounds.h"

#include <algorithm>

namespace yorb::conversations {

using im::SessionModel;

// Groups the sessions in one pass. QHash iterates in no fixed order, so keys records each key on
// first sight, and the builds walk keys to get the same tile order from the same input. A key
// enters the list together with its first session, so no group is empty, which is what
// buildListItem needs.
ConversationListController::SessionGroups
ConversationListController::groupSessions(const QList<SessionModel>& sessions) {
  SessionGroups groups;
  for (const SessionModel& s : sessions) {
    const QString key = groupKeyFor(s);
    auto it = groups.sessions.find(key);
    if (it == groups.sessions.end()) {
      groups.keys << key;
      it = groups.sessions.insert(key, {});
    }
    it->append(s);
  }
  return groups;
}

qint64 ConversationListController::effectiveUnread(const SessionModel& session) const {
  // Tiles count the number the chat service answers for the session; session.unreadCount is only
  // handed in as input to that.
  return im_.effectiveUnreadCount(session.sessionId, session.unreadCount);
}

ConversationItemPtr ConversationListController::buildListItem(const QString& key,
                                                              const QList<SessionModel>& sessions) {
  ConversationListItem item;
  item.key = key;
  item.sessions = sessions;
  // The sort is stable, so sessions that compareForList calls equal keep the order in which they
  // came.
  std::stable_sort(item.sessions.begin(), item.sessions.end(),
                   [](const SessionModel& a, const SessionModel& b) {
                     return SessionModel::compareForList(a, b) < 0;
                   });
  // The comparison is turned round: later activity counts as smaller, so min_element yields the
  // newest session, and compareForList settles equal times. The result need not be the first of
  // item.sessions, which follows compareForList alone.
  const auto newest = std::min_element(item.sessions.cbegin(), item.sessions.cend(),
                                       [](const SessionModel& a, const SessionModel& b) {
                                         if (a.activityTime() != b.activityTime())
                                           return a.activityTime() > b.activityTime();
                                         return SessionModel::compareForList(a, b) < 0;
                                       });
  if (newest != item.sessions.cend()) item.latest = *newest;
  const bool privateKey = key.startsWith(QLatin1StringView("private:"));
  UnreadMentionTracker& mentions = mentionTracker();
  // Starts true only for a non-empty group, because the loop can only clear it; an empty group
  // would otherwise pass as fully muted.
  item.allMuted = !item.sessions.isEmpty();
  for (const SessionModel& s : std::as_const(item.sessions)) {
    const qint64 unread = effectiveUnread(s);
    // Muted sessions count in the total but not in the badge. With 3 unread in an open session and
    // 2 in a muted one, unreadCount is 5, badgeUnreadCount is 3, hasMutedUnread is true and
    // allMuted is false.
    item.unreadCount = im::addUnreadCounts(item.unreadCount, unread);
    if (!s.isMuted) item.badgeUnreadCount = im::addUnreadCounts(item.badgeUnreadCount, unread);
    if (s.isMuted && unread > 0) item.hasMutedUnread = true;
    item.allMuted = item.allMuted && s.isMuted;
    // A private peer is pinned as a friend; other tiles by their sessions' own pin.
    const bool pinned = privateKey ? s.friendIsPinned : s.isPinned;
    if (pinned) {
      item.pinned = true;
      // Only pinned sessions reach this line, so the tile takes the latest pin time among them.
      item.pinnedAt = std::max(item.pinnedAt, privateKey ? s.friendPinnedAt : s.pinnedAt);
    }
    if (mentions.hasMention(s.sessionId)) item.hasUnreadMention = true;
  }
  return std::make_shared<const ConversationListItem>(std::move(item));
}

void ConversationListController::startHeadLoads(const ConversationItems& built) {
  // Agent tiles read the own agents for their pictures; below the head nothing else would ask.
  if (agents_ && !agents_->loaded.value()) {
    // The whole list is searched, not just its head. One agent tile is enough to start the load,
    // which nobody here waits for, so the loop then ends.
    for (const ConversationItemPtr& item : built) {
      if (!item->isPrivate() || item->latest.peerType != 2) continue;
      auto load = agents_->ensureAgentsLoaded();
      Q_UNUSED(load);
      break;
    }
  }
  // mid clamps to the list, so with fewer than kHeadLoadItems tiles the head is the whole list.
  // The callers sort first, since the head means the tiles shown at the top.
  const ConversationItems head = built.mid(0, kHeadLoadItems);
  if (head.isEmpty()) return;
  queueMemberLoads(head);
  prefetchTileMembers(head);
}

ConversationItems ConversationListController::keepIdentity(ConversationItems next) const {
  if (items_.isEmpty()) return next;
  QHash<QString, ConversationItemPtr> current;
  current.reserve(items_.size());
  for (const ConversationItemPtr& item : items_)
    current.insert(item->key, item);
  for (ConversationItemPtr& item : next) {
    const ConversationItemPtr same = current.value(item->key);
    // Equal content under another pointer is swapped for the current pointer. A tile that differs
    // in any compared value keeps its new object, so only that tile reads as changed.
    if (same && same != item && *same == *item) item = same;
  }
  return next;
}

void ConversationListController::buildAllItems() {
  const QList<SessionModel>& sessions = im_.sessionList().items();
  // The tracker must see these sessions before the tiles are built, because buildListItem asks it
  // about each session's mentions.
  mentionTracker().update(sessions);
  const SessionGroups groups = groupSessions(sessions);
  hasConversations_ = !groups.keys.isEmpty();
  ConversationItems built;
  built.reserve(groups.keys.size());
  for (const QString& key : groups.keys)
    built << buildListItem(key, groups.sessions.value(key));
  sortConversationItems(built);
  startHeadLoads(built);
  built = keepIdentity(std::move(built));
  // The lists compare by item pointer, so this test means something only after keepIdentity.
  // Without that step the freshly made items would differ each time and an unchanged list would be
  // replaced.
  if (built != items_) {
    // A held order of another list must not come back over this one.
    cancelDeferredReorder();
    setItems(std::move(built));
  }
  if (hasConversations_.value()) answered_ = true;
}

// Folds the visitor items into one tile under kVisitorGroupKey. visitors must not be empty: newest
// is dereferenced after the loop without a test, and rebuildItems calls this only when it has
// found a visitor.
ConversationItemPtr
ConversationListController::mergedVisitorItem(const ConversationItems& visitors) const {
  ConversationListItem merged;
  merged.key = QString(kVisitorGroupKey);
  merged.allMuted = true;
  qint64 threads = 0;
  const ConversationListItem* newest = nullptr;
  for (const ConversationItemPtr& v : visitors) {
    // The comparison is strict, so of two visitors with the same activity time the earlier one in
    // the paged order supplies latest.
    if (!newest || v->latest.activityTime() > newest->latest.activityTime()) newest = v.get();
    merged.sessions << v->sessions;
    merged.unreadCount = im::addUnreadCounts(merged.unreadCount, v->unreadCount);
    merged.badgeUnreadCount = im::addUnreadCounts(merged.badgeUnreadCount, v->badgeUnreadCount);
    merged.hasUnreadMention = merged.hasUnreadMention || v->hasUnreadMention;
    merged.hasMutedUnread = merged.hasMutedUnread || v->hasMutedUnread;
    merged.pinned = merged.pinned || v->pinned;
    merged.allMuted = merged.allMuted && v->allMuted;
    merged.pinnedAt = std::max(merged.pinnedAt, v->pinnedAt);
    // A visitor without a thread count contributes the number of sessions it holds. One with a
    // count of 4 and one with no count but 2 sessions give 6.
    threads += v->threadCount.value_or(v->sessions.size());
  }
  merged.latest = newest->latest;
  merged.threadCount = threads;
  return std::make_shared<const ConversationListItem>(std::move(merged));
}

// Brings a paged item's counts up to date with the local sessions. An override for the newest
// session replaces the page's count, and the other local sessions are added to it; without an
// override the larger of the page's and the local count wins. The item itself is returned when
// nothing changed.
ConversationItemPtr ConversationListController::refreshedCounters(const ConversationItemPtr& item,
                                                                  const SessionGroups& local) {
  qint64 unread = item->unreadCount;
  qint64 badge = item->badgeUnreadCount;
  // Only this branch can lower a count. If the page says 5, the override is 0 and another local
  // session has 2 unread, the tile shows 2.
  if (const auto override = im_.unreadOverrideOf(item->latest.sessionId)) {
    unread = *override;
    badge = item->allMuted ? 0 : *override;
    // The override decides its own session only: the peer's other sessions kept here still
    // count, or reading the newest thread would hide the unread ones of the others.
    const QString latestId = text::trimmed(item->latest.sessionId);
    for (const SessionModel& s : local.sessions.value(item->key)) {
      // The override already covers this session; counting it again would double it. Both ids are
      // trimmed so that surrounding blanks cannot hide the match.
      if (text::trimmed(s.sessionId) == latestId) continue;
      const qint64 n = effectiveUnread(s);
      unread = im::addUnreadCounts(unread, n);
      if (!s.isMuted) badge = im::addUnreadCounts(badge, n);
    }
  } else {
    QList<SessionModel> found = local.sessions.value(item->key);
    // With no local group under the item's key, its newest session is looked up by id instead. A
    // negative row means the list does not hold it, and the page's counts then stand.
    if (found.isEmpty() && !text::isBlank(item->latest.sessionId)) {
      const qsizetype row = im_.sessionList().indexOf(item->latest.sessionId);
      if (row >= 0) found << im_.sessionList().at(row);
    }
    if (!found.isEmpty()) {
      qint64 localUnread = 0;
      qint64 localBadge = 0;
      for (const SessionModel& s : std::as_const(found)) {
        const qint64 n = effectiveUnread(s);
        localUnread = im::addUnreadCounts(localUnread, n);
        if (!s.isMuted) localBadge = im::addUnreadCounts(localBadge, n);
      }
      // The local list may hold fewer of the peer's sessions than the service counted, so a
      // smaller local sum does not win: page 4 and local 2 stay 4, page 1 and local 3 become 3.
      unread = std::max(unread, localUnread);
      badge = std::max(badge, localBadge);
    }
  }
  const bool mutedUnread = badge < unread;
  bool mention = false;
  // A mention mark needs something unread, so it goes away as soon as the count reaches 0,
  // whatever the tracker still holds.
  if (unread >= 1) {
    UnreadMentionTracker& mentions = mentionTracker();
    for (const SessionModel& s : item->sessions)
      mention = mention || mentions.hasMention(s.sessionId);
  }
  // Returning the same pointer spares a copy and keeps the tile's identity for the comparisons
  // made later.
  if (unread == item->unreadCount && badge == item->badgeUnreadCount &&
      mutedUnread == item->hasMutedUnread && mention == item->hasUnreadMention)
    return item;
  ConversationListItem copy = *item;
  copy.unreadCount = unread;
  copy.badgeUnreadCount = badge;
  copy.hasMutedUnread = mutedUnread;
  copy.hasUnreadMention = mention;
  return std::make_shared<const ConversationListItem>(std::move(copy));
}

bool ConversationListController::dropRemovedPagedItems() {
  QSet<QString> localKeys;
  for (const SessionModel& s : im_.sessionList().items())
    localKeys.insert(groupKeyFor(s));
  const qsizetype before = paging_.pagedItems.size();
  // A conversation that still has a session here stays: the next page names its newest one.
  paging_.pagedItems.removeIf([&](const ConversationItemPtr& item) {
    // Three things must hold before an item goes: it names a newest session, no local session
    // shares its key, and that session is marked deleted or revoked. Mere absence from the local
    // list is not enough, since pages also bring conversations not loaded here.
    const QString id = text::trimmed(item->latest.sessionId);
    return !id.isEmpty() && !localKeys.contains(item->key) &&
           (im_.deletedSessionMarks().contains(id) || im_.revokedSessionMarks().contains(id));
  });
  return paging_.pagedItems.size() != before;
}

void ConversationListController::rebuildItems(bool animate) {
  // The service's pages keep what they once held; a session gone here must not stay as a tile.
  dropRemovedPagedItems();
  const QList<SessionModel>& sessions = im_.sessionList().items();
  mentionTracker().update(sessions);
  ConversationItems list;
  ConversationItems visitors;
  for (const ConversationItemPtr& item : std::as_const(paging_.pagedItems))
    (item->latest.isVisitor ? visitors : list) << item;
  if (!visitors.isEmpty()) {
    list << mergedVisitorItem(visitors);
    sortConversationItems(list);
  }
  const SessionGroups local = groupSessions(sessions);
  QSet<QString> listed;
  // Runs after the visitors are merged, so the single visitor tile is refreshed too and its key
  // keeps the local visitor group from being added again.
  for (ConversationItemPtr& item : list) {
    item = refreshedCounters(item, local);
    listed.insert(item->key);
  }
  // Local conversations the pages do not hold yet show only while they have unread messages.
  for (const QString& key : local.keys) {
    if (listed.contains(key)) continue;
    // On a const QHash, operator[] returns a copy. The reference keeps that copy alive for this
    // pass, and first points into it.
    const QList<SessionModel>& group = local.sessions[key];
    const SessionModel& first = group.first();
    // A private group whose first session lacks a peer id gets no tile. The visitor group is
    // exempt, whatever type its sessions carry.
    if (key != kVisitorGroupKey &&
        text::trimmed(first.type).toLower() == QLatin1StringView("private") &&
        text::isBlank(first.peerId))
      continue;
    qint64 badge = 0;
    for (const SessionModel& s : group)
      if (!s.isMuted) badge = im::addUnreadCounts(badge, effectiveUnread(s));
    // Only unmuted sessions were summed, so a group with 5 unread messages in muted sessions alone
    // stays out.
    if (badge < 1) continue;
    list << buildListItem(key, group);
  }
  sortConversationItems(list);
  // Follows the pages alone: a tile added from a local group does not set it.
  hasConversations_ = !paging_.pagedItems.isEmpty();
  startHeadLoads(list);
  applyItems(std::move(list), animate);
  if (hasConversations_.value()) answered_ = true;
}

void ConversationListController::syncLatestActivity() {
  const QList<SessionModel>& sessions = im_.sessionList().items();
  if (paging_.pagedItems.isEmpty() || sessions.isEmpty()) return;
  QHash<QString, qint64> newest;
  for (const SessionModel& s : sessions) {
    // The pages hold one item per visitor, while groupKeyFor puts all visitor sessions under one
    // key. Matching visitors by session id keeps one visitor's message from moving the others up.
    const QString key = s.isVisitor ? s.sessionId : groupKeyFor(s);
    qint64& at = newest[key];
    at = std::max(at, s.activityTime());
  }
  bool replaced = false;
  for (ConversationItemPtr& item : paging_.pagedItems) {
    const QString key = item->latest.isVisitor ? item->latest.sessionId : item->key;
    const auto local = newest.constFind(key);
    // Time only moves forward here: an equal or older local time leaves the paged item as it is.
    if (local == newest.cend() || *local <= item->latest.activityTime()) continue;
    ConversationListItem copy = *item;
    copy.latest.updatedAt = *local;
    copy.threadCount = item->threadCount.value_or(item->sessions.size());
    item = std::make_shared<const ConversationListItem>(std::move(copy));
    replaced = true;
  }
  if (replaced) sortConversationItems(paging_.pagedItems);
}

} // namespace yorb::conversations
