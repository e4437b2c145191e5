#pragma once

// FriendApi: the friend service's REST calls that load and change its lists, the user search and
// the friend pin. Every request goes through the service's own client, relative to its base URL.

#include "core/async/Task.h"
#include "records/FriendRecords.h"

#include <QList>
#include <QString>

#include <functional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::contacts {

class FriendService;

class FriendApi {
public:
  explicit FriendApi(FriendService& service) : service_(service) {}

  // Makes the service's client once and hands it to the binder.
  void init(const std::function<void(http::HttpClient*)>& bindHttpClient);

  // GET "/friends/list": the friends list replaced in server order; a failure keeps it.
  core::Task<void> fetchFriends();
  // GET "/friends/requests": the requests list replaced; a failure keeps it.
  core::Task<void> fetchFriendRequests();
  // POST "/friends/request"; on success the friends list is reloaded and checked for the user.
  core::Task<FriendRequestSendResult> sendFriendRequest(QString userId);
  // GET "/users/search"; an empty list on any failure.
  core::Task<QList<UserSearchResult>> searchUsers(QString keyword);
  // POST "/friends/handle"; on success the request's status is set and, on accept, the sender
  // becomes a friend at the front unless already one.
  core::Task<bool> handleFriendRequest(QString requestId, bool accept);
  // POST "/friends/block"; on success the user leaves both lists.
  core::Task<bool> blockUser(QString userId);
  // DELETE "/friends/" + the id as one path segment; on success the user leaves both lists.
  core::Task<bool> deleteFriend(QString userId);
  // POST "/friends/remark"; on success the returned friend replaces the one with its user id.
  core::Task<bool> updateRemark(QString userId, QString remarkName);
  // POST "/friends/pin"; changes nothing locally.
  core::Task<bool> setFriendPinned(QString userId, bool pinned);

private:
  FriendService& service_;
};

} // namespace yorb::contacts
