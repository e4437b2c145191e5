/*
 * Reads the badge counts from the chat and friend services at the moment they are asked for,
 * keeping no copy. Changes in either service all lead to scheduleChanged(), which merges them into
 * one changed() signal without any counts in it, so listeners read again.
 */
#include "startup/home/ServiceHomeBadges.h"

#include "contacts/FriendService.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

#include <algorithm>

namespace yorb::startup {

ServiceHomeBadges::ServiceHomeBadges(im::ImService* chat, contacts::FriendService* friends,
                                     QObject* parent)
    : HomeBadgeSource(parent), chat_(chat), friends_(friends) {
  if (chat) {
    connect(&chat->sessionList(), &im::SessionListModel::changed, this,
            &ServiceHomeBadges::scheduleChanged);
    // A property notifier unsubscribes when it is destroyed, so the handles are kept as long as
    // this object lives.
    notifiers_.push_back(
        chat->bindableSessionListVersion().addNotifier([this] { scheduleChanged(); }));
    // The open session counts nothing.
    notifiers_.push_back(
        chat->bindableCurrentSessionId().addNotifier([this] { scheduleChanged(); }));
  }
  if (friends)
    connect(&friends->friendRequests, &core::RecordListSignals::listChanged, this,
            &ServiceHomeBadges::scheduleChanged);
}

qint64 ServiceHomeBadges::sumUnreadCounts(bool includeMuted) const {
  if (!chat_) return 0;
  return includeMuted ? chat_->sumUnreadCounts(true) : chat_->totalUnreadCount();
}

int ServiceHomeBadges::pendingFriendRequestCount() const {
  if (!friends_) return 0;
  const auto& requests = friends_->friendRequests.items();
  return int(
      std::count_if(requests.cbegin(), requests.cend(), [](const contacts::FriendRequest& r) {
        return r.status == contacts::kFriendRequestPending;
      }));
}

void ServiceHomeBadges::scheduleChanged() {
  changed_.schedule();
}

// Registered under the base type because that is what HomeController looks up. A second call
// changes nothing, and a missing friend service only makes its count 0.
void registerHomeBadges(core::ServiceRegistry& registry) {
  im::ImService* chat = registry.find<im::ImService>();
  if (!chat || registry.isRegistered<HomeBadgeSource>()) return;
  registry.put<HomeBadgeSource>(
      new ServiceHomeBadges(chat, registry.find<contacts::FriendService>()));
}

} // namespace yorb::startup
