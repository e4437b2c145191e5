// Operations of the chat controller whose bodies belong to its other parts: the group detail,
// delegation and the agent target, mentions, selection, approvals, the queue, the turn audit and
// the upload of staged attachments. Until those parts exist they do nothing (or answer as a chat
// without them would), so that the lifecycle and the composer can name them already. The
// viewport's scrolling and intents forward to the viewport part.
#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"
#include "core/log/Log.h"

namespace yorb::chat {

void ChatController::syncDelegationSettings() {}
void ChatController::refreshGroupInfo(bool) {}
void ChatController::applyVisitorInfo(const std::optional<QVariantMap>&) {}
void ChatController::pruneAnsweredApprovals() {}
void ChatController::releaseEditingQueueHold() {}
void ChatController::clearSelectionFlags() {}
void ChatController::onComposerFocusChanged() {}
void ChatController::syncMentionedAgentTarget() {}
void ChatController::updateMentionSuggestions() {}
void ChatController::onMemberRevisionChanged() {}
void ChatController::requestUnknownProfiles() {}

// Nothing is being edited until the queue editing sets the event id.
bool ChatController::isEditingQueuedEvent() const {
  return false;
}
void ChatController::submitQueueEdit() {}
// "" (I may send) until the group part knows mutes.
QString ChatController::speakBlockReason() const {
  return {};
}
bool ChatController::isTurnAuditOn() const {
  return false;
}
std::optional<nlohmann::json> ChatController::mentionPayload() const {
  return std::nullopt;
}
QString ChatController::encodeMentions(const QString& text) const {
  return text;
}
void ChatController::resetMentions() {}
// Without the upload the staged attachments and the text stay in place.
void ChatController::uploadAndSendAttachments(ChatAttachmentSend send) {
  core::writeLog(QStringLiteral("⚠️ [ChatCtrl] attachment upload unavailable: %1 staged")
                     .arg(send.attachments.size()));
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
