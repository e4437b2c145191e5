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
// unfocuses its composer first; from a chat the old one stays underneath and is entered again
// when the new one is popped, elsewhere its controller is closed.
core::Task<void> openChatPage(QString sessionId, QString title, QString type = {},
                              QList<core::SessionMember> initialGroupAvatarMembers = {});

} // namespace yorb::chat
