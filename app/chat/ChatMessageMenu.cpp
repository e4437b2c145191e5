#include "chat/ChatMessageMenu.h"

#include "chat/ChatActionHandler.h"
#include "chat/ChatController.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

namespace yorb::chat {

bool anyMenuEntry(const ChatMessageMenuFlags& flags) {
  return flags.canCopy || flags.canForward || flags.canReply || flags.canRevoke ||
         !flags.selectedText.isEmpty();
}

ChatMessageMenuFlags messageMenuFlags(const ChatController& controller, qsizetype index) {
  const ChatMessageView& view = controller.messageView();
  if (index < 0 || index >= view.size()) return {};
  const im::MessageModel& m = view.messages.at(index);
  const ChatController::BubbleFlags flags = controller.bubbleFlagsAt(index);
  ChatMessageMenuFlags out = ChatActionHandler::menuFlagsFor(
      controller, m, flags.sending, flags.failed, flags.streaming, flags.self);
  if (controller.selectionMode()) {
    out.canForward = false;
    out.canRevoke = false;
  }
  return out;
}

core::Task<void> retryMessage(ChatController& controller, QString clientMsgId, QString msgId) {
  const QString local = text::trimmed(clientMsgId);
  const QString id = text::trimmed(msgId);
  if (local.isEmpty() && id.isEmpty()) co_return;
  im::ImService* im = controller.chatService();
  if (!im) co_return;
  auto resend = im->resendMessage(local.isEmpty() ? std::nullopt : std::optional<QString>(local),
                                  id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  co_await std::move(resend);
}

} // namespace yorb::chat
