// Operations of the chat controller whose bodies belong to its other parts: the group detail,
// delegation and the agent target, mentions, selection, approvals and the viewport's scrolling
// and intents. Until those parts exist they do nothing, so that the lifecycle and the composer
// can name them already.
#include "chat/ChatController.h"

namespace yorb::chat {

void ChatController::syncDelegationSettings() {}
void ChatController::refreshGroupInfo(bool) {}
void ChatController::applyVisitorInfo(const std::optional<QVariantMap>&) {}
void ChatController::pruneAnsweredApprovals() {}
void ChatController::clearSelectionFlags() {}
void ChatController::onComposerFocusChanged() {}
void ChatController::registerActiveInput(const QString&, const QString&) {}
void ChatController::unregisterActiveInput(const QString&, const QString&) {}
void ChatController::syncMentionedAgentTarget() {}
void ChatController::updateMentionSuggestions() {}
void ChatController::onMemberRevisionChanged() {}
void ChatController::requestUnknownProfiles() {}
void ChatController::requestScrollToBottom(bool) {}
void ChatController::scheduleViewportIntent() {}
void ChatController::noteInsetChange(bool, bool) {}

} // namespace yorb::chat
