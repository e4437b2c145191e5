#pragma once

#include "im/connection/ImScheduler.h"

#include <QtGlobal>

namespace yorb::im {

// At most one pull_sync per this many milliseconds, counted from the last one sent.
inline constexpr qint64 kPullSyncCoalesceMs = 2000;

// The inbox cursor and the pull-sync coalescing state of the signed-in user. All zero after a
// reset of the user's runtime state, so the next user's values are read from that user's keys.
struct ImInboxState {
  explicit ImInboxState(ImScheduler& scheduler) : pullSyncTimer(scheduler) {}

  qint64 inboxSeqCursor = 0; // the highest applied inbox sequence number; 0: none
  bool inboxCursorLoaded = false;
  qint64 bootstrapInboxSeqFloor = 0; // the lowest value the cursor may resolve to; 0: none
  bool bootstrapFloorLoaded = false;
  qint64 pendingPullSinceSeq = 0; // the smallest since value of coalesced requests; 0: none
  qint64 lastPullSyncAtMs = 0;    // on the monotonic clock; 0: none
  ImTimer pullSyncTimer;
};

} // namespace yorb::im
