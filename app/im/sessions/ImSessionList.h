#pragma once

// The ordered session list of the chat service and the small operations that read and patch it:
// lookup, order, the entry of a new message, types and display titles, effective unread counts,
// activity bumps and the agent names of private agent sessions.

#include "im/ImPart.h"
#include "im/sessions/AgentSessionNames.h"
#include "records/SessionModel.h"

#include <QString>

#include <optional>

namespace yorb::im {

class ImSessionList : public ImPart {
public:
  ImSessionList(ImService& im, ImState& state);

  std::optional<SessionModel> findSession(const QString& sessionId) const;
  void sortSessionList();
  void applySessionListUpdate(const QString& sessionId, const QString& preview, qint64 timeMs,
                              bool incrementUnread, const QString& peerId, qint64 peerType);
  QString sessionTypeOf(const QString& sessionId, const QString& fallback) const;
  QString sessionDisplayTitle(const QString& sessionId, const QString& fallbackTitle) const;
  bool hasSessionTitle(const QString& sessionId) const;

  bool isOpenSession(const QString& sessionId) const;
  qint64 effectiveUnreadCount(const QString& sessionId, qint64 count) const;
  bool isOwnUser(const QString& senderId) const;
  void forgetDeletedSession(const QString& sessionId);
  void bumpSessionActivityTime(const QString& sessionId, qint64 timeMs);

  // The titles and nicknames the user never changed follow the agents' names; completes with the
  // error text of a failed row write, empty when all were written.
  core::Task<QString> applyAgentProfilesToSessions(AgentNameMap names, AgentNameMap previousNames);

  void onRuntimeStateReset() override;
};

} // namespace yorb::im
