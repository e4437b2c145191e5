#pragma once

#include "core/async/Task.h"

#include <QObject>

namespace yorb::im {

class ImService;
class ImState;

// A part object of the chat service: one concern of one area (the socket, the heartbeat, the
// session list, the outbox, …). It works on the shared ImState and reaches other parts only
// through the facade. Its coroutines are bound to it. The facade runs the hooks below over every
// part, in the order the parts were added, at the moments their names give.
class ImPart : public QObject {
public:
  ImPart(ImService& im, ImState& state) : im_(im), state_(state) {}

  // The socket was closed, whether a reconnect follows or not: drop what lives per socket
  // (timers of the socket's work, lanes, in-flight flags).
  virtual void onChannelClosed() {}
  // The connection was closed for good (sign-out, kick, close of the service).
  virtual void onDisconnected() {}
  // The signed-in user's runtime state was cleared (sign-out, another account, no user at start).
  virtual void onRuntimeStateReset() {}
  // The service is being closed.
  virtual void onServiceClosing() {}

protected:
  ImService& im_;
  ImState& state_;
};

} // namespace yorb::im
