#pragma once

namespace yorb::agents {
class AgentService;
}

namespace yorb::im {

class ImService;
class ImState;

// Builds the part objects of the sessions area into the service (ImService::addPart).
void addSessionParts(ImService& im, ImState& state);

// Renamed agents reach the titles and nicknames of their private sessions through the chat
// service's session list.
void attachAgentSessionNames(ImService& im, agents::AgentService& agentService);

} // namespace yorb::im
