#pragma once

// What the message actions need of the screen they run on: the message menu, the revoke
// confirmation, the forward target sheet, closing the side menu and the clipboard. The chat page
// fills it with its widgets (chatMessageActionUi in app/chat/ui); tests script it. A missing
// member acts as a dismissed sheet (or, for the clipboard, the system clipboard).

#include "chat/MessageForwardRules.h"
#include "core/async/Task.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

// Which entries a message's menu offers (select multiple comes with forward).
struct ChatMessageMenuFlags {
  bool canCopy = false;
  bool canForward = false;
  bool canReply = false;
  bool canRevoke = false;
  // The part of the message's text selected when the menu was asked for; not empty: the menu
  // offers to copy it, first.
  QString selectedText;
};

struct ChatMessageActionUi {
  // The menu sheet: the chosen entry, none when cancelled or dismissed. A long press on the
  // forward entry runs `onForwardLongPress` and leaves the sheet open.
  std::function<core::Task<std::optional<ChatMessageMenuAction>>(
      ChatMessageMenuFlags flags, std::function<void()> onForwardLongPress)>
      showMenu;
  // A yes-or-no question: true only when confirmed.
  std::function<core::Task<bool>(QString message, QString title, QString confirmText,
                                 bool destructive)>
      confirm;
  // The forward target sheet: the chosen target, none when dismissed.
  std::function<core::Task<std::optional<ChatForwardTarget>>(QList<ChatForwardTarget> targets)>
      pickTarget;
  // Closes the chat's side menu; false when nothing could be closed.
  std::function<bool()> closeSideMenu;
  // Writes the clipboard; false when it could not.
  std::function<bool(const QString& text)> setClipboard;
};

} // namespace yorb::chat
