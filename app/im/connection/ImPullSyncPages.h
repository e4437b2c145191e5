#pragma once

// The pages of `pull_sync_resp`, the service's answer to pull_sync: the missed messages of a page
// are stored in one batch, its edits and revokes applied, the session summaries updated with one
// batched delta write, the unread snapshot of the last page applied, the AI voice calls handed to
// the call controller, the inbox cursor advanced past what was stored and the next page asked for.
// A page whose batch write failed leaves the cursor and asks again after the pull coalescing.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

namespace yorb::im {

// The session list is rebuilt from the store at most this often while pages keep coming, and
// always after the last one.
inline constexpr qint64 kPullSyncResyncIntervalMs = 1500;

class ImPullSyncPages : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<void> handlePullSyncResp(json::Json payload);
};

} // namespace yorb::im
