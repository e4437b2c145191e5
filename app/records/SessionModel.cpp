/*
 * Converts session rows to SessionModel values and back, and orders sessions for the list.
 * fromDbRow reads all fields through one RowReader, which remembers the first error, so the
 * outcome is tested once at the end. normalizeSessionRow works on the raw map instead: it filters
 * the keys, checks the integers and scales times, which fromDbRow does not do. A map with times in
 * seconds therefore has to be normalized before it is read as a record.
 */
#include "records/SessionModel.h"

#include "core/text/TextTrim.h"
#include "records/UnreadCountBounds.h"

#include <array>

namespace yorb::im {

namespace {

using Json = nlohmann::json;
using yorb::json::field;

// normalizeSessionRow drops every key not listed here, which is what keeps `is_visitor` out of a
// row.
constexpr std::array<const char*, 16> kColumns = {
    "session_id",       "title",         "type",          "peer_id",
    "peer_type",        "peer_nickname", "peer_username", "updated_at",
    "is_pinned",        "is_muted",      "pinned_at",     "friend_is_pinned",
    "friend_pinned_at", "unread_count",  "last_message",  "last_message_time"};

// Each name must also be in the list above, or its check is never reached. The flags belong here
// because they are already 1 or 0 when checked.
constexpr std::array<const char*, 9> kIntegerColumns = {
    "peer_type",        "updated_at",       "is_pinned",    "is_muted",         "pinned_at",
    "friend_is_pinned", "friend_pinned_at", "unread_count", "last_message_time"};

bool isOneOf(const std::string& key, const auto& keys) {
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

QString label(const char* key) {
  return QStringLiteral("SessionModel.") + QLatin1String(key);
}

// Reads one row field; the first error met is kept and later reads are skipped.
struct RowReader {
  // Only a reference, so the row must outlive the reader.
  const Json& row;
  // Empty as long as no read has failed.
  QString error;

  // Cannot fail. The default replaces only null: an empty text in the row stays empty.
  QString text(const char* key, const QString& absent = {}) const {
    const Json& v = field(row, key);
    return v.is_null() ? absent : yorb::json::textForm(v);
  }

  qint64 integer(const char* key) {
    const Json& v = field(row, key);
    // Skipping after an error keeps the first message from being overwritten by a later one.
    if (v.is_null() || !error.isEmpty()) return 0;
    const auto r = yorb::json::parseRequiredInt(v, label(key));
    if (!r.ok()) error = r.error;
    // The 0 after a failed parse only lets the caller carry on; fromDbRow discards the record
    // because `error` is set.
    return r.value.value_or(0);
  }

  bool boolean(const char* key) {
    const Json& v = field(row, key);
    if (v.is_null() || !error.isEmpty()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) {
      // Accepts the words in any case and with white space around them, so " TRUE " reads as true.
      // Other texts fall through to the integer test.
      const QString t = text::trimmed(yorb::json::textForm(v)).toLower();
      if (t == u"true" || t == u"1") return true;
      if (t == u"false" || t == u"0") return false;
    }
    const auto n = yorb::json::tryParseIntValue(v);
    // An empty optional equals neither number, so a value that is no integer ends in the error
    // below, as does a 2.
    if (n == 0 || n == 1) return *n == 1;
    error = label(key) + QStringLiteral(" expects bool/int(0|1), got ") + yorb::json::typeName(v);
    return false;
  }
};

// The test is on the optional and not on its content, so a patch holding false, 0 or an empty text
// does overwrite the field.
template <typename T> void apply(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

} // namespace

json::ReadResult<SessionModel> SessionModel::fromDbRow(const nlohmann::json& row) {
  if (!row.is_object())
    return json::ReadResult<SessionModel>::failure(
        QStringLiteral("SessionModel expects a map, got ") + yorb::json::typeName(row));
  RowReader r{row, {}};
  SessionModel s;
  s.sessionId = r.text("session_id");
  s.title = r.text("title");
  // A null type falls back to "private", the same default the field has.
  s.type = r.text("type", QStringLiteral("private"));
  s.peerId = r.text("peer_id");
  s.peerType = r.integer("peer_type");
  s.peerNickname = r.text("peer_nickname");
  s.peerUsername = r.text("peer_username");
  s.updatedAt = r.integer("updated_at");
  s.isPinned = r.boolean("is_pinned");
  s.isMuted = r.boolean("is_muted");
  s.pinnedAt = r.integer("pinned_at");
  s.friendIsPinned = r.boolean("friend_is_pinned");
  s.friendPinnedAt = r.integer("friend_pinned_at");
  s.isVisitor = r.boolean("is_visitor");
  // The count is bounded on this path only; copyWith takes the patch's count as it is.
  s.unreadCount = boundedUnreadCount(r.integer("unread_count"));
  s.lastMessage = r.text("last_message");
  s.lastMessageTime = r.integer("last_message_time");
  // Must come after the last read, since any of the integer or boolean reads above may have set
  // the error.
  if (!r.error.isEmpty()) return json::ReadResult<SessionModel>::failure(r.error);
  return json::ReadResult<SessionModel>::success(std::move(s));
}

nlohmann::ordered_json SessionModel::toMap() const {
  nlohmann::ordered_json m;
  m["session_id"] = sessionId.toStdString();
  m["title"] = title.toStdString();
  m["type"] = type.toStdString();
  m["peer_id"] = peerId.toStdString();
  m["peer_type"] = peerType;
  m["peer_nickname"] = peerNickname.toStdString();
  m["peer_username"] = peerUsername.toStdString();
  m["updated_at"] = updatedAt;
  m["is_pinned"] = isPinned;
  m["is_muted"] = isMuted;
  m["pinned_at"] = pinnedAt;
  m["friend_is_pinned"] = friendIsPinned;
  m["friend_pinned_at"] = friendPinnedAt;
  m["unread_count"] = unreadCount;
  m["last_message"] = lastMessage.toStdString();
  m["last_message_time"] = lastMessageTime;
  return m;
}

SessionModel SessionModel::copyWith(const SessionPatch& p) const {
  SessionModel s = *this;
  apply(s.title, p.title);
  apply(s.type, p.type);
  apply(s.peerId, p.peerId);
  apply(s.peerType, p.peerType);
  apply(s.peerNickname, p.peerNickname);
  apply(s.peerUsername, p.peerUsername);
  apply(s.updatedAt, p.updatedAt);
  apply(s.isPinned, p.isPinned);
  apply(s.isMuted, p.isMuted);
  apply(s.pinnedAt, p.pinnedAt);
  apply(s.friendIsPinned, p.friendIsPinned);
  apply(s.friendPinnedAt, p.friendPinnedAt);
  apply(s.isVisitor, p.isVisitor);
  apply(s.unreadCount, p.unreadCount);
  apply(s.lastMessage, p.lastMessage);
  apply(s.lastMessageTime, p.lastMessageTime);
  return s;
}

// Each step decides only when all earlier ones tie, and swapping the arguments flips the sign, as
// sorting requires.
int SessionModel::compareForList(const SessionModel& a, const SessionModel& b) {
  if (a.isPinned != b.isPinned) return a.isPinned ? -1 : 1;
  const qint64 ta = a.activityTime(), tb = b.activityTime();
  if (ta != tb) return ta > tb ? -1 : 1;
  // Pin time matters only at equal activity: of two pinned sessions active at 500 and 400, the
  // first leads even if the other was pinned later. Unpinned sessions skip this step, whatever pin
  // time they still carry.
  if (a.isPinned && a.pinnedAt != b.pinnedAt) return a.pinnedAt > b.pinnedAt ? -1 : 1;
  // The last tie-break makes the order definite: 0 is returned only for equal ids.
  const int c = a.sessionId.compare(b.sessionId); // UTF-16 code-unit order
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

json::ReadResult<nlohmann::json> normalizeSessionRow(const nlohmann::json& map) {
  using Result = json::ReadResult<nlohmann::json>;
  if (!map.is_object())
    return Result::failure(QStringLiteral("sessions expects a map, got ") +
                           yorb::json::typeName(map));
  nlohmann::json row = nlohmann::json::object();
  for (const auto& [key, raw] : map.items()) {
    if (!isOneOf(key, kColumns)) continue;
    // Converted before the integer check, so that a true in `is_pinned` is stored as 1.
    nlohmann::json v = raw.is_boolean() ? nlohmann::json(raw.get<bool>() ? 1 : 0) : raw;
    if (isOneOf(key, kIntegerColumns) && !v.is_null()) {
      const auto n = yorb::json::parseRequiredInt(v, QStringLiteral("sessions.") +
                                                         QString::fromStdString(key));
      if (!n.ok()) return Result::failure(n.error);
      // `friend_pinned_at` is not among these: it is checked as an integer but keeps its value.
      const bool isTime = key == "updated_at" || key == "pinned_at" || key == "last_message_time";
      v = isTime ? yorb::json::normalizeEpochMillis(*n) : *n;
    }
    // Only keys present in the map get here, so a partial map gives a partial row without defaults
    // filled in.
    row[key] = std::move(v);
  }
  return Result::success(std::move(row));
}

} // namespace yorb::im
