#pragma once

// The chat service's agent presence: every "agent_state_sync" event goes into one
// AgentPresenceStore, whose lease timer runs on the service's scheduler. The runtime reset
// forgets every agent.

#include "im/ImPart.h"
#include "im/sessions/AgentPresenceStore.h"

namespace yorb::im {

class ImAgentPresence : public ImPart {
public:
  ImAgentPresence(ImService& im, ImState& state);

  AgentPresenceStore& store() { return store_; }
  const AgentPresenceStore& store() const { return store_; }

  void onRuntimeStateReset() override;

private:
  AgentPresenceStore store_;
};

} // namespace yorb::im
