#pragma once

// SessionApi: a light object over a SessionService for one use; it performs the session reads
// (one page of the session list or all pages, the changes since a sync cursor, the detail of one
// session). No read raises: every failure is logged and folded into its result record.

#include "core/async/Task.h"
#include "im/sessions/SessionSnapshot.h"

#include <QString>

namespace yorb::im {

class SessionService;

inline constexpr qint64 kSessionPageLimit = 40;      // one more page of the conversation list
inline constexpr qint64 kSessionFullPageLimit = 200; // pages of the full read and the change read
inline constexpr int kSessionFullReadPages = 5;

class SessionApi {
public:
  explicit SessionApi(SessionService& service) : service_(&service) {}

  SessionService& service() const { return *service_; }

  // One page of "/sessions/list"; a negative offset becomes 0, a limit not above 0 becomes 40.
  core::Task<SessionListPage> listSessions(qint64 limit, qint64 offset) const;
  // Up to 5 pages of 200, one after another; ok only when the list was read to its end.
  core::Task<SessionListPage> fetchAllSessionPages() const;
  // Through the caches and the serial queue of the service.
  core::Task<SessionDetailResult> getSessionDetail(const QString& sessionId) const;
  // The network part of a detail read.
  core::Task<SessionDetailResult> requestSessionDetail(const QString& sessionId) const;

  // One page of 40 at the offset.
  static core::Task<SessionListPage> fetchSessionList(SessionService& service, qint64 offset);
  static core::Task<SessionSyncResult> fetchSessionSync(SessionService& service, qint64 since);

private:
  SessionService* service_;
};

// One read of "/sessions/sync" (200 changes at most) since the cursor.
core::Task<SessionSyncResult> fetchSessionSync(const SessionApi& api, qint64 since);
core::Task<SessionDetailResult> fetchSessionDetail(SessionService& service,
                                                   const QString& sessionId);

// The translated text of `common_unknown_error`.
QString unknownErrorMessage();

} // namespace yorb::im
