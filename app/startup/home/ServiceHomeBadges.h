#pragma once

// The home shell's badge counts as the running application has them: the chat service's unread
// total and the friend service's pending requests. It tells the shell once per event-loop turn
// in which the session list, the open session or the friend requests changed.

#include "core/async/Debouncer.h"
#include "startup/home/HomeBadgeSource.h"

#include <QPointer>
#include <QProperty>

#include <vector>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
}
namespace yorb::contacts {
class FriendService;
}

namespace yorb::startup {

class ServiceHomeBadges final : public HomeBadgeSource {
  Q_OBJECT
public:
  // Either service may be missing; its counts are then 0.
  ServiceHomeBadges(im::ImService* chat, contacts::FriendService* friends,
                    QObject* parent = nullptr);

  qint64 sumUnreadCounts(bool includeMuted) const override;
  int pendingFriendRequestCount() const override;

private:
  void scheduleChanged();

  QPointer<im::ImService> chat_;
  QPointer<contacts::FriendService> friends_;
  std::vector<QPropertyNotifier> notifiers_;
  // Announced once per turn of the loop, however many sources changed in it.
  core::Debouncer changed_{0, [this] { Q_EMIT changed(); }};
};

// Registers the badge source over the registry's chat and friend services, unless a source is
// registered already or there is no chat service.
void registerHomeBadges(core::ServiceRegistry& registry);

} // namespace yorb::startup
