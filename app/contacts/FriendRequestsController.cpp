/*
 * Loads the friend requests at construction and handles single ones through the service, keeping a
 * loading flag and a mark per request in progress. Marks are set and looked up under the trimmed
 * id, so every use must go through the same trimming.
 */
#include "contacts/FriendRequestsController.h"

#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QPointer>

namespace yorb::contacts {

FriendRequestsController::FriendRequestsController(QObject* parent) : QObject(parent) {}

FriendRequestsController::FriendRequestsController(FriendService* service, ShowToast showToast,
                                                   QObject* parent)
    : QObject(parent), friends_(service), showToast_(std::move(showToast)) {
  loadRequests();
}

bool FriendRequestsController::isProcessing(const QString& requestId) const {
  return processing.value().value(text::trimmed(requestId), false);
}

void FriendRequestsController::setProcessing(const QString& id, bool on) {
  // Edits a copy and assigns it back, so the property changes once, as a whole.
  QHash<QString, bool> marks = processing.value();
  if (on)
    marks.insert(id, true);
  else
    marks.remove(id);
  processing = marks;
}

core::Task<void> FriendRequestsController::loadRequests() {
  co_await core::bindTo(this);
  if (!friends_) co_return;
  loading = true;
  core::Task<void> load = friends_->loadFriendRequests();
  co_await load;
  loading = false;
}

core::Task<bool> FriendRequestsController::handleRequest(FriendRequest request, bool accept) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(request.id);
  // The mark stops a second tap from sending the same request twice; requests no longer pending
  // are turned away as well.
  if (id.isEmpty() || request.status != kFriendRequestPending || isProcessing(id) || !friends_)
    co_return false;
  setProcessing(id, true);
  core::Task<bool> handling = friends_->handleFriendRequest(id, accept);
  const bool handled = co_await handling;
  // Cleared on success and failure alike, so a failed request can be tried again.
  setProcessing(id, false);
  if (handled && accept) showAcceptedToast(request);
  co_return handled;
}

void FriendRequestsController::showAcceptedToast(const FriendRequest& request) const {
  QString name = text::trimmed(request.nickname);
  if (name.isEmpty()) name = text::trimmed(request.username);
  // With neither nickname nor username the toast is left out.
  if (name.isEmpty() || !showToast_) return;
  showToast_(i18n::tr(u"friend_accepted") + u' ' + name, false);
}

} // namespace yorb::contacts
