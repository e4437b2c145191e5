#pragma once

// The chat screen's way of asking for the group flows: the standard confirm and text input
// dialogs over the given widget.

#include "chat/ChatGroupActions.h"

class QWidget;

namespace yorb::chat {

ChatGroupPrompts groupPromptDialogs(const QWidget* context);

} // namespace yorb::chat
