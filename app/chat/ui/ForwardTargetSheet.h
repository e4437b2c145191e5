#pragma once

// The forward target sheet: a bottom sheet at most 420 logical pixels wide and 78 % of the window
// tall, with a search field over the conversations a message may be forwarded to (avatar, title,
// last message) and a confirm button for the selected one; and the screen side of the message
// actions, which the chat page hands to them.

#include "chat/ChatMessageActionUi.h"
#include "core/async/Task.h"

#include <QList>

#include <optional>

class QWidget;

namespace yorb::chat {

inline constexpr int kForwardTargetSheetMaxWidth = 420;
inline constexpr double kForwardTargetSheetHeightFraction = 0.78;

// The chosen target; none when dismissed (Escape, a press beside the sheet).
core::Task<std::optional<ChatForwardTarget>>
showForwardTargetSheet(const QWidget* context, QList<ChatForwardTarget> targets);

// The confirmation (showConfirmDialog), the forward target sheet and a menu made of the standard
// action sheet over `context`. The message menu of the chat page and the side menu's close
// replace `showMenu` and `closeSideMenu` with their own.
ChatMessageActionUi chatMessageActionUi(QWidget* context);

} // namespace yorb::chat
