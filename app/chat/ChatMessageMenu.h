#pragma once

// The long-press menu of one message: which entries it offers (from the message and its row
// flags) and what a chosen entry does. The sheet itself is drawn by the page, which hands its
// opener in; forwarding and the service's delete call belong to the message actions and come in
// through ChatMessageActionHooks until they are wired to this chat.

#include "core/async/Task.h"
#include "im/messages/MessageModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatController;

// In this order: the order of the sheet's entries.
enum class ChatMessageAction { forward, selectMultiple, copy, reply, revoke };

enum class ChatForwardDispatchMode { separate, merged };

struct ChatMessageMenuFlags {
  bool canForward = false;
  bool canSelectMultiple = false;
  bool canCopy = false;
  bool canReply = false;
  bool canRevoke = false;
  bool any() const { return canForward || canSelectMultiple || canCopy || canReply || canRevoke; }
  bool operator==(const ChatMessageMenuFlags&) const = default;
};

// Not a system note, not streaming, not still sending, and a content that is not blank.
bool canForwardMessage(const im::MessageModel& message, bool streaming);
// The flags of the message at `index` of the controller's message view (all false out of range):
// copy for a non-empty content; forward and multi-select for a forwardable message outside
// selection mode; reply unless sending or failed; revoke by canRevokeMessage outside selection
// mode.
ChatMessageMenuFlags messageMenuFlags(const ChatController& controller, qsizetype index);

// What the menu needs from outside the chat's logic.
struct ChatMessageActionHooks {
  // Shows the action sheet and gives the chosen entry (none when dismissed); `onForwardLongPress`
  // runs when the forward entry is long-pressed.
  std::function<core::Task<std::optional<ChatMessageAction>>(ChatMessageMenuFlags,
                                                             std::function<void()>)>
      showActionMenu;
  // The revoke confirmation (title, text, confirm label); true to go on.
  std::function<core::Task<bool>(QString, QString, QString)> confirm;
  // Puts the text on the clipboard; false when that failed.
  std::function<bool(QString)> setClipboard;
  // The message actions: forward the messages to a target the user picks, in a mode.
  std::function<core::Task<void>(QList<im::MessageModel>, ChatForwardDispatchMode)> forwardMessages;
  // The service's delete of a message (requestDeleteMessage); true on success. None: revoke
  // reports failure.
  std::function<core::Task<bool>(QString msgId, QString sessionId)> requestDeleteMessage;
  // Keeps a revoked own text for re-editing in the composer.
  std::function<void(const im::MessageModel&)> keepForReedit;
};

// showMessageMenu: opens the sheet for the message with the flags and acts on the result while
// `alive` still holds. Nothing opens when no flag is set.
core::Task<void> showMessageMenu(im::MessageModel message, ChatController& controller,
                                 ChatMessageMenuFlags flags, ChatMessageActionHooks hooks,
                                 std::function<bool()> alive);

// retryMessage: resends through the chat service; a retry with neither id does nothing.
core::Task<void> retryMessage(ChatController& controller, QString clientMsgId, QString msgId);

} // namespace yorb::chat
