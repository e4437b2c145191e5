#include "im/sessions/ImSessionParts.h"

#include "im/ImService.h"

namespace yorb::im {

void addSessionParts(ImService&, ImState&) {
  // The session list, unread and receipts, presence and session actions are added here.
}

} // namespace yorb::im
