// The facade operations of the messages area. Until the area's parts exist they do nothing, so
// that the post-auth steps, the resets, the socket close and the command table can name them
// already.
#include "im/ImService.h"

namespace yorb::im {

core::Task<void> ImService::requestDelegateList() {
  co_return;
}
core::Task<void> ImService::resendSendingMessagesInMemory() {
  co_return;
}
core::Task<void> ImService::resendPendingFromDb() {
  co_return;
}
core::Task<void> ImService::refreshActiveSessionHistoryOnReconnect() {
  co_return;
}
void ImService::clearCurrentMessageIdIndex() {}
void ImService::resetMessageWindow() {}
void ImService::cancelMessageChangeSubscription() {}
void ImService::cancelStreamStateTimers() {}
void ImService::cancelStreamStallTimers() {}
void ImService::cancelAllSendAckTimers() {}

// Received message commands.
core::Task<void> ImService::handlePushMsg(json::Json) {
  co_return;
}
core::Task<void> ImService::handlePushEdit(json::Json) {
  co_return;
}
core::Task<void> ImService::handlePushRevoke(json::Json) {
  co_return;
}
core::Task<void> ImService::handleSendAck(json::Json) {
  co_return;
}
core::Task<void> ImService::handleSendNack(json::Json) {
  co_return;
}
core::Task<void> ImService::handleRetryMsgAck(json::Json) {
  co_return;
}
void ImService::handleStreamChunk(const json::Json&) {}
core::Task<void> ImService::handleStreamFinish(json::Json) {
  co_return;
}
core::Task<void> ImService::handleStreamError(json::Json) {
  co_return;
}

} // namespace yorb::im
