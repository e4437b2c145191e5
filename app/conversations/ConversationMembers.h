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
  int memberType = 0; // 2 an agent, anything else a person
  QString nickname;
  bool isAgent() const { return memberType == 2; }
  bool operator==(const ConversationMember&) const = default;

  // The detail's `members` (a list of objects; anything else gives none): ids and nicknames
  // trimmed, entries with an empty id left out.
  static QList<ConversationMember> listFromJson(const nlohmann::json& members);
};

// A load that gave nothing is asked again this often at most: tiles repaint without end.
inline constexpr int kFruitlessLoadLimit = 3;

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
  bool memberQueueRunning = false;
  QSet<QString> profileFetchesInFlight;
  QSet<QString> detailLoadsInFlight; // private sessions' details
  QSet<QString> peerProfileFetchesInFlight;
  QSet<QString> prefetchedAvatarUrls; // fetched or being fetched
  QHash<QString, QString> userNames;  // display names fetched through ensureUserProfile
  // Per session (members, private peer) or per user (avatar), created on first use.
  QHash<QString, qint64> membersVersion;
  QHash<QString, qint64> memberRevision;
  QHash<QString, qint64> avatarRevision;
  // Loads that gave nothing, by kind and id ("profile:" + user id, "group:" + session id, ...).
  QHash<QString, int> fruitlessLoads;

  bool mayLoad(const QString& key) const { return fruitlessLoads.value(key) < kFruitlessLoadLimit; }
  void noteLoad(const QString& key, bool fruitful) {
    if (fruitful)
      fruitlessLoads.remove(key);
    else
      ++fruitlessLoads[key];
  }
};

inline constexpr int kCachedMembersPerSession = 9;
// Sessions waiting in the member-load queue, and the pause between two of them.
inline constexpr int kMemberLoadQueueLimit = 24;
inline constexpr qint64 kMemberLoadSpacingMs = 2200;

} // namespace yorb::conversations
