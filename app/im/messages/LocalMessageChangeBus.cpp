/*
 * Hands each change synchronously to the listeners on one process-wide list. An entry is shared
 * between the bus and the subscription given to the caller. Cancelling first marks the entry
 * inactive, then takes it off the list, while an emit walks its own copy of the list and checks
 * that mark before each call.
 */
#include "im/messages/LocalMessageChangeBus.h"

#include "core/log/Log.h"

#include <algorithm>
#include <exception>

namespace yorb::im {

struct LocalMessageSubscription::Entry {
  LocalMessageChangeBus::Listener listener;
  // Cleared before the entry leaves the bus, so an emit already walking its copy still skips a
  // listener cancelled during that emit.
  bool active = true;
};

QString describeLocalMessageChange(const LocalMessageChange& change) {
  if (const auto* inserted = std::get_if<LocalMessagesInserted>(&change))
    return QStringLiteral("LocalMessagesInserted(sid=%1, count=%2, maxTs=%3)")
        .arg(inserted->sid)
        .arg(inserted->msgIds.size())
        .arg(inserted->maxTs);
  if (const auto* updated = std::get_if<LocalMessageUpdated>(&change))
    return QStringLiteral("LocalMessageUpdated(sid=%1, msgId=%2)")
        .arg(updated->sid, updated->msgId);
  const auto& revoked = std::get<LocalMessageRevoked>(change);
  return QStringLiteral("LocalMessageRevoked(sid=%1, msgId=%2)").arg(revoked.sid, revoked.msgId);
}

LocalMessageSubscription::LocalMessageSubscription(LocalMessageSubscription&& other) noexcept
    : entry_(std::move(other.entry_)) {}

LocalMessageSubscription&
LocalMessageSubscription::operator=(LocalMessageSubscription&& other) noexcept {
  if (this != &other) {
    // The bus holds its own reference to the old entry, so overwriting entry_ alone would leave
    // that listener subscribed with nothing left to cancel it.
    cancel();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void LocalMessageSubscription::cancel() {
  // Empty after default construction, a move or an earlier cancel, so the destructor may call this
  // again.
  if (!entry_) return;
  entry_->active = false;
  // entry_ is released only afterwards: it keeps the listener and its captures alive while the bus
  // edits its list.
  LocalMessageChangeBus::instance().remove(entry_.get());
  entry_.reset();
}

bool LocalMessageSubscription::isActive() const {
  return entry_ && entry_->active;
}

LocalMessageChangeBus& LocalMessageChangeBus::instance() {
  // Never destroyed: a subscription that ends during exit still finds it.
  static auto* bus = new LocalMessageChangeBus;
  return *bus;
}

void LocalMessageChangeBus::emitChange(const LocalMessageChange& change) {
  // A listener may cancel itself or others, or subscribe, while it handles the event: the event
  // goes to those subscribed now and still subscribed when their turn comes.
  const auto current = entries_;
  // The copy's references also keep a listener's function alive while it runs, even when it
  // cancels itself.
  for (const auto& entry : current) {
    if (!entry->active) continue;
    try {
      entry->listener(change);
    } catch (const std::exception& e) {
      core::writeLog(QStringLiteral("❌ Uncaught error in a local message change listener: ") +
                     QString::fromUtf8(e.what()) + QStringLiteral(" event=") +
                     describeLocalMessageChange(change));
    } catch (...) {
      core::writeLog(QStringLiteral("❌ Uncaught error in a local message change listener event=") +
                     describeLocalMessageChange(change));
    }
  }
}

LocalMessageSubscription LocalMessageChangeBus::listen(Listener listener) {
  auto entry = std::make_shared<LocalMessageSubscription::Entry>();
  entry->listener = std::move(listener);
  entries_.push_back(entry);
  return LocalMessageSubscription(std::move(entry));
}

void LocalMessageChangeBus::remove(const LocalMessageSubscription::Entry* entry) {
  std::erase_if(entries_, [entry](const auto& e) { return e.get() == entry; });
}

} // namespace yorb::im
