#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "im/sessions/SessionListModel.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace yorb::im {

// The count a user's own action decided for a session; it wins over pushed counts.
struct SessionUnreadOverride {
  qint64 count = 0;
};

// A pin state the user set that wins over the service until the service reports the same.
struct PendingPin {
  bool pinned = false;
  qint64 pinnedAt = 0;
};

// The session fields of the chat service that other parts read: the session list and its
// indexes, unread overrides, deleted and revoked sessions, pending pins, the sync cursor and the
// paging state.
struct ImSessionState {
  SessionListModel sessionList;
  // Raised after every reload of the list from the store, so that observers rebuild even when the
  // entries compare equal.
  core::Observable<qint64> sessionListVersion{0};
  // The latest type learned per session: "group" or "private".
  QHash<QString, QString> knownSessionTypes;
  // The sessions the service marks `is_visitor`; the store has no such column.
  QSet<QString> visitorSessionIds;

  QHash<QString, SessionUnreadOverride> unreadOverrides;
  // Session id -> time of its deletion or revocation on this device.
  QHash<QString, qint64> deletedSessions;
  QHash<QString, qint64> revokedSessions;
  QHash<QString, QString> sessionRemovalReasons;
  QHash<QString, PendingPin> pendingPins;

  // Sync with the service.
  qint64 sessionSyncCursor = 0; // only grows
  bool sessionSyncCursorLoaded = false;
  qint64 lastCompleteSessionSyncAt = 0;
  core::Task<core::Outcome<void>> sessionSyncInFlight;
  bool sessionSyncInFlightPrunes = false;
  quint64 sessionSyncInFlightEpoch = 0; // the user the running sync works for
  bool incrementalSyncRunning = false;
  bool sessionPagesHaveMore = false;
  qint64 nextSessionPageOffset = 0;
  bool sessionPageLoading = false;
  qint64 nextSessionPageAllowedAt = 0;
  bool peerBackfillRunning = false;
  QSet<QString> peerBackfillDone;
  qint64 lastSessionResyncAtMs = 0;
  // Until then (ms) the conversation list holds its session refresh back: a tapped notification
  // is reloading the session's messages.
  qint64 sessionSyncCooldownUntilMs = 0;
};

} // namespace yorb::im
