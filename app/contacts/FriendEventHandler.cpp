/*
 * Routes one event by its name to a change of the friends list or the requests list. Events that
 * carry an object are read completely before a list is touched, so a reading error leaves the
 * lists as they were. The return value carries only such errors: an event that is unknown or lacks
 * its data ends in none, just like one that was applied.
 */
#include "contacts/FriendEventHandler.h"

#include "contacts/FriendService.h"
#include "records/FriendRecords.h"

namespace yorb::contacts {

namespace {

using json::field;
using json::Json;

} // namespace

std::optional<QString> FriendEventHandler::apply(const Json& event) {
  const QString name = json::textForm(field(event, "event"));
  if (name == QLatin1String("friend_request_received")) {
    const Json& object = field(event, "request");
    if (!object.is_object()) return std::nullopt;
    auto request = FriendRequest::fromJson(object);
    if (!request.ok()) return request.error;
    // The row is found before the record is moved into the list, since the move gives its contents
    // away.
    const qsizetype row = service_.friendRequests.indexOfRequest(request->id);
    if (row < 0)
      service_.friendRequests.insertFront(std::move(*request.value));
    else
      service_.friendRequests.replaceAt(row, std::move(*request.value));
    return std::nullopt;
  }
  if (name == QLatin1String("friend_request_handled")) {
    const QString id = json::trimmedOrEmpty(field(event, "request_id"));
    // A missing or unreadable status becomes -1 and the event is then ignored, as is any other
    // negative number; 0 and above are passed on.
    const qint64 status = json::parseIntOr(field(event, "status"), -1);
    if (id.isEmpty() || status < 0) return std::nullopt;
    const qsizetype row = service_.friendRequests.indexOfRequest(id);
    if (row >= 0)
      service_.friendRequests.replaceAt(row, service_.friendRequests.at(row).withStatus(status));
    return std::nullopt;
  }
  // Both names carry a whole friend, so one upsert serves both, and a remark update for an
  // unlisted friend adds that friend at the front.
  if (name == QLatin1String("friend_added") || name == QLatin1String("friend_remark_updated")) {
    const Json& object = field(event, "friend");
    if (!object.is_object()) return std::nullopt;
    auto added = Friend::fromJson(object);
    if (!added.ok()) return added.error;
    service_.friends.upsert(std::move(*added.value));
    return std::nullopt;
  }
  if (name == QLatin1String("friend_deleted")) {
    const QString id = json::trimmedOrEmpty(field(event, "friend_user_id"));
    if (id.isEmpty()) return std::nullopt;
    service_.friends.removeWhere([&id](const Friend& f) { return f.userId == id; });
  }
  return std::nullopt;
}

} // namespace yorb::contacts
