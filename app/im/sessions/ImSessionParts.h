#pragma once

namespace yorb::im {

class ImService;
class ImState;

// Builds the part objects of the sessions area into the service (ImService::addPart).
void addSessionParts(ImService& im, ImState& state);

} // namespace yorb::im
