/*
 * Counts the holders of each state and ties every count to the holder's destroyed signal, so the
 * last holder to go ends the state and schedules its deletion.
 */
#include "cards/ChatCardStateStore.h"

namespace yorb::cards {

void ChatCardStateStore::hold(const QString& key, ChatCardState* state, QObject* holder) {
  auto it = entries_.find(key);
  if (it != entries_.end() && it->state != state) {
    if (it->state) {
      it->state->end();
      it->state->deleteLater();
    }
    entries_.erase(it);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    state->setParent(this);
    it = entries_.insert(key, Entry{state, 0});
  }
  ++it->holders;
  // Guarded, since the state may be deleted before its holder; release() then gets null and does
  // nothing.
  QPointer<ChatCardState> held(state);
  connect(holder, &QObject::destroyed, this, [this, key, held] { release(key, held.data()); });
}

void ChatCardStateStore::release(const QString& key, ChatCardState* state) {
  const auto it = entries_.find(key);
  // Holders of a replaced state still report here; comparing the pointers keeps them from lowering
  // the count of the state now under the key.
  if (it == entries_.end() || !state || it->state != state) return;
  if (--it->holders > 0) return;
  entries_.erase(it);
  state->end();
  state->deleteLater();
}

} // namespace yorb::cards
