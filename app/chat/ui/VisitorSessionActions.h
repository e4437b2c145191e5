#pragma once

// A site visitor's chat from the agent toolbar: the visitor's information dialog, and banning or
// closing the visitor's session with the outcome as a toast.

#include "core/async/Task.h"

#include <QPointer>
#include <QWidget>

namespace yorb::chat {

class ChatController;

// Site, name, e-mail and last page, the blank ones left out; `chat_visitor_info_empty` without
// any.
void showVisitorInfoDialog(const QWidget* context, ChatController& controller);

// Bans (true) or closes the open visitor chat's session; true when the service accepted it. Does
// nothing outside a visitor chat or without a session id.
core::Task<bool> updateVisitorSessionFromChat(ChatController& controller, bool ban);

} // namespace yorb::chat
