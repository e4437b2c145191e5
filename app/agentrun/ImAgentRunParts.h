#pragma once

namespace yorb::im {
class ImService;
class ImState;
} // namespace yorb::im

namespace yorb::agentrun {

// Builds the agent-run part objects into the chat service (ImService::addPart).
void addAgentRunParts(im::ImService& im, im::ImState& state);

} // namespace yorb::agentrun
