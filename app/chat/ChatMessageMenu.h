#pragma once

// The message menu of one row of the chat's message view: which entries it offers (from the
// message, its row flags and the selection mode), and the retry of a failed send. What a chosen
// entry does is the message actions' (ChatActionHandler::showMessageMenu).

#include "chat/ChatMessageActionUi.h"
#include "core/async/Task.h"

#include <QString>

namespace yorb::chat {

class ChatController;

bool anyMenuEntry(const ChatMessageMenuFlags& flags);
// The flags of the message at `index` of the controller's message view (all false out of range):
// the message actions' flags, without forward (and so multi-select) and revoke in selection mode.
ChatMessageMenuFlags messageMenuFlags(const ChatController& controller, qsizetype index);

// retryMessage: resends through the chat service; a retry with neither id does nothing. A retry
// that stores the message takes the text its failed send gave back out of the composer.
core::Task<void> retryMessage(ChatController& controller, QString clientMsgId, QString msgId);

} // namespace yorb::chat
