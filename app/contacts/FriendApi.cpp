/*
 * Sends the friend service's requests over its HTTP client and folds successful replies into its
 * lists. One helper turns each reply, or a missing client, into a FriendReply, and failures then
 * go to reportFriendFailure with a style chosen per action. Methods that write to the lists after
 * waiting compare the state generation taken before the request with the current one, so a late
 * reply does not land in state that has changed since. Sending a friend request edits no list
 * itself: it awaits fetchFriends and then looks the user up.
 */
#include "contacts/FriendApi.h"

#include "contacts/FriendReply.h"
#include "contacts/FriendService.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::contacts {

namespace {

using json::field;
using json::Json;

// The call of one request, with the reply classified. Without a client (the service was never
// initialised) nothing is sent.
core::Task<FriendReply> call(http::HttpClient* client, http::HttpRequestOptions options) {
  // A null client takes the same path as an unreadable reply, so callers need no check of their
  // own: the failure is logged and never toasted.
  if (!client) co_return FriendReply::unreadable(QStringLiteral("the service has no HTTP client"));
  // The options are a by-value parameter, so they live in the coroutine frame and no caller has to
  // keep them alive during the wait.
  const http::HttpResult result = co_await client->request(std::move(options));
  co_return FriendReply::of(result);
}

http::HttpRequestOptions request(QByteArray method, QString path, http::HttpBody body = {},
                                 QList<QPair<QString, QString>> query = {}) {
  http::HttpRequestOptions options;
  options.method = std::move(method);
  options.path = std::move(path);
  options.body = std::move(body);
  options.query = std::move(query);
  return options;
}

void toastInvalidTarget() {
  core::requestToast(i18n::tr(u"friend_invalid_target_user"), true);
}

// Every friend with that user id and every request from that user go.
void removeUser(FriendService& service, const QString& userId) {
  service.friends.removeWhere([&userId](const Friend& f) { return f.userId == userId; });
  service.friendRequests.removeWhere(
      [&userId](const FriendRequest& r) { return r.fromUserId == userId; });
}

// With both flags off a refusal leaves neither log line nor toast; HTTP errors and unreadable
// replies are still logged, because the style does not govern those lines.
constexpr FriendFailureStyle kLoggedOnly{false, false};

} // namespace

void FriendApi::init(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  // A later call returns here, so its binder is not invoked and the first client stays in use.
  if (service_.httpClient_) return;
  service_.httpClient_ =
      new http::HttpClient(http::HttpClientOptions::serviceDefaults(), &service_);
  // The client is stored before this call, so a binder that asks the service for its client
  // already gets it. An empty binder is skipped.
  if (bindHttpClient) bindHttpClient(service_.httpClient_);
}

core::Task<void> FriendApi::fetchFriends() {
  co_await core::bindTo(&service_);
  // Must be read before the wait. If it is 4 here and the service stands at 5 when the reply
  // arrives, the loaded list is dropped.
  const quint64 generation = service_.stateGeneration();
  FriendReply reply = co_await call(service_.httpClient(), request("GET", "/friends/list"));
  if (reply.ok()) {
    auto list = readRecordList<Friend>(field(reply.data(), "list"));
    // Turns a successful reply with an unreadable list into a failure, so the report at the end
    // logs the reading error. The old list stays, since only a fully read one replaces it.
    if (!list.ok()) reply = FriendReply::unreadable(list.error);
    if (list.ok() && generation == service_.stateGeneration())
      service_.friends.replaceAll(std::move(*list.value));
  }
  reportFriendFailure(QStringLiteral("Load friend list"), reply, kLoggedOnly);
}

core::Task<void> FriendApi::fetchFriendRequests() {
  co_await core::bindTo(&service_);
  const quint64 generation = service_.stateGeneration();
  FriendReply reply = co_await call(service_.httpClient(), request("GET", "/friends/requests"));
  if (reply.ok()) {
    auto list = readRecordList<FriendRequest>(field(reply.data(), "list"));
    if (!list.ok()) reply = FriendReply::unreadable(list.error);
    // The generation is checked apart from the reading error: an outdated but readable list is
    // dropped without being reported as a failure.
    if (list.ok() && generation == service_.stateGeneration())
      service_.friendRequests.replaceAll(std::move(*list.value));
  }
  reportFriendFailure(QStringLiteral("Load friend requests"), reply, kLoggedOnly);
}

core::Task<FriendRequestSendResult> FriendApi::sendFriendRequest(QString userId) {
  co_await core::bindTo(&service_);
  const QString target = text::trimmed(userId);
  // Checked before anything is sent, so an id of blanks costs no request and ends in the toast.
  if (target.isEmpty()) {
    toastInvalidTarget();
    co_return FriendRequestSendResult{};
  }
  http::JsonBody body{{"message", ""}, {"to_user_id", userId.toStdString()}};
  const FriendReply reply =
      co_await call(service_.httpClient(), request("POST", "/friends/request", std::move(body)));
  if (!reply.ok()) {
    reportFriendFailure(QStringLiteral("Send friend request"), reply);
    co_return FriendRequestSendResult{};
  }
  // The reload reports its own failure and gives nothing back. If it fails, the list keeps its
  // earlier content and the lookup below answers from that, while the first value stays true
  // because the request itself was accepted.
  co_await fetchFriends();
  co_return FriendRequestSendResult{true, service_.isFriend(target)};
}

core::Task<QList<UserSearchResult>> FriendApi::searchUsers(QString keyword) {
  co_await core::bindTo(&service_);
  QList<QPair<QString, QString>> query{{QStringLiteral("keyword"), keyword}};
  FriendReply reply =
      co_await call(service_.httpClient(), request("GET", "/users/search", {}, std::move(query)));
  if (reply.ok()) {
    auto list = readRecordList<UserSearchResult>(field(reply.data(), "list"));
    // Results go straight to the caller and not into the service, so no generation check is needed
    // here.
    if (list.ok()) co_return std::move(*list.value);
    reply = FriendReply::unreadable(list.error);
  }
  reportFriendFailure(QStringLiteral("Search users"), reply, kLoggedOnly);
  co_return QList<UserSearchResult>();
}

core::Task<bool> FriendApi::handleFriendRequest(QString requestId, bool accept) {
  co_await core::bindTo(&service_);
  const quint64 generation = service_.stateGeneration();
  http::JsonBody body{{"request_id", requestId.toStdString()}, {"accept", accept}};
  const FriendReply reply =
      co_await call(service_.httpClient(), request("POST", "/friends/handle", std::move(body)));
  if (!reply.ok()) {
    reportFriendFailure(QStringLiteral("Handle friend request"), reply);
    co_return false;
  }
  // The server has already handled the request, so the answer is true even though the local lists
  // are left alone.
  if (generation != service_.stateGeneration()) co_return true;
  // Looked up after the wait, because events or a reload may have moved or removed the row
  // meanwhile. Without a row there is no sender data to build a friend from, so nothing more is
  // done.
  const qsizetype row = service_.friendRequests.indexOfRequest(requestId);
  if (row < 0) co_return true;
  const FriendRequest handled = service_.friendRequests.at(row).withStatus(
      accept ? kFriendRequestAccepted : kFriendRequestRejected);
  service_.friendRequests.replaceAt(row, handled);
  // The sender may already be listed, for instance through a friend_added event that came before
  // this reply; the check avoids a second entry.
  if (accept && service_.friends.indexOfUser(handled.fromUserId) < 0) {
    // Only the four fields a request carries are filled in; the others keep their defaults until a
    // fuller record replaces this one.
    Friend added;
    added.userId = handled.fromUserId;
    added.username = handled.username;
    added.nickname = handled.nickname;
    added.avatarUrl = handled.avatarUrl;
    service_.friends.insertFront(std::move(added));
  }
  co_return true;
}

core::Task<bool> FriendApi::blockUser(QString userId) {
  co_await core::bindTo(&service_);
  const QString target = text::trimmed(userId);
  if (target.isEmpty()) {
    toastInvalidTarget();
    co_return false;
  }
  const quint64 generation = service_.stateGeneration();
  http::JsonBody body{{"blocked_user_id", target.toStdString()}};
  const FriendReply reply =
      co_await call(service_.httpClient(), request("POST", "/friends/block", std::move(body)));
  if (!reply.ok()) {
    reportFriendFailure(QStringLiteral("Block user"), reply);
    co_return false;
  }
  // A changed generation skips only the local removal; the block succeeded on the server, so the
  // result is still true.
  if (generation == service_.stateGeneration()) removeUser(service_, target);
  co_return true;
}

core::Task<bool> FriendApi::deleteFriend(QString userId) {
  co_await core::bindTo(&service_);
  const quint64 generation = service_.stateGeneration();
  const FriendReply reply =
      co_await call(service_.httpClient(),
                    request("DELETE", QStringLiteral("/friends/") + http::pathSegment(userId)));
  if (!reply.ok()) {
    reportFriendFailure(QStringLiteral("Delete friend"), reply);
    co_return false;
  }
  if (generation == service_.stateGeneration()) removeUser(service_, userId);
  co_return true;
}

core::Task<bool> FriendApi::updateRemark(QString userId, QString remarkName) {
  co_await core::bindTo(&service_);
  const QString target = text::trimmed(userId);
  if (target.isEmpty()) {
    toastInvalidTarget();
    co_return false;
  }
  const quint64 generation = service_.stateGeneration();
  http::JsonBody body{{"friend_user_id", target.toStdString()},
                      {"remark_name", remarkName.toStdString()}};
  FriendReply reply =
      co_await call(service_.httpClient(), request("POST", "/friends/remark", std::move(body)));
  // A success without a data object is accepted as it is: the result is true and the list stays
  // unchanged.
  if (reply.ok() && reply.data().is_object()) {
    auto updated = Friend::fromJson(reply.data());
    if (!updated.ok()) {
      // Makes the method return false and logs the reading error; this kind of failure shows no
      // toast.
      reply = FriendReply::unreadable(updated.error);
    } else if (generation == service_.stateGeneration()) {
      // A friend not in the list is put at the front instead of being ignored.
      service_.friends.upsert(std::move(*updated.value));
    }
  }
  reportFriendFailure(QStringLiteral("Update friend remark"), reply);
  co_return reply.ok();
}

core::Task<bool> FriendApi::setFriendPinned(QString userId, bool pinned) {
  co_await core::bindTo(&service_);
  const QString target = text::trimmed(userId);
  if (target.isEmpty()) co_return false;
  http::JsonBody body{{"friend_user_id", target.toStdString()}, {"is_pinned", pinned}};
  const FriendReply reply =
      co_await call(service_.httpClient(), request("POST", "/friends/pin", std::move(body)));
  // A refusal is logged but nothing is toasted, unlike the default style of the other changing
  // calls.
  reportFriendFailure(QStringLiteral("Set friend pinned"), reply, {true, false});
  co_return reply.ok();
}

} // namespace yorb::contacts
