// The loaders the list starts beside its builds: the service's conversation pages, the member,
// profile and avatar loads of the head of the list, the favourite ids and the draft markers.
// Until those caches and requests are built these are inert: no page loads (the list stays in
// local mode), no member loads, and names and avatars follow only the profile revision.
#include "conversations/ConversationListController.h"

namespace yorb::conversations {

core::Task<bool> ConversationListController::loadFirstConversationsPage() {
  co_return false;
}

void ConversationListController::queueMemberLoads(const ConversationItems&) {}

void ConversationListController::prefetchTileMembers(const ConversationItems&) {}

core::Task<void> ConversationListController::refreshFavoriteIds() {
  co_return;
}

core::Task<void> ConversationListController::loadDraftsForUser(QString) {
  co_return;
}

void ConversationListController::onFriendProfilesChanged() {
  bumpProfileRevision();
}

void ConversationListController::onAgentsChanged() {
  bumpProfileRevision();
}

} // namespace yorb::conversations
