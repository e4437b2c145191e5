#include "im/messages/ImMessageParts.h"

#include "im/ImService.h"

namespace yorb::im {

void addMessageParts(ImService&, ImState&) {
  // The open list and its window, paging, pushed messages, streams and the outbox are added here.
}

} // namespace yorb::im
