#pragma once

// The members of a session as the session detail lists them, and the caches the conversation list
// keeps of them: a group's first members for its avatar grid, a private session's peer.

#include "core/views/SessionMember.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace yorb::conversations {

// One entry of a detail's `members`.
struct ConversationMember {
  QString memberId;
  int memberType = 0; // 1 a person, 2 an agent
  QString nickname;
  bool operator==(const ConversationMember&) const = default;
};

// The detail's `members` (a list of objects); entries with an empty id are left out.
QList<ConversationMember> parseConversationMembers(const nlohmann::json& members);

// What the list caches of sessions' members.
struct ConversationMemberCaches {
  QHash<QString, QList<core::SessionMember>> membersBySession; // the first 9
  QHash<QString, qint64> memberRevisionBySession; // the chat service's revision when stored
  QSet<QString> agentMemberSessions;
  QHash<QString, QString> privatePeerBySession;
  QHash<QString, QString> avatarUrlByUser; // "" when none is known
  QSet<QString> groupDetailLoadsInFlight;
  QStringList memberLoadQueue;
  QSet<QString> memberLoadQueued;
  QSet<QString> profileFetchesInFlight;
  // Per session, created on first use.
  QHash<QString, qint64> membersVersion;
  QHash<QString, qint64> memberRevision;
};

inline constexpr int kCachedMembersPerSession = 9;

} // namespace yorb::conversations
