/*
 * Nearly all of this code hands calls on to three part objects made with the service: one for REST
 * calls, one for lookups and profile fetches, one for pushed events. They work on the lists, cache
 * and counters that the service itself holds. init has to run before any REST call, because the
 * constructor leaves the HTTP client null. Only the reset and the choice of an error text are
 * worked out here.
 */
#include "contacts/FriendService.h"

#include "contacts/FriendApi.h"
#include "contacts/FriendEventHandler.h"
#include "contacts/FriendProfileLookup.h"
#include "core/http/ApiResult.h"
#include "core/http/HttpTypes.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

// Each part receives a reference while the service is still being constructed: generation_ is
// declared after the parts and has no value yet. A part's constructor may keep the reference but
// must not read the generation through it.
FriendService::FriendService(QObject* parent)
    : QObject(parent), api_(std::make_unique<FriendApi>(*this)),
      profiles_(std::make_unique<FriendProfileLookup>(*this)),
      events_(std::make_unique<FriendEventHandler>(*this)) {}

// Defaulted here because the header only forward-declares the parts, and unique_ptr needs their
// complete types to delete them.
FriendService::~FriendService() = default;

FriendService* FriendService::init(const HttpBinder& bindHttpClient) {
  api_->init(bindHttpClient);
  return this;
}

std::optional<QString> FriendService::applyEvent(const json::Json& event) {
  return events_->apply(event);
}

void FriendService::resetState() {
  // Raised before anything is emptied, so a reply that compares generations already counts as
  // stale when the lists start to change.
  ++generation_;
  friends.clear();
  friendRequests.clear();
  profileCache.clear();
  missingProfileIds.clear();
  // Set after the cache is emptied: a notifier on the revision that reads profiles finds none of
  // the old ones.
  profileRevision = 0;
  // Last, so that listeners see the finished reset.
  Q_EMIT stateReset();
}

core::Task<void> FriendService::loadFriends() {
  return api_->fetchFriends();
}
core::Task<void> FriendService::loadFriendRequests() {
  return api_->fetchFriendRequests();
}
core::Task<FriendRequestSendResult> FriendService::sendFriendRequest(QString userId) {
  return api_->sendFriendRequest(std::move(userId));
}
core::Task<QList<UserSearchResult>> FriendService::searchUsers(QString keyword) {
  return api_->searchUsers(std::move(keyword));
}
core::Task<bool> FriendService::handleFriendRequest(QString requestId, bool accept) {
  return api_->handleFriendRequest(std::move(requestId), accept);
}
core::Task<bool> FriendService::blockUser(QString userId) {
  return api_->blockUser(std::move(userId));
}
core::Task<bool> FriendService::deleteFriend(QString userId) {
  return api_->deleteFriend(std::move(userId));
}
core::Task<bool> FriendService::updateRemark(QString userId, QString remarkName) {
  return api_->updateRemark(std::move(userId), std::move(remarkName));
}
core::Task<bool> FriendService::setFriendPinned(QString userId, bool pinned) {
  return api_->setFriendPinned(std::move(userId), pinned);
}

core::Task<std::optional<QString>> FriendService::fetchUserProfile(QString userId) {
  return profiles_->fetchProfile(std::move(userId));
}
core::Task<void> FriendService::fetchUserProfilesBatch(QStringList userIds) {
  return profiles_->fetchProfiles(std::move(userIds));
}
std::optional<Friend> FriendService::friendById(const QString& userId) const {
  return profiles_->friendById(userId);
}
std::optional<QString> FriendService::remarkNameOf(const QString& userId) const {
  return profiles_->remarkNameOf(userId);
}
std::optional<QString> FriendService::displayNameOf(const QString& userId) const {
  return profiles_->displayNameOf(userId);
}
std::optional<QString> FriendService::usernameOf(const QString& userId) const {
  return profiles_->usernameOf(userId);
}
std::optional<QString> FriendService::avatarUrlFor(const QString& userId) const {
  return profiles_->avatarUrlFor(userId);
}
std::optional<QString> FriendService::introductionOf(const QString& userId) const {
  return profiles_->introductionOf(userId);
}
bool FriendService::isFriend(const QString& userId) const {
  return profiles_->isFriend(userId);
}

QString FriendService::errorMessage(const http::HttpError& error) {
  // The trimmed copy only decides whether there is a message. A message of blanks gives the
  // translated text, while " timeout " is returned with its spaces.
  const QString own = text::trimmed(error.message);
  const QString fallback = own.isEmpty() ? i18n::tr(u"common_unknown_error") : error.message;
  // A body that is not a JSON object, such as an HTML error page, is passed over and the fallback
  // stands.
  if (error.response && error.response->data.is_object())
    return http::bodyMessageOr(error.response->data, fallback);
  return fallback;
}

} // namespace yorb::contacts
