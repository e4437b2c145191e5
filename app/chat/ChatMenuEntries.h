#pragma once

// Which entries the chat menu offers for the open chat, in menu order, and the conversation
// flows its entries start (rename, dissolve, delete, the notification choice). The screen hands
// in how to ask and how to leave the chat; the flows toast the outcome themselves.

#include "chat/ChatGroupActions.h"
#include "core/async/Task.h"

#include <QList>
#include <QString>

#include <functional>

namespace yorb::chat {

class ChatController;

enum class ChatMenuEntry {
  members = 1,
  groupNickname,
  runtimeSettings,
  groupQr,
  forwardCard,
  convertToGroup,
  rename,
  favorite,
  aiDelegate,
  voiceDelegate,
  notifications,
  report,
  dissolve,
  webhooks,
  deleteConversation,
};

// What decides the menu's entries; read once when the menu is built.
struct ChatMenuFacts {
  QString sessionType; // "group" or "private"
  qint64 myRole = 0;   // 1 member, 2 admin, 3 owner, 0 outside groups
  QString sessionId;
  QString chatTitle;
};

ChatMenuFacts chatMenuFacts(const ChatController& c);
QList<ChatMenuEntry> chatMenuEntries(const ChatMenuFacts& facts);
// The members entry's label: the count and "members", or "group" while the count is unknown.
QString chatMenuMembersLabel(qint64 memberCount);

// Whitespace runs become single spaces, the ends are trimmed, and at most 255 code points stay.
QString normalizeSessionTitle(const QString& text);
inline constexpr int kSessionTitleMaxLength = 255;

// Asks for the new title and renames; toasts the outcome.
core::Task<void> runRenameChat(ChatController& c, ChatGroupPrompts prompts);
// Owner only: asks, dissolves, toasts and leaves the chat on success.
core::Task<void> runDissolveGroup(ChatController& c, ChatGroupPrompts prompts,
                                  std::function<void()> leave);
// Asks, removes the conversation here only (the service keeps it) and leaves the chat.
core::Task<void> runDeleteConversation(ChatController& c, ChatGroupPrompts prompts,
                                       std::function<void()> leave);
// The session's mute as the live list has it; false for an unknown session.
bool isSessionMuted(const ChatController& c);
// The notification sheet's choice: nothing is sent when it is the current state.
core::Task<void> chooseSessionMuted(ChatController& c, bool muted);

// The voice delegate's call signals (no seq), sent only on an authenticated socket; false when
// nothing was sent. The service's acknowledgement fills the voice delegates.
bool sendVoiceDelegateStart(ChatController& c, const QString& agentId);
bool sendVoiceDelegateStop(ChatController& c);

} // namespace yorb::chat
