#include "chat/ChatMessageMenu.h"

#include "cards/ChatMessageCard.h"
#include "chat/ChatController.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

namespace yorb::chat {

bool canForwardMessage(const im::MessageModel& message, bool streaming) {
  if (message.msgType == 3 || streaming) return false;
  if (text::trimmed(message.status.value_or(QString())).startsWith(u"sending")) return false;
  return !text::isBlank(message.content);
}

ChatMessageMenuFlags messageMenuFlags(const ChatController& controller, qsizetype index) {
  const ChatMessageView& view = controller.messageView();
  if (index < 0 || index >= view.size()) return {};
  const im::MessageModel& m = view.messages.at(index);
  const ChatController::BubbleFlags flags = controller.bubbleFlagsAt(index);
  const bool selecting = controller.selectionMode();
  ChatMessageMenuFlags out;
  out.canCopy = !m.content.isEmpty();
  out.canForward = !selecting && canForwardMessage(m, flags.streaming);
  out.canSelectMultiple = out.canForward;
  out.canReply = !flags.sending && !flags.failed;
  out.canRevoke = !selecting && controller.canRevokeMessage(flags.failed, flags.self, flags.sending,
                                                            flags.streaming, m);
  return out;
}

core::Task<void> showMessageMenu(im::MessageModel message, ChatController& controller,
                                 ChatMessageMenuFlags flags, ChatMessageActionHooks hooks,
                                 std::function<bool()> alive) {
  if (!flags.any() || !hooks.showActionMenu) co_return;
  QPointer<ChatController> c(&controller);
  auto stillHere = [&] { return c && !c->isClosed() && (!alive || alive()); };
  const QString msgId = message.msgId;
  auto setClipboard = hooks.setClipboard;
  std::function<void()> copyId = [setClipboard, msgId] {
    if (setClipboard && setClipboard(msgId))
      core::requestToast(QStringLiteral("消息 ID 已复制"), false);
  };
  auto sheet = hooks.showActionMenu(flags, copyId);
  const std::optional<ChatMessageAction> action = co_await std::move(sheet);
  if (!action || !stillHere()) co_return;
  switch (*action) {
  case ChatMessageAction::forward: {
    // Forwarded alone, without entering selection mode.
    if (!canForwardMessage(message, false) || !hooks.forwardMessages) co_return;
    auto forward = hooks.forwardMessages({message}, ChatForwardDispatchMode::separate);
    co_await std::move(forward);
    co_return;
  }
  case ChatMessageAction::selectMultiple:
    c->enterSelectionMode();
    co_return;
  case ChatMessageAction::copy: {
    // A card message copies the card's lines, not its link.
    const QString text = cards::cardPlainTextFromMessage(message.content).value_or(message.content);
    const bool copied = hooks.setClipboard && hooks.setClipboard(text);
    core::requestToast(i18n::tr(copied ? u"chat_copy_success" : u"common_error"), !copied);
    co_return;
  }
  case ChatMessageAction::reply:
    c->startReply(message);
    co_return;
  case ChatMessageAction::revoke: {
    if (hooks.confirm) {
      auto ask = hooks.confirm(i18n::tr(u"chat_revoke_confirm_title"),
                               i18n::tr(u"chat_revoke_confirm_content"), i18n::tr(u"chat_revoke"));
      const bool ok = co_await std::move(ask);
      if (!ok || !stillHere()) co_return;
    }
    // An own text keeps its content for re-editing in the composer.
    if (message.senderType == 1 && message.msgType == 1 && hooks.keepForReedit)
      hooks.keepForReedit(message);
    bool deleted = false;
    if (hooks.requestDeleteMessage) {
      auto remove = hooks.requestDeleteMessage(msgId, c->sessionId());
      deleted = co_await std::move(remove);
    }
    if (!stillHere()) co_return;
    if (!deleted) {
      core::requestToast(i18n::tr(u"chat_revoke_failed"), true);
      co_return;
    }
    if (im::ImService* im = c->chatService()) {
      auto local = im->deleteMessage(QStringLiteral("revoke"), msgId, true, c->sessionId());
      co_await std::move(local);
    }
    co_return;
  }
  }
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
