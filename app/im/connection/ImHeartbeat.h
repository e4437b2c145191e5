#pragma once

// The heartbeat: a `ping` every 30 s on an open socket; a tick that finds more than 90000 ms since
// the last pong (or since the socket opened) closes the socket, which reconnects.

#include "im/ImPart.h"

namespace yorb::im {

class ImHeartbeat : public ImPart {
public:
  using ImPart::ImPart;

  void startHeartbeat();
  void recordPongTime();

private:
  void tick();
};

} // namespace yorb::im
