/*
 * Finds gaps in the chunk numbers of streamed replies and asks for a pull-sync while a gap stays
 * open. Each accepted number either moves the next expected one forward or waits in a set, and a
 * set that is not empty means a gap. The timer armed for a gap requests the sync, then arms the
 * next check until the limit. Deferred delivery time-outs are kept in the shared message state,
 * not here.
 */
#include "im/messages/ImStreamChunkTracker.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

namespace yorb::im {

ImStreamChunkTracker::ImStreamChunkTracker(ImService& im, ImState& state) : ImPart(im, state) {}

void ImStreamChunkTracker::trackStreamChunkSeq(qint64 chunkSeq, const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty() || chunkSeq <= 0) return;
  // Numbering starts at 1; a number below the next expected one was already counted and is
  // ignored.
  qint64 next = nextExpected_.value(id, 1);
  if (chunkSeq < next) return;
  QSet<qint64>& seen = seen_[id];
  if (seen.contains(chunkSeq)) return;
  seen.insert(chunkSeq);
  // Runs on through numbers that waited: after 1, 2 and 4 the next is 3 and the set holds 4; when
  // 3 arrives both are removed and the next becomes 5.
  while (seen.remove(next))
    ++next;
  nextExpected_.insert(id, next);
  if (!seen.isEmpty()) {
    scheduleChunkGapCheck(id);
    return;
  }
  // The gap closed: its checks start again from none.
  gapChecks_.remove(id);
  if (const auto timer = gapTimers_.take(id)) timer->cancel();
}

void ImStreamChunkTracker::scheduleChunkGapCheck(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  // One pending check per reply, so more chunks behind the same gap do not push it back.
  if (const auto timer = gapTimers_.value(id); timer && timer->isPending()) return;
  if (gapChecks_.value(id, 0) >= kMaxGapChecks) return;
  auto timer = std::make_shared<ImTimer>(*state_.scheduler);
  gapTimers_.insert(id, timer);
  timer->startOnce(kGapCheckDelayMs, [this, id] { onGapTimer(id); });
}

void ImStreamChunkTracker::onGapTimer(const QString& id) {
  // The timer stays alive while its callback runs; it is only forgotten here.
  const std::shared_ptr<ImTimer> self = gapTimers_.take(id);
  if (!im_.hasLiveStreamState(id)) {
    clearStreamTracking(id);
    return;
  }
  const auto seen = seen_.constFind(id);
  if (seen == seen_.constEnd() || seen->isEmpty()) {
    gapChecks_.remove(id);
    return;
  }
  // Counted before rearming: the third check still asks for a sync but arms no fourth.
  gapChecks_.insert(id, gapChecks_.value(id, 0) + 1);
  const qint64 cursor = state_.inbox.inboxSeqCursor;
  im_.schedulePullSync(cursor > 0 ? std::optional<qint64>(cursor) : std::nullopt);
  if (im_.hasLiveStreamState(id)) scheduleChunkGapCheck(id);
}

void ImStreamChunkTracker::clearStreamTracking(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  nextExpected_.remove(id);
  seen_.remove(id);
  gapChecks_.remove(id);
  if (const auto timer = gapTimers_.take(id)) timer->cancel();
}

void ImStreamChunkTracker::cancelStreamStallTimers() {
  for (const auto& timer : std::as_const(gapTimers_))
    timer->cancel();
  gapTimers_.clear();
  nextExpected_.clear();
  seen_.clear();
  gapChecks_.clear();
}

void ImStreamChunkTracker::cancelAgentDeliveryTimeouts(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  QList<DeferredDeliveryTimeout>& deferred = state_.messages.deferredDeliveryTimeouts;
  QList<DeferredDeliveryTimeout> cancelled;
  for (auto it = deferred.begin(); it != deferred.end();) {
    if (it->sessionId != id) {
      ++it;
      continue;
    }
    state_.scheduler->cancel(it->timer);
    cancelled << *it;
    it = deferred.erase(it);
  }
  for (const DeferredDeliveryTimeout& t : cancelled)
    core::writeLog(
        QStringLiteral("⏭️ agent_delivery_status timeout cancelled (agent active) msg_id=") +
        t.msgId + QStringLiteral(" session=") + t.sessionId);
}

void ImStreamChunkTracker::onRuntimeStateReset() {
  // Cancelled before the list is cleared, because the list holds the timer handles.
  for (const DeferredDeliveryTimeout& t : std::as_const(state_.messages.deferredDeliveryTimeouts))
    state_.scheduler->cancel(t.timer);
  state_.messages.deferredDeliveryTimeouts.clear();
}

} // namespace yorb::im
