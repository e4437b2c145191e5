// The facade operations of the sessions area. Until the area's parts exist they do nothing, so
// that init, the post-auth steps and re_auth can name them already.
#include "im/ImService.h"

namespace yorb::im {

core::Task<void> ImService::loadDeletedSessions() {
  co_return;
}
core::Task<void> ImService::loadRevokedSessions() {
  co_return;
}
core::Task<void> ImService::syncDeletedSessionHistoryResets() {
  co_return;
}
core::Task<void> ImService::queueDeletedSessionReadClears() {
  co_return;
}
core::Task<void> ImService::loadPendingReadStates() {
  co_return;
}
core::Task<void> ImService::flushPendingSessionReads() {
  co_return;
}
core::Task<void> ImService::syncSessionsFromServer() {
  return syncSessionsFromServerImpl(true);
}
core::Task<void> ImService::syncSessionsFromServerImpl(bool) {
  co_return;
}
core::Task<void> ImService::restoreCurrentSessionRealtimeState() {
  co_return;
}
bool ImService::hasOthersComposing(const QString&) {
  return false;
}
void ImService::markBadgeDirty() {}
void ImService::refreshBadge() {}

} // namespace yorb::im
