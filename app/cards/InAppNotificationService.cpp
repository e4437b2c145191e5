/*
 * Holds one current notification, the latest shown; show() and dismiss() both raise a generation
 * number, so a timer started for an earlier notification clears nothing.
 */
#include "cards/InAppNotificationService.h"

namespace yorb::cards {

void InAppNotificationService::show(const InAppNotification& notification) {
  const quint64 generation = ++generation_;
  current_ = notification;
  timers_.singleShot(kInAppNotificationMs, this, [this, generation] {
    if (generation == generation_) current_ = std::nullopt;
  });
}

void InAppNotificationService::dismiss() {
  ++generation_; // the running timer no longer clears anything
  current_ = std::nullopt;
}

} // namespace yorb::cards
