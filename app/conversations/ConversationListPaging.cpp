// The conversation list's link to the service's conversation pages: the gated first and next
// page, paging at the end of the list, and the refresh with its fall-back to the chat service's
// own session paging.
#include "conversations/ConversationListController.h"

#include "conversations/ConversationPage.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

namespace yorb::conversations {

bool ConversationListController::pageServiceReady() const {
  return sessionService_ && sessionService_->ready();
}

// Only a rate-limited answer moves the time gate. After another failure the gate stays as it was,
// so the next call may ask again at once.
void ConversationListController::noteFailedPage(const ConversationPage& page) {
  if (page.rateLimited) paging_.nextPageAllowedAt = clock_->monotonicMs() + kRateLimitedPageGapMs;
}

// Turns a conversation of a service page into a tile. The tile holds just the latest session, so
// its counts come from the conversation, not from a sum over sessions.
ConversationItemPtr ConversationListController::itemFromConversation(const Conversation& c) {
  ConversationListItem item;
  item.latest = c.toSessionModel();
  item.sessions = {item.latest};
  item.key = c.groupKey;
  const QString id = text::trimmed(c.latestSessionId);
  const std::optional<qint64> override = id.isEmpty() ? std::nullopt : im_.unreadOverrideOf(id);
  // A local override replaces the service's count. An override of 3 on a muted conversation gives
  // unread 3 and badge 0, which makes hasMutedUnread true below.
  if (override) {
    item.unreadCount = *override;
    item.badgeUnreadCount = c.isMuted ? 0 : *override;
  } else {
    item.unreadCount = c.unread;
    item.badgeUnreadCount = c.badgeUnread;
  }
  item.hasUnreadMention = item.unreadCount >= 1 && mentionTracker().hasMention(id);
  item.hasMutedUnread = item.badgeUnreadCount < item.unreadCount;
  item.allMuted = c.isMuted;
  item.pinned = c.isPinned;
  item.pinnedAt = c.pinnedAt;
  // A tile stands for at least one thread, so a count of zero or less becomes 1.
  item.threadCount = c.threadCount > 0 ? c.threadCount : 1;
  return std::make_shared<const ConversationListItem>(std::move(item));
}

// Returns whether the service's pages now feed the list. On false, refreshAll falls back to the
// chat service's sessions; this also happens while the time gate is closed, without a request
// being sent.
core::Task<bool> ConversationListController::loadFirstConversationsPage() {
  co_await core::bindTo(this);
  if (!pageServiceReady()) co_return false;
  if (paging_.pageLoading) co_return paging_.serverPaging;
  if (clock_->monotonicMs() < paging_.nextPageAllowedAt) co_return false;
  // Set before the first suspension on the request, so a second first-page or next-page call
  // started meanwhile is turned away. The exits below must clear it, or paging stops for good.
  paging_.pageLoading = true;
  auto request = fetchConversations(*sessionService_);
  const ConversationPage page = co_await std::move(request);
  if (!page.success) {
    noteFailedPage(page);
    // Built locally again from now on.
    paging_.serverPaging = false;
    paging_.pageLoading = false;
    co_return false;
  }
  paging_.serverPaging = true;
  paging_.hasMorePages = page.hasMore;
  // Paging restarts behind this first page. The next pages may repeat tiles kept from before,
  // which loadMoreConversations skips by key.
  paging_.nextCursor = page.nextCursor;
  paging_.nextPageAllowedAt = clock_->monotonicMs() + kPageGapMs;
  ConversationItems head;
  QSet<QString> keys;
  for (const Conversation& c : page.items) {
    head << itemFromConversation(c);
    keys.insert(c.groupKey);
  }
  // The head is refreshed; older pages already loaded stay behind it.
  for (const ConversationItemPtr& older : std::as_const(paging_.pagedItems))
    if (!keys.contains(older->key)) head << older;
  // Appending the kept tiles does not give list order: a pinned older tile, for instance, belongs
  // ahead of the unpinned ones of the new head.
  sortConversationItems(head);
  paging_.pagedItems = std::move(head);
  rebuildItems(true);
  paging_.pageLoading = false;
  co_return true;
}

core::Task<void> ConversationListController::loadMoreConversations() {
  co_await core::bindTo(this);
  // Needs a successful first page, which sets serverPaging and the cursor. It shares pageLoading
  // and the time gate with the first-page load, so the two do not overlap.
  if (!paging_.serverPaging || !paging_.hasMorePages || paging_.pageLoading) co_return;
  if (!pageServiceReady() || clock_->monotonicMs() < paging_.nextPageAllowedAt) co_return;
  paging_.pageLoading = true;
  auto request = fetchConversations(*sessionService_, paging_.nextCursor);
  const ConversationPage page = co_await std::move(request);
  if (!page.success) {
    noteFailedPage(page);
    // The cursor and hasMorePages are untouched here, so a later call asks for the same page
    // again.
    paging_.pageLoading = false;
    co_return;
  }
  paging_.hasMorePages = page.hasMore;
  paging_.nextCursor = page.nextCursor;
  paging_.nextPageAllowedAt = clock_->monotonicMs() + kPageGapMs;
  QSet<QString> keys;
  for (const ConversationItemPtr& item : std::as_const(paging_.pagedItems))
    keys.insert(item->key);
  // The item already listed wins over a repeat.
  for (const Conversation& c : page.items) {
    if (keys.contains(c.groupKey)) continue;
    // Added right away, so a key that occurs twice within this page is also listed once.
    keys.insert(c.groupKey);
    paging_.pagedItems << itemFromConversation(c);
  }
  sortConversationItems(paging_.pagedItems);
  rebuildItems(false);
  paging_.pageLoading = false;
}

// The list is rebuilt only when the chat service reports that it loaded more.
core::Task<void> ConversationListController::loadMoreLocalSessions() {
  co_await core::bindTo(this);
  auto more = im_.loadMoreSessions();
  if (co_await std::move(more)) reload();
}

// Uses one source at a time: the service's pages once a first page has succeeded, otherwise the
// local sessions.
core::Task<void> ConversationListController::loadMoreAtEnd() {
  co_await core::bindTo(this);
  if (!isConversationsTabActive() || searchActive()) co_return;
  if (paging_.serverPaging) {
    auto next = loadMoreConversations();
    co_await std::move(next);
    co_return;
  }
  auto local = loadMoreLocalSessions();
  co_await std::move(local);
}

// Fills up a short, locally built list with one further load per call; it does not loop until
// kBackfillTiles is reached.
core::Task<void> ConversationListController::backfillSessions() {
  co_await core::bindTo(this);
  if (paging_.serverPaging || searchActive() || items_.size() >= kBackfillTiles) co_return;
  auto local = loadMoreLocalSessions();
  co_await std::move(local);
}

core::Task<void> ConversationListController::refreshAll() {
  co_await core::bindTo(this);
  if (!isConversationsTabActive() || paging_.refreshing) co_return;
  refreshIfUnreadChanged();
  if (im_.isSessionSyncBusy()) {
    // One retry at a time: further calls during a busy sync neither add a timer nor push the
    // pending one back.
    if (!refreshRetryTimer_.isPending())
      refreshRetryTimer_.startOnce(kRefreshRetryMs, [this] {
        if (isConversationsTabActive()) refreshAll();
      });
    co_return;
  }
  refreshRetryTimer_.cancel();
  // Set only after the busy check, because a call that just schedules a retry must not leave the
  // flag behind and block that retry.
  paging_.refreshing = true;
  auto first = loadFirstConversationsPage();
  const bool paged = co_await std::move(first);
  if (!paged) {
    // With sessions already held a periodic sync is enough; an empty list takes the light refresh
    // instead.
    if (!im_.sessionList().items().isEmpty()) {
      auto sync = im_.syncSessionsPeriodically();
      co_await std::move(sync);
    } else {
      auto light = im_.refreshSessionListLight();
      co_await std::move(light);
    }
    // The sync may have changed unread counts since the check at the start, so they are compared
    // again.
    refreshIfUnreadChanged();
    auto backfill = backfillSessions();
    co_await std::move(backfill);
  }
  paging_.refreshing = false;
  // Set whether or not a page came; it marks that a refresh ran to its end, not that it brought
  // data.
  answered_ = true;
}

core::Task<void> ConversationListController::refreshAndReload() {
  co_await core::bindTo(this);
  // Runs before the refresh is awaited, so the local reload does not wait for the network.
  reload();
  auto refresh = refreshAll();
  co_await std::move(refresh);
}

} // namespace yorb::conversations
