#pragma once

// Opening a chat from anywhere: the chat route "/chat" with the session's id, title and type.

#include "core/async/Task.h"
#include "core/views/SessionMember.h"

#include <QList>
#include <QString>

namespace yorb::chat {

inline constexpr const char* kChatRoute = "/chat";

// Pushes the chat of `sessionId` with the arguments session_id, title and type ("private" when
// blank) and, when given, up to 9 initial group avatar members, and the same texts as query
// parameters. Completes when the pushed chat is popped, or at once when nothing was opened (a
// blank id, the chat already on top, no root router). Leaving a chat for another saves and
// unfocuses its composer first. A chat whose page is on the stack keeps its controller: it stays
// underneath and is entered again when the chats over it are popped; only a controller no chat
// route shows is closed. A chat of that session lower on the stack is gone back to (the pages
// over it close) rather than opened twice; the wait then ends when it closes.
core::Task<void> openChatPage(QString sessionId, QString title, QString type = {},
                              QList<core::SessionMember> initialGroupAvatarMembers = {});

} // namespace yorb::chat
