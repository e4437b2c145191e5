#include "chat/ChatMessageMenu.h"

#include "chat/ChatActionHandler.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

#include <QPointer>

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
  // The content of a failed send whose text may have come back into the composer.
  const im::MessageListModel& list = im->openMessages();
  const qsizetype at = local.isEmpty() ? -1 : list.indexOfClientMsgId(local);
  const QString content = at < 0 ? QString() : list.at(at).content;
  QPointer<ChatController> chat = &controller;
  auto resend = im->resendMessage(local.isEmpty() ? std::nullopt : std::optional<QString>(local),
                                  id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  const bool stored = co_await std::move(resend);
  if (stored && chat && !chat->isClosed() && !content.isEmpty())
    chat->composer().dropRestoredText(content);
}

} // namespace yorb::chat
