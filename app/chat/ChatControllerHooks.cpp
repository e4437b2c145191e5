// Operations of the chat controller whose bodies belong to its other parts: the group detail,
// delegation and the agent target, selection and approvals. Until those parts exist
// they do nothing (or answer as a chat without them would), so that the lifecycle and the composer
// can name them already. The turn audit, the upload of staged attachments, the viewport's
// scrolling and intents forward to their parts.
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatViewportDelegate.h"
#include "core/log/Log.h"

namespace yorb::chat {

void ChatController::syncDelegationSettings() {}
void ChatController::refreshGroupInfo(bool) {}
void ChatController::applyVisitorInfo(const std::optional<QVariantMap>&) {}
void ChatController::pruneAnsweredApprovals() {}
void ChatController::clearSelectionFlags() {}
void ChatController::onComposerFocusChanged() {}
void ChatController::syncMentionedAgentTarget() {}
void ChatController::onMemberRevisionChanged() {}
void ChatController::requestUnknownProfiles() {}

// "" (I may send) until the group part knows mutes.
QString ChatController::speakBlockReason() const {
  return {};
}
bool ChatController::isTurnAuditOn() const {
  return forwarding().auditExtraNow(sessionId_, std::nullopt).has_value();
}
void ChatController::uploadAndSendAttachments(ChatAttachmentSend send) {
  ChatComposerDelegate::AttachmentSend upload;
  upload.staged = std::move(send.attachments);
  upload.text = std::move(send.wireText);
  if (send.mentionPayload) upload.mentionExtra = *send.mentionPayload;
  upload.quotedMessageId = std::move(send.replyId);
  upload.visibleTo = std::move(send.visibleTo);
  upload.audit = send.audit;
  upload.afterSend = [this] {
    resetMentions();
    clearVisibleToSelection();
  };
  auto step = composer().uploadAndSendAttachments(std::move(upload));
  Q_UNUSED(step);
}

// ---- The viewport
// -----------------------------------------------------------------------------

namespace {

ChatManagedInputId inputIdOf(const QString& kind, const QString& id) {
  if (kind == u"composer") return ChatManagedInputId{ChatManagedInputKind::composer, id};
  return ChatManagedInputId{ChatManagedInputKind::messageCard, id};
}

} // namespace

void ChatController::registerActiveInput(const QString& kind, const QString& id) {
  const ChatManagedInputId input = inputIdOf(kind, id);
  const bool composer = input == ChatManagedInputId::composer();
  viewport().registerActiveInput(input, composer && !viewport().managedInputs().contains(input)
                                            ? ChatManagedInputPolicy::forComposer()
                                            : ChatManagedInputPolicy::forCard());
}
void ChatController::unregisterActiveInput(const QString& kind, const QString& id) {
  viewport().unregisterActiveInput(inputIdOf(kind, id));
}
void ChatController::requestScrollToBottom(bool force, bool animated, bool markUserIntent) {
  viewport().requestScrollToBottom(force, animated, markUserIntent);
}
void ChatController::onRowContentChanged(const QString&) {
  viewport().scrollIfFollowing();
}
void ChatController::scheduleViewportIntent() {
  viewport().scheduleViewportIntent();
}
void ChatController::noteInsetChange(bool wasVisible, bool isVisible) {
  viewport().noteInsetChange(wasVisible, isVisible);
}

} // namespace yorb::chat
