// The facade operations of the sessions area. Until the area's parts exist they do nothing, so
// that init, the post-auth steps, re_auth and the command table can name them already.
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

// Received session commands.
void ImService::applySessionReadSync(const json::Json&) {}
void ImService::applyUnreadSync(const json::Json&) {}
void ImService::onSessionReadAck(const QString&, qint64, const QString&) {}
void ImService::applySessionActivity(const SessionActivity&) {}
void ImService::applySessionActivityList(const QString&, const std::vector<SessionActivity>&) {}
void ImService::recordSessionRevocation(const QString&, const QString&) {}
core::Task<void> ImService::handleSessionAccessRevoked(QString) {
  co_return;
}
core::Task<void> ImService::applySessionSystemEvent(QString, json::Json) {
  co_return;
}
void ImService::onSessionHistoryResetAck(const json::Json&) {}
void ImService::applySessionHistoryResetSync(const json::Json&) {}
void ImService::applySessionHistoryResets(const json::Json&) {}

} // namespace yorb::im
