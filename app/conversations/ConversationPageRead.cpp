// The reading of a conversation page's body, apart from its request so that it builds without the
// chat service.
#include "conversations/ConversationPage.h"

#include "core/text/TextTrim.h"
#include "records/UnreadCountBounds.h"

namespace yorb::conversations {

namespace {

using Json = nlohmann::json;
using json::field;

// Read as milliseconds this is a day in 1973, read as seconds a year past 5000, so present-day
// times in either unit fall clearly on one side.
constexpr qint64 kSecondsBelow = 100000000000LL; // 10^11

// Keeps a missing value apart from an empty text, which a plain QString reading would merge.
std::optional<QString> optionalText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return json::textForm(value);
}

// `peer`'s key when `peer` is an object that holds it, else the flat key.
const Json& peerField(const Json& object, const char* key, const char* flatKey) {
  // The choice is made by the object, not by the key: with `peer` an object that lacks `type`, a
  // flat `peer_type` of 2 is ignored and the peer type falls back to 0.
  const Json& peer = field(object, "peer");
  if (peer.is_object()) return field(peer, key);
  return field(object, flatKey);
}

// Collects the first integer error of an entry, so the reading stays one flat list of fields.
struct IntReader {
  // Held by reference, so the entry has to outlive the reader.
  const Json& object;
  QString error;
  qint64 read(const Json& value, const char* key, qint64 fallback) {
    json::ReadResult<qint64> r = Conversation::readInt(value, key, fallback);
    // Later errors do not replace the first, and the fallback stands in for the bad value so that
    // the remaining fields can still be read.
    if (!r.ok() && error.isEmpty()) error = r.error;
    return r.value.value_or(fallback);
  }
  qint64 operator()(const char* key, qint64 fallback) {
    return read(field(object, key), key, fallback);
  }
};

} // namespace

json::ReadResult<qint64> Conversation::readInt(const Json& value, const char* key,
                                               qint64 fallback) {
  if (value.is_null()) return json::ReadResult<qint64>::success(fallback);
  return json::parseRequiredInt(value, QStringLiteral("Conversation.") + QLatin1String(key));
}

// A value without an integer reading counts as false, so a malformed flag does not fail the page
// as a malformed integer does.
bool Conversation::readBool(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  const std::optional<qint64> n = json::tryParseIntValue(value);
  return n && *n != 0;
}

qint64 Conversation::normalizeTime(qint64 value) {
  if (value <= 0) return 0;
  // 1700000000 becomes 1700000000000, while 1700000000000 is kept as it is.
  return value < kSecondsBelow ? value * 1000 : value;
}

json::ReadResult<Conversation> Conversation::fromJson(const Json& object) {
  Conversation c;
  IntReader integer{object, {}};
  c.groupKey = json::textForm(field(object, "group_key"));
  c.conversationType = optionalText(field(object, "conversation_type"));
  c.latestSessionId = json::textForm(field(object, "latest_session_id"));
  c.title = optionalText(field(object, "title"));
  c.peerId = optionalText(peerField(object, "id", "peer_id"));
  // Labelled `type` wherever the value came from.
  c.peerType = integer.read(peerField(object, "type", "peer_type"), "type", 0);
  c.peerNickname = optionalText(peerField(object, "nickname", "peer_nickname"));
  c.peerUsername = optionalText(peerField(object, "username", "peer_username"));
  c.sessionType = integer("session_type", 1);
  c.isVisitor = readBool(field(object, "is_visitor"));
  c.lastMessage = optionalText(field(object, "last_msg"));
  c.lastMessageTime = normalizeTime(integer("last_msg_time", 0));
  c.unread = im::boundedUnreadCount(integer("unread", 0));
  c.badgeUnread = im::boundedUnreadCount(integer("badge_unread", 0));
  c.updatedAt = normalizeTime(integer("updated_at", 0));
  c.latestActiveAt = normalizeTime(integer("latest_active_at", 0));
  c.isPinned = readBool(field(object, "is_pinned"));
  c.pinnedAt = normalizeTime(integer("pinned_at", 0));
  c.isMuted = readBool(field(object, "is_muted"));
  c.threadCount = integer("thread_count", 1);
  // Tested once after all fields; an entry with any malformed integer is given up as a whole,
  // fallbacks included.
  if (!integer.error.isEmpty()) return json::ReadResult<Conversation>::failure(integer.error);
  return json::ReadResult<Conversation>::success(std::move(c));
}

im::SessionModel Conversation::toSessionModel() const {
  im::SessionModel s;
  // Either sign is enough: an entry without `conversation_type` but with `session_type` 2 is a
  // group. Everything else becomes private, whatever its type text says.
  const bool group = conversationType == QStringLiteral("group") || sessionType == 2;
  s.type = group ? QStringLiteral("group") : QStringLiteral("private");
  s.sessionId = latestSessionId;
  s.title = title.value_or(QString());
  s.peerId = peerId.value_or(QString());
  s.peerType = peerType;
  s.peerNickname = peerNickname.value_or(QString());
  s.peerUsername = peerUsername.value_or(QString());
  // normalizeTime leaves 0 for a missing time, so 0 here means that no activity time was given.
  s.updatedAt = latestActiveAt >= 1 ? latestActiveAt : updatedAt;
  // A group is pinned by its session, a private peer as a friend.
  if (group) {
    s.isPinned = isPinned;
    s.pinnedAt = pinnedAt;
  } else {
    s.friendIsPinned = isPinned;
    s.friendPinnedAt = pinnedAt;
  }
  s.isMuted = isMuted;
  s.isVisitor = isVisitor;
  s.unreadCount = unread;
  s.lastMessage = lastMessage.value_or(QString());
  // Needs s.updatedAt from above. With no message time and a latestActiveAt of 1700000000000, both
  // times become 1700000000000.
  s.lastMessageTime = lastMessageTime > 0 ? lastMessageTime : s.updatedAt;
  return s;
}

json::ReadResult<ConversationPage> readConversationPage(const Json& body) {
  ConversationPage page;
  page.statusCode = 200;
  const Json& data = field(body, "data");
  const Json& list = field(data, "list");
  // A body without a list is still a successful reading, of a page whose own `success` stays
  // false; fetchConversations returns it without a log line.
  if (!data.is_object() || !list.is_array())
    return json::ReadResult<ConversationPage>::success(page);
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    json::ReadResult<Conversation> c = Conversation::fromJson(entry);
    // One malformed integer discards the entries read so far as well. This comes before the key
    // test, so an entry that would have been dropped can fail the page too.
    if (!c.ok()) return json::ReadResult<ConversationPage>::failure(c.error);
    if (text::isBlank(c->groupKey) || text::isBlank(c->latestSessionId)) continue;
    page.items.append(*c);
  }
  page.success = true;
  // Taken from the service as sent. Dropped entries do not change it, so a page can hold few items
  // or none and still have more to follow.
  page.hasMore = json::toBoolLoose(field(data, "has_more"));
  page.nextCursor = json::textForm(field(data, "next_cursor"));
  return json::ReadResult<ConversationPage>::success(std::move(page));
}

} // namespace yorb::conversations
