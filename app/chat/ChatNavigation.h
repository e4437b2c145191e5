#pragma once

// Opening a chat from anywhere: the chat route "/chat" with the session's id, title and type.

#include <QString>
#include <QVariantList>

namespace yorb::chat {

inline constexpr const char* kChatRoute = "/chat";

// Pushes the chat of `sessionId` with the arguments session_id, title and type (and, when given,
// initial_group_avatar_members). Nothing happens when that chat is already the current route. A
// controller left under the chat's tag by no open route is closed first, so the chat starts
// fresh; one of a chat further down the stack is reused. False when there is no root router.
bool openChatPage(const QString& sessionId, const QString& title,
                  const QString& type = QStringLiteral("private"),
                  const QVariantList& initialGroupAvatarMembers = {});

} // namespace yorb::chat
