/*
 * Maps events of the page and the shell to the callbacks in Actions and keeps one piece of state,
 * the flag for a running page load. Unset callbacks are skipped, so the tab also works with only
 * some of them.
 */
#include "conversations/ConversationsTabTriggers.h"

#include "conversations/ConversationTileMoves.h"

#include <algorithm>

namespace yorb::conversations {

ConversationsTabTriggers::ConversationsTabTriggers(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

// Without a tab source the tab counts as current.
bool ConversationsTabTriggers::isTabCurrent() const {
  return !actions_.currentTab || actions_.currentTab() == 0;
}

void ConversationsTabTriggers::onFirstFrame(bool stillShown) {
  if (stillShown && isTabCurrent() && actions_.refreshAll) actions_.refreshAll();
}

void ConversationsTabTriggers::onApplicationResumed() {
  if (isTabCurrent() && actions_.refreshAll) actions_.refreshAll();
}

void ConversationsTabTriggers::onCurrentTabChanged(int index) {
  if (index == 0 && actions_.refreshAll) actions_.refreshAll();
}

// Runs whichever tab is current, unlike the refreshes above.
void ConversationsTabTriggers::onRoutePoppedAbove() {
  if (actions_.refreshAndReload) actions_.refreshAndReload();
}

// With an extent of 2000 and an offset of 1700, 300 remain, which is within 360 and loads.
// Scrolling past the end counts as 0 remaining.
void ConversationsTabTriggers::onScrolled(bool attached, qreal maxExtent, qreal offset) {
  if (!isTabCurrent() || loadingMore_ || !attached) return;
  const qreal remaining = std::max<qreal>(0, maxExtent - offset);
  if (remaining > kLoadMoreRemaining || !actions_.loadMoreAtEnd) return;
  loadMore();
}

core::Task<void> ConversationsTabTriggers::loadMore() {
  co_await core::bindTo(this);
  // Raised before the load starts, so scroll events during it stop at the check in onScrolled.
  loadingMore_ = true;
  // A failed load clears the flag too, so the next scroll near the end tries again.
  auto load = actions_.loadMoreAtEnd();
  co_await std::move(load);
  loadingMore_ = false;
}

std::optional<int> firstUnreadIndex(const ConversationItems& items) {
  for (int i = 0; i < items.size(); ++i)
    if (items.at(i)->unreadCount > 0) return i;
  return std::nullopt;
}

// Index 3 gives 3 × 82 + 64 = 310, or 250 if the extent ends there. The inner max keeps the upper
// bound from dropping below 0, which std::clamp requires.
qreal estimatedTileOffset(int index, qreal maxExtent) {
  return std::clamp<qreal>(index * kUnmeasuredTileHeight + kUnreadScrollHeaderEstimate, 0,
                           std::max<qreal>(0, maxExtent));
}

} // namespace yorb::conversations
