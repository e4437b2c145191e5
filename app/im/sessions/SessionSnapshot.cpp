/*
 * Turns the service's session JSON into snapshots. Values are read leniently, and an element is
 * dropped just for not being an object or for lacking an id; snapshotsFrom applies this to a whole
 * array.
 */
#include "im/sessions/SessionSnapshot.h"

#include "core/json/JsonReaders.h"
#include "im/sessions/SessionFields.h"
#include "records/UnreadCountBounds.h"

namespace yorb::im {

namespace {

using json::field;
using Json = nlohmann::json;

qint64 timeOf(const Json& value) {
  return json::normalizeEpochMillis(json::asIntLoose(value));
}

} // namespace

std::optional<SessionSnapshot> SessionSnapshot::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  SessionSnapshot s;
  s.sessionId = json::trimmedOrEmpty(field(value, "session_id"));
  // Tested after trimming, so an id made of spaces counts as missing too.
  if (s.sessionId.isEmpty()) return std::nullopt;
  s.type = sessionTypeFromWire(field(value, "session_type"));
  s.updatedAt = timeOf(field(value, "updated_at"));
  s.unread = boundedUnreadCount(json::asIntLoose(field(value, "unread")));
  s.lastMessage = json::textForm(field(value, "last_msg"));
  s.isPinned = json::asBoolLoose(field(value, "is_pinned"));
  s.pinnedAt = timeOf(field(value, "pinned_at"));
  s.isMuted = json::asBoolLoose(field(value, "is_muted"));
  s.friendIsPinned = json::asBoolLoose(field(value, "friend_is_pinned"));
  s.friendPinnedAt = timeOf(field(value, "friend_pinned_at"));
  s.isVisitor = json::asBoolLoose(field(value, "is_visitor"));
  s.title = json::trimmedOrEmpty(field(value, "title"));
  // Without a peer object the peer fields keep their defaults: empty texts and type 0.
  const Json& peer = field(value, "peer");
  if (peer.is_object()) {
    s.peerId = json::trimmedOrEmpty(field(peer, "id"));
    s.peerNickname = json::trimmedOrEmpty(field(peer, "nickname"));
    s.peerUsername = json::trimmedOrEmpty(field(peer, "username"));
    s.peerType = json::asIntLoose(field(peer, "type"));
  }
  return s;
}

// Dropped elements leave no gap: three elements with a bad second one give two snapshots, so
// positions need not match the array. Repeated ids are kept, and anything but an array gives an
// empty list.
QList<SessionSnapshot> snapshotsFrom(const Json& list) {
  QList<SessionSnapshot> out;
  if (!list.is_array()) return out;
  for (const Json& element : list)
    if (auto s = SessionSnapshot::fromJson(element)) out.append(std::move(*s));
  return out;
}

} // namespace yorb::im
