#pragma once

// How a session leaves the user's list. Deleting it marks it deleted (the time, kept per user in
// "deleted_sessions_<user id>"), removes its row and messages here and tells the service with
// `session_history_reset`, so the user's other devices clear it too; the marks are announced again
// after every authentication, which is how deletions made offline reach the service. Losing access
// (`session_access_revoked`) marks it revoked ("revoked_sessions_<user id>") and removes its row
// and list entry but keeps its messages. The access probe asks the service for the session's
// detail and deletes the session when the answer says the user lost access.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QHash>
#include <QString>

namespace yorb::im {

class ImSessionLifecycle : public ImPart {
public:
  ImSessionLifecycle(ImService& im, ImState& state) : ImPart(im, state) {}

  core::Task<void> loadDeletedSessions();
  core::Task<void> loadRevokedSessions();
  void persistDeletedSessions();
  void persistRevokedSessions();

  core::Task<void> applySessionDeletion(QString sessionId);
  void sendSessionHistoryReset(const QString& sessionId, qint64 deletedAt);
  void querySessionHistoryResets();
  core::Task<void> syncDeletedSessionHistoryResets();
  core::Task<void> queueDeletedSessionReadClears();
  void applySessionHistoryResets(const json::Json& payload);
  void applySessionHistoryResetSync(const json::Json& payload);
  void onSessionHistoryResetAck(const json::Json& payload);
  bool isLocallyDeletedSession(const QString& sessionId, qint64 time) const;

  void recordSessionRevocation(const QString& sessionId, const QString& reason);
  core::Task<void> markSessionRevoked(QString sessionId);
  core::Task<void> probeSessionAccess(QString sessionId);
  core::Task<void> removeSessionLocally(QString sessionId, bool keepMessages);

  void onRuntimeStateReset() override;

private:
  bool canSendResets() const;
  // Reads one map of marks for the signed-in user; `what` names it in the failure log.
  void loadMarks(QHash<QString, qint64>& marks, const QString& keyPrefix, const QString& what);
  void persistMarks(const QHash<QString, qint64>& marks, bool loaded, const QString& keyPrefix);
  QString signedInUserId() const;
};

} // namespace yorb::im
