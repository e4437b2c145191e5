// The agent-run facade's reads of the shared state; its operations forward to the agent-run
// parts (agentrun/ImAgentRunHooks.cpp, agentrun/LocalInferenceHooks.cpp).
#include "im/ImAgentRunFacade.h"

#include "im/ImService.h"

namespace yorb::im {

ImService& ImAgentRunFacade::service() {
  return static_cast<ImService&>(*this);
}
const ImService& ImAgentRunFacade::service() const {
  return static_cast<const ImService&>(*this);
}

const agentrun::AgentOutputStates& ImAgentRunFacade::agentOutputStates() const {
  return service().state().agentRuns.agentOutputStates.value();
}
QBindable<agentrun::AgentOutputStates> ImAgentRunFacade::bindableAgentOutputStates() {
  return &service().state().agentRuns.agentOutputStates;
}
// The run record of the session in its wire form, for readers that take the frame's fields.
std::optional<json::Json> ImAgentRunFacade::agentOutputStateOf(const QString& sessionId) const {
  const std::optional<agentrun::AgentOutputRecord> record = agentOutputState(sessionId);
  if (!record) return std::nullopt;
  return record->toJson();
}

const QHash<QString, agentrun::AgentToolbarSnapshot>& ImAgentRunFacade::toolbarSnapshots() const {
  return service().state().agentRuns.toolbarSnapshots.value();
}
QBindable<QHash<QString, agentrun::AgentToolbarSnapshot>>
ImAgentRunFacade::bindableToolbarSnapshots() {
  return &service().state().agentRuns.toolbarSnapshots;
}
QBindable<QHash<QString, QString>> ImAgentRunFacade::bindablePendingToolbarItems() {
  return &service().state().agentRuns.pendingToolbarItems;
}

const agentrun::AgentQueues& ImAgentRunFacade::agentQueues() const {
  return service().state().agentRuns.agentQueues.value();
}
QBindable<agentrun::AgentQueues> ImAgentRunFacade::bindableAgentQueues() {
  return &service().state().agentRuns.agentQueues;
}

} // namespace yorb::im
