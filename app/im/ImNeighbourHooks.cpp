// The facade operations that belong to neighbouring areas (agent runs, voice calls). Until those
// are built they do nothing, so that the post-auth steps, the reply matcher and the command table
// can name them already. Friends and groups are in ImFriendSync.cpp and ImGroupMembers.cpp; the
// MCP server's frames in connector/mcp/AppMcpFrames.cpp.
#include "im/ImService.h"

#include "core/text/TextTrim.h"

namespace yorb::im {

// ---- Agent runs (the rest is ImAgentRunFacade's, in ImAgentRunFacade.cpp and agentrun/)
bool ImService::isStreamingMessage(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  return !id.isEmpty() && state_->messages.streamingMessageIds.contains(id);
}

// ---- Voice calls: the call controller is reached through the call link
void ImService::notifyCallEvent(const QString& command, const json::Json& payload) {
  if (callLink_.forwardEvent) callLink_.forwardEvent(command, payload);
}
void ImService::applyVoiceDelegateAck(const json::Json& payload) {
  state_->voiceDelegates = calls::voiceDelegatesAfterAck(state_->voiceDelegates.value(), payload);
}
void ImService::notifyActiveVoiceCalls(const QList<json::Json>& calls) {
  if (callLink_.forwardActiveVoiceCalls) callLink_.forwardActiveVoiceCalls(calls);
}
bool ImService::isInActiveCall() {
  return callLink_.hasActiveCall && callLink_.hasActiveCall();
}

} // namespace yorb::im
