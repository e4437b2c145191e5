#pragma once

// Read receipts: which message the user has read in a session is told to the service with
// `session_read` and repeated, with a growing pause, until the service acknowledges it. Pending
// receipts survive restarts in the preference "pending_read_states_<user id>" (their ids only:
// after a restart every receipt is new and due). Opening, leaving and reading the open session
// clear its unread count and queue the receipt.

#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"

#include <QString>

namespace yorb::im {

inline constexpr qint64 kReadResendFirstMs = 1000;
inline constexpr qint64 kReadResendMaxMs = 30000;
inline constexpr qint64 kReadResendJitterModuloMs = 300;
// While the socket cannot send, the flush timer waits at least this long: a due receipt would
// otherwise re-arm it at no delay, again and again, until the next authentication.
inline constexpr qint64 kReadFlushOfflineMinMs = 1000;

class ImSessionReads : public ImPart {
public:
  ImSessionReads(ImService& im, ImState& state);

  void clearSessionUnread(const QString& sessionId);
  void markSessionRead(const QString& sessionId);
  // With `askService`, a session without a readable id in the open list or the store asks the
  // service for its newest message: one never opened here has nothing stored.
  core::Task<void> reportSessionRead(QString sessionId, bool askService = false);
  core::Task<QString> latestReadableMessageId(QString sessionId);
  void autoMarkReadIfOpen(const QString& sessionId, const QString& senderId, const QString& msgId);
  core::Task<void> queueSessionRead(QString sessionId, QString msgId);
  core::Task<void> flushPendingSessionReads();
  void scheduleReadFlush();
  void onSessionReadAck(const QString& sessionId, qint64 code, const QString& ackedId);
  core::Task<void> loadPendingReadStates();
  void persistPendingReadStates();

  bool isReadFlushArmed() const { return readFlushTimer_.isPending(); }

  void onRuntimeStateReset() override;

private:
  bool canSendReceipts() const;
  // Count 0 in the store, the override and the list entry; false for a blank id.
  bool clearUnreadLocally(const QString& id);
  // The greatest server id of the newest history page at the service; empty when none.
  core::Task<QString> newestMessageIdAtService(QString sessionId);
  void armReadFlush(qint64 minDelayMs);
  // Drops the session's receipt and override, stores what is left and re-arms the timer.
  void dropPendingRead(const QString& sessionId);
  QString signedInUserId() const;

  ImTimer readFlushTimer_;
};

// 1 s, 2 s, 4 s, 8 s, 16 s, then 30 s for every later attempt (attempts counted from 1).
qint64 readResendBackoffMs(qint64 attempts);

} // namespace yorb::im
