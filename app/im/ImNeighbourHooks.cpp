// The facade operations that belong to neighbouring areas (agent runs, agent presence, the MCP
// server, voice calls). Until those are built they do nothing, so that the post-auth steps, the
// reply matcher and the command table can name them already. Friends and groups are in
// ImFriendSync.cpp and ImGroupMembers.cpp.
#include "im/ImService.h"

#include "calls/CallControllerRegistration.h"
#include "core/text/TextTrim.h"

namespace yorb::im {

// ---- Agent runs, queue, toolbar and delivery
void ImService::completeAuditRequest(const json::Json&, const json::Json&) {}
void ImService::applyAgentToolbarSnapshot(const json::Json&) {}
bool ImService::hasAgentOutputState(const QString&) {
  return false;
}
void ImService::clearAgentOutputForStream(const QString&, const QString&) {}
bool ImService::hasLiveStreamState(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return false;
  const ImMessageState& m = state_->messages;
  if (m.streamingMessageIds.contains(id) || m.placeholderIndex.contains(id)) return true;
  const qsizetype row = m.messageIdIndex.contains(id) ? m.openList.indexOfMsgId(id) : -1;
  return row >= 0 && m.openList.at(row).msgType == 4;
}
void ImService::forgetStreamingMessage(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  state_->messages.streamingMessageIds.remove(id);
  dropStreamState(id);
  clearStreamTracking(id);
}
void ImService::handleAgentDeliveryError(const json::Json&) {}
core::Task<void> ImService::handleAgentDeliveryStatus(json::Json) {
  co_return;
}
core::Task<void> ImService::handleAgentDeliveryStatusBatch(json::Json) {
  co_return;
}
void ImService::handleAgentOutputGetResp(const json::Json&) {}
void ImService::handleAgentToolbarActionAck(const json::Json&) {}
void ImService::handleEventState(const json::Json&) {}
void ImService::handleEventCancelResult(const json::Json&) {}
void ImService::handleQueueClearResult(const json::Json&) {}
void ImService::handleQueueReorderResult(const json::Json&) {}
void ImService::handleEventHoldResult(const json::Json&) {}
void ImService::handleQueueEditResult(const json::Json&) {}
void ImService::handleQueueSnapshot(const json::Json&) {}
void ImService::handleAgentOutputStopAck(const json::Json&) {}
void ImService::applyAgentOutputStatus(const json::Json&) {}
void ImService::requestAgentOutput(const QString&) {}
void ImService::requestAgentToolbar(const QString&) {}
void ImService::requestQueueSnapshot(const QString&) {}

// ---- Agent presence
void ImService::applyAgentStateSync(const json::Json&) {}

// ---- The in-app MCP server
core::Task<void> ImService::handleMcpFrame(json::Json) {
  co_return;
}

// ---- Voice calls
void ImService::notifyCallEvent(const QString& command, const json::Json& payload) {
  calls::forwardCallEvent(registry(), command, payload);
}
void ImService::applyVoiceDelegateAck(const json::Json& payload) {
  state_->voiceDelegates = calls::voiceDelegatesAfterAck(state_->voiceDelegates.value(), payload);
}
bool ImService::isInActiveCall() {
  return calls::hasActiveCall(registry());
}

} // namespace yorb::im
