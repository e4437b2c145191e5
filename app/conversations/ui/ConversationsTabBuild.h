#pragma once

// The conversations tab as the home shell shows it: the page over the registered list
// controller, wired to the chat, favorites, agents and calls that are registered.

#include "conversations/ConversationsShell.h"
#include "core/async/Task.h"

class QWidget;

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::conversations {

// None when no conversation list can be made (no chat service).
QWidget* buildConversationsTabPage(core::ServiceRegistry& registry, ConversationsShell* home);

// The question before a conversation is deleted (here and on the user's other devices); true only
// when confirmed.
core::Task<bool> confirmDeleteConversation(const QWidget* context);

} // namespace yorb::conversations
