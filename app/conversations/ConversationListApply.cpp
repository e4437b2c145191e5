// Putting a new list on screen. Without animation it replaces the tiles at once. With animation,
// a reorder of the same tiles is shown and then held back: for 1500 ms only content changes are
// shown in place, the newest order is applied when the window ends, and that opens the next
// window. A change in the set of tiles ends the window at once.
#include "conversations/ConversationListController.h"

#include <utility>

namespace yorb::conversations {

namespace {

ConversationItems substituteByKey(const ConversationItems& order, const ConversationItems& from) {
  QHash<QString, ConversationItemPtr> byKey;
  byKey.reserve(from.size());
  for (const ConversationItemPtr& item : from)
    byKey.insert(item->key, item);
  ConversationItems out;
  out.reserve(order.size());
  for (const ConversationItemPtr& item : order)
    out << byKey.value(item->key, item);
  return out;
}

} // namespace

void ConversationListController::setItems(ConversationItems next) {
  items_ = std::move(next);
  Q_EMIT itemsChanged();
}

void ConversationListController::cancelDeferredReorder() {
  reorderHoldTimer_.cancel();
  pendingReorder_.reset();
}

void ConversationListController::applyItems(ConversationItems next, bool animate) {
  next = keepIdentity(std::move(next));
  if (next == items_) {
    pendingReorder_.reset();
    return;
  }
  if (!animate) {
    cancelDeferredReorder();
    setItems(std::move(next));
    return;
  }
  const QHash<QString, int> previous = conversationPositions(items_);
  bool sameTiles = next.size() == items_.size();
  for (qsizetype i = 0; sameTiles && i < next.size(); ++i)
    sameTiles = previous.contains(next.at(i)->key);
  if (!sameTiles) {
    cancelDeferredReorder();
    if (!items_.isEmpty()) sortConversationItemsStable(next, previous);
    setItems(std::move(next));
    return;
  }
  ConversationItems stable = next;
  sortConversationItemsStable(stable, previous);
  if (reorderHoldTimer_.isPending()) {
    // Same places, new content.
    ConversationItems inPlace = substituteByKey(items_, next);
    if (inPlace != items_) setItems(std::move(inPlace));
    if (stable == items_)
      pendingReorder_.reset();
    else
      pendingReorder_ = std::move(stable);
    return;
  }
  if (stable == items_) return;
  setItems(std::move(stable));
  reorderHoldTimer_.startOnce(kReorderHoldMs, [this] { onReorderHoldEnded(); });
}

void ConversationListController::onReorderHoldEnded() {
  std::optional<ConversationItems> held = std::exchange(pendingReorder_, std::nullopt);
  if (!held) return; // the window ends
  // The held order, with each tile's current content; a tile gone since keeps its held one.
  ConversationItems result = substituteByKey(*held, items_);
  if (result != items_) setItems(std::move(result));
  reorderHoldTimer_.startOnce(kReorderHoldMs, [this] { onReorderHoldEnded(); });
}

} // namespace yorb::conversations
