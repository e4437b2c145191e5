// The frames that start and stop a session's AI delegate. They go out only on an open,
// authenticated socket; nothing is queued, so a caller learns from the result whether the
// service was asked.
#include "im/ImService.h"
#include "im/connection/ImDelegateStates.h"

#include <QDateTime>

namespace yorb::im {

namespace {

// The delegate frames carry the wall clock in milliseconds as their sequence.
qint64 delegateSeq() {
  return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

bool ImService::startDelegate(const QString& sessionId, const QString& agentId,
                              qint64 maxConsecutiveReplies) {
  if (!isConnected() || !isAuthenticated() || !state_->connection.socket) return false;
  const qint64 replies =
      maxConsecutiveReplies > 0 ? maxConsecutiveReplies : kDefaultDelegateMaxConsecutiveReplies;
  const json::Json frame{{"cmd", "delegate_start"},
                         {"seq", delegateSeq()},
                         {"payload",
                          {{"session_id", sessionId.toStdString()},
                           {"agent_id", agentId.toStdString()},
                           {"max_consecutive_replies", replies}}}};
  return send(frame, true);
}

bool ImService::stopDelegate(const QString& sessionId) {
  if (!isConnected() || !isAuthenticated() || !state_->connection.socket) return false;
  const json::Json frame{{"cmd", "delegate_stop"},
                         {"seq", delegateSeq()},
                         {"payload", {{"session_id", sessionId.toStdString()}}}};
  return send(frame, true);
}

} // namespace yorb::im
