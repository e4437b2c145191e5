// The facade operations of the inbox cursor and pull-sync.
#include "im/ImService.h"

#include "im/connection/ImInboxCursor.h"
#include "im/connection/ImPullSyncPages.h"

namespace yorb::im {

// The operations here only forward. A returned task is the one the part created, so awaiting it
// waits for the part's work to finish.
core::Task<void> ImService::loadInboxSeqCursor() {
  return inbox_->loadInboxSeqCursor();
}
void ImService::advanceInboxSeq(const json::Json& value) {
  inbox_->advanceInboxSeq(value);
}
qint64 ImService::advanceInboxSeqAtLeast(qint64 value) {
  return inbox_->advanceInboxSeqAtLeast(value);
}
// The payload is taken by value and moved on, so the coroutine owns it across its waits.
core::Task<void> ImService::applyLatestInboxSeq(json::Json authAckPayload) {
  return inbox_->applyLatestInboxSeq(std::move(authAckPayload));
}
core::Task<void> ImService::pullSync(std::optional<qint64> sinceSeq) {
  return inbox_->pullSync(sinceSeq);
}
void ImService::schedulePullSync(std::optional<qint64> sinceSeq) {
  inbox_->schedulePullSync(sinceSeq);
}
core::Task<void> ImService::runScheduledPullSync() {
  return inbox_->runScheduledPullSync();
}
void ImService::clearBootstrapInboxFloor() {
  inbox_->clearBootstrapInboxFloor();
}
// Not tied to the cursor: it writes whichever preference key the caller names.
core::Task<void> ImService::savePreferenceMap(QString key, json::Json map) {
  return inbox_->savePreferenceMap(std::move(key), std::move(map));
}

// Goes to the page handler rather than to inbox_, which sends the request this answers.
core::Task<void> ImService::handlePullSyncResp(json::Json payload) {
  return pullPages_->handlePullSyncResp(std::move(payload));
}

} // namespace yorb::im
