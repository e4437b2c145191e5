#pragma once

// What a conversation tile and the session picker show of an item: the title, the heading, the
// preview line (live stream text first), mention names, the avatar's colour key, picture and
// group members. Every lookup is a cache or map read; a miss starts one background load whose
// completion raises a revision the views read, so their next build shows the loaded value.

#include "conversations/ConversationListItem.h"
#include "core/views/SessionMember.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
}
namespace yorb::agents {
class AgentService;
}
namespace yorb::contacts {
class FriendService;
}
namespace yorb::auth {
class AuthService;
}

namespace yorb::conversations {

class ConversationListController;

// The key a session's letter avatar takes its colour from: the peer of a private chat (an
// agent's marked as one), else the session. Every list that shows the session uses it.
QString sessionAvatarColorKey(const im::SessionModel& session);

class ConversationTileTexts {
public:
  // The member and profile caches the list keeps; unset entries fall back to what the list holds
  // today (the peer found in a session detail, a friend's display name).
  struct Lookups {
    std::function<std::optional<QString>(const im::SessionModel&)> peerUserIdOf;
    std::function<QString(const QString& userId)> userDisplayName;
    // Queues the session's detail for its members and peer.
    std::function<void(const im::SessionModel&)> enqueueMemberLoad;
    // Raised when the user's picture may have changed.
    std::function<qint64(const QString& userId)> avatarRevisionFor;
  };

  // The optional friend, agent and auth services are looked up in `registry` once.
  ConversationTileTexts(core::ServiceRegistry& registry, im::ImService& im,
                        ConversationListController& list, Lookups lookups = {});

  QString sessionTitle(const im::SessionModel& session);
  QString itemTitle(const ConversationListItem& item) { return sessionTitle(item.latest); }
  // The visitor entry's heading, else the item title; reads the list's profile revision.
  QString itemHeading(const ConversationListItem& item);
  QString itemPreview(const ConversationListItem& item) const;
  // Mention tokens shown as names, then the one-line message preview.
  QString previewOf(const QString& text) const;
  std::optional<QString> mentionDisplayName(const QString& userId) const;
  QStringList mentionAliases(const QString& userId) const;
  QString avatarColorKey(const ConversationListItem& item) const;
  QString avatarUrlOf(const im::SessionModel& session, bool isGroup);
  QList<core::SessionMember> groupAvatarMembers(const ConversationListItem& item);
  // The value whose change means the session's avatar may look different.
  qint64 avatarRevisionOf(const im::SessionModel& session) const;

  QString peerDisplayName(const im::SessionModel& session);
  std::optional<QString> peerUserIdOf(const im::SessionModel& session) const;
  // Names learnt for users, by id (a friend's display name once read).
  const QHash<QString, QString>& userNames() const { return userNames_; }
  void setUserName(const QString& userId, const QString& name) { userNames_.insert(userId, name); }

  ConversationListController& list() { return list_; }
  im::ImService& im() { return im_; }

private:
  QString ownTitle(const im::SessionModel& session) const;
  void enqueueMemberLoad(const im::SessionModel& session);

  ConversationListController& list_;
  im::ImService& im_;
  QPointer<contacts::FriendService> friends_;
  QPointer<agents::AgentService> agents_;
  QPointer<auth::AuthService> auth_;
  Lookups lookups_;
  QHash<QString, QString> userNames_;
};

} // namespace yorb::conversations
