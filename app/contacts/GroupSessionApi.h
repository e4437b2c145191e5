#pragma once

// GroupSessionApi: the REST requests that manage a group session (dissolve, convert a private
// chat, invite and speaking settings, the user's own group nickname, a member's speaking rights,
// role and agent delivery, owner transfer, leaving, adding and removing members). It holds only
// the HTTP client of the session service; callers make one per request.
//
// Two reply families. The code family answers a result code: 0 success, 10003 for a missing id
// (nothing sent), the service's own non-zero code, 4003 / 4004 for a 403 / 404 without one and
// 50001 for every other failure. The data family answers a copy of the reply's `data` object, or
// nothing. Failures are logged here; the callers choose what the user reads.

#include "core/async/Task.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::contacts {

inline constexpr qint64 kGroupIdRequiredCode = 10003;
inline constexpr qint64 kGroupForbiddenReplyCode = 4003;
inline constexpr qint64 kGroupNotFoundReplyCode = 4004;
inline constexpr qint64 kGroupFailureCode = 50001;

struct GroupAddMembersResult {
  std::optional<nlohmann::json> data; // a copy of the reply's `data` on success
  qint64 code = 0;
  QString message; // empty on success, else the reason
  bool ok() const { return code == 0; }
};

class GroupSessionApi {
public:
  explicit GroupSessionApi(http::HttpClient* client);

  // Data family.
  core::Task<std::optional<nlohmann::json>> dissolveGroup(QString sessionId) const;
  core::Task<std::optional<nlohmann::json>> convertToGroup(QString name, QString sessionId) const;
  core::Task<std::optional<nlohmann::json>> transferOwner(QString memberId,
                                                          QString sessionId) const;
  core::Task<std::optional<nlohmann::json>>
  removeMembers(QStringList memberIds, QList<qint64> memberTypes, QString sessionId) const;
  // The role change always names a person (`member_type` 1).
  core::Task<std::optional<nlohmann::json>> setMemberRole(QString memberId, qint64 role,
                                                          QString sessionId) const;

  // Code family.
  core::Task<qint64> setMemberInvite(bool allow, QString sessionId) const;
  core::Task<qint64> setAllMembersMuted(bool muted, QString sessionId) const;
  // The nickname goes as given, untrimmed; an empty one clears it.
  core::Task<qint64> setMyGroupNickname(QString sessionId, QString nickname) const;
  // Each flag is sent only when given.
  core::Task<qint64> setMemberSpeaking(std::optional<bool> canSpeakWhenAllMuted,
                                       std::optional<bool> speakMuted, QString memberId,
                                       qint64 memberType, QString sessionId) const;
  core::Task<qint64> leaveGroup(QString sessionId) const;
  core::Task<qint64> setMemberAgentReceive(qint64 mode, QString memberId, qint64 memberType,
                                           QString sessionId) const;
  core::Task<GroupAddMembersResult> addMembers(QStringList memberIds, QList<qint64> memberTypes,
                                               QString sessionId) const;

private:
  QPointer<http::HttpClient> client_;
};

} // namespace yorb::contacts
