#pragma once

namespace yorb::im {
class ImService;
class ImState;
} // namespace yorb::im

namespace yorb::agentrun {

// Builds the local inference relay into the chat service (ImService::addPart).
void addLocalInferenceParts(im::ImService& im, im::ImState& state);

} // namespace yorb::agentrun
