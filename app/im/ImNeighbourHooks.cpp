// The facade operations that belong to neighbouring areas (friends, agent runs). Until those are
// built they do nothing, so that the post-auth steps and the reply matcher can name them already.
#include "im/ImService.h"

namespace yorb::im {

core::Task<void> ImService::requestFriendSync() {
  co_return;
}
void ImService::completeAuditRequest(const json::Json&, const json::Json&) {}
void ImService::applyAgentToolbarSnapshot(const json::Json&) {}
bool ImService::hasAgentOutputState(const QString&) {
  return false;
}

} // namespace yorb::im
