#pragma once

// ConversationItemActions: what the tile, its menus and the session picker do with a conversation
// item or one of its sessions: open a chat or decide on the picker, open the profile, pin, mark
// read or unread, mute, favor and delete locally. It forwards to the list controller and the chat
// service; the dialog, the chat opening and the navigation are replaceable for tests. Its
// routines are bound to it: one whose page went while a request was in flight ends there.

#include "conversations/ConversationListItem.h"
#include "core/async/Task.h"
#include "core/views/SessionMember.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::conversations {

class ConversationListController;
class ConversationTileTexts;

// Pinned sessions first, then the newer of update and last message time, then the session id.
QList<im::SessionModel> sortSessionsNewestFirst(QList<im::SessionModel> sessions);
// The picker header's count line; without a usable translation the number and "个会话" (in a
// Chinese locale, else " conversations").
QString threadCountText(qint64 count);

class ConversationItemActions : public QObject {
public:
  struct Environment {
    // The delete question; unset: never confirmed.
    std::function<core::Task<bool>()> confirmDelete;
    // Unset: the chat page.
    std::function<void(QString sessionId, QString title, QString type,
                       QList<core::SessionMember> members)>
        openChat;
    // A named route with its arguments; unset: the root router, unless the route is on top.
    std::function<void(QString name, QVariant arguments)> navigate;
    // The chat service's calls; unset: ImService's and the list's.
    std::function<core::Task<bool>(QString sessionId, bool pinned)> setSessionPinned;
    std::function<core::Task<bool>(QString sessionId, bool muted)> setSessionMuted;
    std::function<core::Task<bool>(QString userId, bool pinned)> setFriendPinned;
    std::function<core::Task<void>()> refreshSessionList;
    std::function<core::Task<void>(QString sessionId)> applySessionDeletion;
    // A new session with the item's peer, opened; unset: nothing.
    std::function<void(const ConversationListItem&)> startNewSession;
    // False: no friend service, so a private pin goes through the sessions. Unset: the list's.
    std::optional<bool> hasFriendService;
  };

  ConversationItemActions(ConversationListController& list, im::ImService& im,
                          ConversationTileTexts& texts, Environment environment = {},
                          QObject* parent = nullptr);

  // ---- Opening
  // The single session, or the one unread one: its chat; otherwise the sessions to choose from
  // (none when the item is gone meanwhile: then `latest`'s chat).
  // Returns the sessions for the picker, empty when a chat was opened.
  QList<im::SessionModel> openTile(const ConversationListItem& item);
  void openSession(const im::SessionModel& session, const QList<core::SessionMember>& members);
  QString privateChatTitle(const im::SessionModel& session);
  QString itemDisplayTitle(const ConversationListItem& item);
  bool canStartNewSession(const ConversationListItem& item) const;
  void openProfile(const ConversationListItem& item);
  // Only while canStartNewSession holds.
  void startNewSession(const ConversationListItem& item) {
    if (env_.startNewSession && canStartNewSession(item)) env_.startNewSession(item);
  }
  // The members a picked session opens with: the group's, none for a private item.
  QList<core::SessionMember> pickerMembers(const ConversationListItem& item);

  // ---- The item menu
  core::Task<void> togglePin(ConversationItemPtr item);
  core::Task<void> toggleReadState(ConversationItemPtr item);
  core::Task<void> toggleMute(ConversationItemPtr item);
  core::Task<bool> toggleFavorite(ConversationItemPtr item);
  // Asks first; deletes only `latest` locally and drops its item at once.
  core::Task<void> deleteLocally(ConversationItemPtr item);

  // ---- The session menu of the picker
  core::Task<void> toggleSessionPin(im::SessionModel session);
  core::Task<void> toggleSessionMute(im::SessionModel session);

  ConversationListController& list() { return list_; }
  ConversationTileTexts& texts() { return texts_; }

private:
  // The item's sessions and those the chat service lists under its key: a conversation from the
  // service's pages carries only its newest session, yet reading or muting it means all of them.
  QList<im::SessionModel> everySessionOf(const ConversationListItem& item) const;

  ConversationListController& list_;
  im::ImService& im_;
  ConversationTileTexts& texts_;
  Environment env_;
};

} // namespace yorb::conversations
