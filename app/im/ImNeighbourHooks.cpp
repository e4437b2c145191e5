// The facade operations that belong to neighbouring areas (agent runs, the MCP server, voice
// calls). Until those are built they do nothing, so that the post-auth steps, the
// reply matcher and the command table can name them already. Friends and groups are in
// ImFriendSync.cpp and ImGroupMembers.cpp.
#include "im/ImService.h"

#include "core/text/TextTrim.h"

#include "calls/CallControllerRegistration.h"

namespace yorb::im {

// ---- Agent runs, queue, toolbar and delivery (the rest is in agentrun/ImAgentRunHooks.cpp)
void ImService::completeAuditRequest(const json::Json&, const json::Json&) {}
// The run record of the session in its wire form, for readers that take the frame's fields.
std::optional<json::Json> ImService::agentOutputStateOf(const QString& sessionId) const {
  const std::optional<agentrun::AgentOutputRecord> record = agentOutputState(sessionId);
  if (!record) return std::nullopt;
  return record->toJson();
}
bool ImService::isStreamingMessage(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  return !id.isEmpty() && state_->messages.streamingMessageIds.contains(id);
}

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
void ImService::notifyActiveVoiceCalls(const QList<json::Json>& calls) {
  calls::forwardActiveVoiceCalls(registry(), calls);
}
bool ImService::isInActiveCall() {
  return calls::hasActiveCall(registry());
}

} // namespace yorb::im
