#pragma once

#include "core/state/Observable.h"

#include <QString>

namespace yorb::im {

// The fields of the open session's messages that other parts read: the current session id, the
// open message list and its window, the outbox and stream tracking.
struct ImMessageState {
  // The open session; empty when none is open. Observed: the open session counts no unread.
  core::Observable<QString> currentSessionId;
  // Raised whenever the preview text of a streamed reply changes, so lists re-read previews.
  core::Observable<qint64> streamPreviewRevision{0};
};

} // namespace yorb::im
