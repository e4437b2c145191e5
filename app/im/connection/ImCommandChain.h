#pragma once

namespace yorb::im {

class ImService;

// Fills the command table with every command the service sends, each calling the facade operation
// of the area that owns it (a named no-op until that area is built) or one of the dispatcher's own
// small handlers. A command without an entry is ignored.
void addCommandChain(ImService& im);

} // namespace yorb::im
