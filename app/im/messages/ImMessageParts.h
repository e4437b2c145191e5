#pragma once

namespace yorb::im {

class ImService;
class ImState;

// Builds the part objects of the open session's messages into the service (ImService::addPart).
void addMessageParts(ImService& im, ImState& state);

} // namespace yorb::im
