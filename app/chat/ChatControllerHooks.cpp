// Operations of the chat controller that forward to its parts (group, agent target, turn audit,
// upload of staged attachments, the viewport's scrolling and intents), and those whose parts do
// not exist yet, which answer as a chat without them would.
#include "chat/ChatAgentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ChatViewportDelegate.h"
#include "core/log/Log.h"

namespace yorb::chat {

void ChatController::syncDelegationSettings() {
  agent().syncDelegationSettings();
}
core::Task<void> ChatController::refreshGroupInfo(bool force) {
  return group().refreshGroupInfo(force);
}
void ChatController::applyVisitorInfo(const std::optional<QVariantMap>& info) {
  if (!info) {
    setVisitorInfo(false, {});
    return;
  }
  setVisitorInfo(true, *info);
}
void ChatController::onMemberRevisionChanged() {
  group().onMemberRevisionChanged();
}
void ChatController::onRemovalRevisionChanged() {
  group().onRemovalRevisionChanged();
}
QString ChatController::speakBlockReason() const {
  return group().speakBlockReason();
}
QString ChatController::targetAgentId() const {
  return agent().targetAgentId();
}
core::Observable<bool>& ChatController::auditSwitch() const {
  return agent().auditSwitch();
}
bool ChatController::isTurnAuditOn() const {
  return agent().isTurnAuditOn();
}
void ChatController::editMaxConsecutiveReplies(qint64 value) {
  maxConsecutiveReplies_ = value;
  maxRepliesEdited_ = true;
}
// The target follows the mentions as they are typed.
void ChatController::syncMentionedAgentTarget() {
  if (isGroup()) agent().applyMentionedTarget(mentions().mentionedMemberIds(composerText().text()));
}

void ChatController::onComposerFocusChanged() {}
void ChatController::requestUnknownProfiles() {}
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
