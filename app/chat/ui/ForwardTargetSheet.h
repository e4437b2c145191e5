#pragma once

// The forward target sheet: the sessions a message may be forwarded to, one row each (a group or
// person icon and the title), in a scrolling dialog at most 420 logical pixels wide; and the
// screen side of the message actions, which the chat page hands to them.

#include "chat/ChatMessageActionUi.h"
#include "core/async/Task.h"

#include <QList>

#include <optional>

class QWidget;

namespace yorb::chat {

inline constexpr int kForwardTargetSheetMaxWidth = 420;

// The chosen target; none when dismissed (Escape, a click beside it) or no row was chosen.
core::Task<std::optional<ChatForwardTarget>>
showForwardTargetSheet(const QWidget* context, QList<ChatForwardTarget> targets);

// The confirmation (showConfirmDialog), the forward target sheet and a menu made of the standard
// action sheet over `context`. The message menu of the chat page and the side menu's close
// replace `showMenu` and `closeSideMenu` with their own.
ChatMessageActionUi chatMessageActionUi(QWidget* context);

} // namespace yorb::chat
