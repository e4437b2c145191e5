#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "im/sessions/SessionListModel.h"
#include "records/SessionActivity.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::im {

// The count a user's own action decided for a session; it wins over pushed counts.
struct SessionUnreadOverride {
  qint64 count = 0;
};

// A read receipt the service has not acknowledged yet. Values are replaced, never changed in place.
struct PendingReadState {
  QString lastReadMsgId;    // always a server id
  qint64 attempts = 0;      // sends since this id was set
  qint64 nextAttemptAt = 0; // ms on the monotonic clock; 0: due now
  QString inFlightMsgId;    // the id of the last send; empty when none waits for its answer
  bool operator==(const PendingReadState&) const = default;
};

// Each session's presence entries, ordered by `updated_at`; a session without any has no key.
using SessionActivities = QHash<QString, QList<SessionActivity>>;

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
  // Read receipts by session id; the map's order is the order they are sent in.
  QMap<QString, PendingReadState> pendingReadStates;
  bool pendingReadStatesLoaded = false;
  // Session id -> reader id -> the last message id the reader has read, as the service reported.
  QHash<QString, QHash<QString, QString>> readerPositions;
  // Raised by one whenever a reader position of the session moves.
  core::Observable<QHash<QString, qint64>> readRevisions;
  // A forced badge refresh is pending; plain refreshes wait for it.
  bool badgeDirty = false;
  // The message ids of the open message list, given by the part that holds that list; unset
  // while there is none, and then the store answers alone.
  std::function<QStringList()> openListMessageIds;

  // Presence: what everybody in a session is doing, and the user's own announcements.
  core::Observable<SessionActivities> sessionActivities;
  // activityKey -> the latest time the actor sent a message or stopped composing there.
  QHash<QString, qint64> actorMessageTimes;
  QString viewingSessionId;
  bool viewingActive = false;
  QString composingSessionId;
  bool composingActive = false;

  // Session id -> time of its deletion or revocation on this device (ms); both are read once per
  // signed-in user from the preferences.
  QHash<QString, qint64> deletedSessions;
  bool deletedSessionsLoaded = false;
  QHash<QString, qint64> revokedSessions;
  bool revokedSessionsLoaded = false;
  // The last reason a session was removed for ("dissolve", "removed", "revoked", or the
  // service's own); its counter rises by one each time one is recorded.
  QHash<QString, QString> sessionRemovalReasons;
  core::Observable<QHash<QString, qint64>> sessionRemovalRevisions;
  // Sessions whose access is being asked of the service.
  QSet<QString> accessProbesInFlight;
  QHash<QString, PendingPin> pendingPins;

  // Sync with the service.
  qint64 sessionSyncCursor = 0; // only grows
  bool sessionSyncCursorLoaded = false;
  qint64 lastCompleteSessionSyncAt = 0; // on the monotonic clock; 0: none
  core::Task<core::Outcome<void>> sessionSyncInFlight;
  bool sessionSyncInFlightPrunes = false;
  quint64 sessionSyncInFlightEpoch = 0; // the user the running sync works for
  bool incrementalSyncRunning = false;
  bool sessionPagesHaveMore = false;
  qint64 nextSessionPageOffset = 0;
  bool sessionPageLoading = false;
  qint64 nextSessionPageAllowedAt = 0; // on the monotonic clock
  bool peerBackfillRunning = false;
  QSet<QString> peerBackfillDone;
  qint64 lastSessionResyncAtMs = 0; // on the monotonic clock; 0: none
  // Until then (ms) the conversation list holds its session refresh back: a tapped notification
  // is reloading the session's messages.
  qint64 sessionSyncCooldownUntilMs = 0; // on the monotonic clock
};

} // namespace yorb::im
