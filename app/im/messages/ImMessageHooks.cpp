// The facade operations of the messages area. Until the area's parts exist they do nothing, so
// that the post-auth steps, the resets and the socket close can name them already.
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

} // namespace yorb::im
