#pragma once

// The part of the chat controller that answers what a person is called here: group members,
// message senders, the private peer, agents, the chat title, and message texts with their
// "@" + id tokens shown as names. It also finds the private peer's id, fetches missing profiles
// and tracks name changes so that only the rows of senders whose name changed are rebuilt.
// Names come from the member list, the friend service and its profile cache, the agent lists,
// the session list and the signed-in user. Its state lives in the controller.

#include "core/async/Task.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::chat {

class ChatController;

// The names of one user as last seen; the empty snapshot stands in without a friend service.
struct NameSnapshot {
  QString displayName;
  QString username;
  QString remark;
  QString avatarUrl;
  bool operator==(const NameSnapshot&) const = default;
};

class ChatNamesDelegate {
public:
  explicit ChatNamesDelegate(ChatController& controller) : c_(controller) {}

  QString memberDisplayName(const nlohmann::json& member) const;
  QString myDisplayName() const;
  // Empty when unknown.
  QString agentName(const QString& agentId) const;
  QString senderDisplayName(bool isGroup, bool isSelf, const QString& senderId,
                            qint64 senderType) const;
  QString peerName() const;
  QString privatePeerName() const;
  // The private peer's name, "Peer" until it is known.
  QString peerLabel() const;
  QString chatTitle() const;
  QString privatePeerUserId() const;
  QString memberUsername(const nlohmann::json& member) const;
  QString activityUserName(const QString& userId) const;
  QString senderAvatarUrl(bool isGroup, bool isSelf, const QString& senderId,
                          qint64 senderType) const;
  QString memberAvatarUrl(const nlohmann::json& member) const;
  QStringList memberNamesFor(const QStringList& ids) const;
  QString displayTextOf(const QString& text) const;
  QString resolveMentionNames(const QString& text) const;

  void refreshPeerName(bool fetchMissing);
  void refreshPeerAvatar(bool fetchMissing);
  core::Task<void> probePrivatePeerId();
  void requestProfile(const QString& userId);

  // Name change tracking: the ids whose names changed since the last call.
  QStringList senderNamesChanged();
  QStringList friendsChanged();
  // The given user senders' counters (all senders' without a set) grow by one.
  void bumpSenderRevisions(const std::optional<QStringList>& userIds);
  qint64 senderRevision(bool isSelf, const QString& senderId, qint64 senderType);
  // After a rebuild of the message view: forgets senders no longer in the list.
  void pruneAfterRebuild();

private:
  QString mentionDisplayName(const QString& id) const;
  QString mentionNickname(const QString& id, const nlohmann::json* member) const;
  QStringList mentionCandidates(const QString& id) const;
  NameSnapshot friendSnapshotOf(const QString& userId) const;
  QSet<QString> userSenderIds() const;

  ChatController& c_;
};

// The directory-binding line of an open-session link, else the empty text.
QString messagePlainPreview(const QString& content);

// The trimmed text of a member map's "member_id"; its loose "member_type".
QString memberIdOf(const nlohmann::json& member);
qint64 memberTypeOf(const nlohmann::json& member);

} // namespace yorb::chat
