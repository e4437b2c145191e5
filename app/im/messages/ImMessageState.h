#pragma once

#include <QString>

namespace yorb::im {

// The fields of the open session's messages that other parts read: the current session id, the
// open message list and its window, the outbox and stream tracking.
struct ImMessageState {
  // The open session; empty when none is open.
  QString currentSessionId;
};

} // namespace yorb::im
