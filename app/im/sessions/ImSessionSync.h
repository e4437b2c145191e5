#pragma once

// Loading, merging and syncing the session list: the list is always rebuilt from the store, and
// the service's sessions reach it only by being written to the store first. Full reads (paged,
// coalesced, skipped within 120 s of a complete one), change reads since a persisted cursor,
// further pages for the conversation list, pruning of sessions the service no longer lists, and
// the peer backfill of private sessions that arrived without one.

#include "core/async/Outcome.h"
#include "im/ImPart.h"
#include "im/ImState.h"
#include "im/sessions/SessionSnapshot.h"
#include "records/SessionModel.h"

#include <QList>
#include <QSet>

#include <optional>

namespace yorb::im {

class SessionService;

inline constexpr qint64 kSessionSyncFreshMs = 120000;
inline constexpr qint64 kSessionPageGapMs = 1200;
inline constexpr qint64 kSessionPageRetryMs = 12000;
inline constexpr qint64 kSessionPageRateLimitMs = 60000;
inline constexpr int kPeerBackfillBatch = 6;

class ImSessionSync : public ImPart {
public:
  ImSessionSync(ImService& im, ImState& state);

  core::Task<void> loadAndMergeSessions(bool syncWithServer);
  core::Task<core::Outcome<void>> requestSessionSync(bool force, bool prune);
  core::Task<core::Outcome<void>> syncSessionsFromServerImpl(bool prune);
  core::Task<void> syncSessionsPeriodically();
  core::Task<core::Outcome<void>> syncSessionsIncrementally();
  core::Task<bool> loadMoreSessions();
  core::Task<void> loadSessionSyncCursor();
  void advanceSessionSyncCursor(qint64 cursor);
  core::Task<core::Outcome<void>> applyServerSessions(QList<SessionSnapshot> snapshots);
  core::Task<core::Outcome<void>> pruneSessionsMissingOnServer(QList<SessionSnapshot> snapshots);
  void applySessionPageState(const SessionListPage& page);
  void publishSessionList(QList<SessionModel> records);
  core::Task<void> backfillSessionPeerIdentity(QSet<QString> attempted);
  bool sessionsSyncedRecently() const;

  void onRuntimeStateReset() override;

private:
  // The store's sessions as the list shows them; no records when the user changed meanwhile.
  struct StoredSessions {
    QString error;
    std::optional<QList<SessionModel>> records;
  };

  // Steps 1 to 8 of a rebuild; the error text of a failure, empty on success.
  core::Task<QString> rebuildFromStore(ImTicket ticket);
  core::Task<StoredSessions> readStoredSessions(ImTicket ticket);
  core::Task<core::Outcome<void>> runCoalesced(bool prune, quint64 serial);
  core::Task<core::Outcome<void>> pruneAfter(core::Task<core::Outcome<void>> running);
  core::Task<core::Outcome<void>> incrementalRead(SessionService* service, ImTicket ticket);
  core::Task<bool> readMorePage(SessionService* service, ImTicket ticket);
  core::Task<void> backfillBatch(QList<QString> ids, ImTicket ticket);
  QList<QString> backfillCandidates(const QSet<QString>& attempted) const;
  SessionService* sessionService() const;
  QString cursorKey() const;

  quint64 syncSerial_ = 0;
};

} // namespace yorb::im
