// The facade operations of the inbox cursor and pull-sync. Until that part exists they do
// nothing, so that auth_ack, the post-auth steps and the lifecycle can name them already.
#include "im/ImService.h"

namespace yorb::im {

core::Task<void> ImService::loadInboxSeqCursor() {
  co_return;
}
core::Task<void> ImService::applyLatestInboxSeq(json::Json) {
  co_return;
}
void ImService::schedulePullSync(std::optional<qint64>) {}
core::Task<void> ImService::runScheduledPullSync() {
  co_return;
}
void ImService::clearBootstrapInboxFloor() {}

} // namespace yorb::im
