/*
 * Prepares message maps for the `messages` table and puts stored rows in order. toMessageRow
 * filters and converts one map, using messageContentOf so that the stored text agrees with the
 * shown one; sortMessageRows checks a batch of rows and sorts them by time and id. Both stop at
 * the first bad integer and return its error instead of a partial result.
 */
#include "records/MessageRows.h"

#include "core/text/TextTrim.h"
#include "records/MessageModel.h"

#include <algorithm>
#include <array>

namespace yorb::im {

namespace {

using Json = nlohmann::json;

// toMessageRow drops every key that is not listed here, so a new column has to be added, and also
// to the list below when it holds integers.
constexpr std::array<std::string_view, 14> kColumns = {
    "msg_id",    "session_id", "sender_id",         "sender_type", "msg_type",
    "content",   "extra",      "quoted_message_id", "status",      "agent_delivery_status",
    "local_seq", "inbox_seq",  "created_at",        "visible_to"};

constexpr std::array<std::string_view, 4> kIntegerColumns = {"sender_type", "msg_type", "inbox_seq",
                                                             "created_at"};

bool contains(const auto& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

json::ReadResult<qint64> columnInt(const Json& v, const std::string& column) {
  return yorb::json::parseRequiredInt(v,
                                      QStringLiteral("messages.") + QString::fromStdString(column));
}

// Invalid UTF-8 is written as the replacement character; the default handler would throw.
std::string jsonText(const Json& v) {
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

json::ReadResult<Json> toMessageRow(const Json& map) {
  using Result = json::ReadResult<Json>;
  if (!map.is_object())
    return Result::failure(QStringLiteral("messages expects a map, got ") +
                           yorb::json::typeName(map));
  Json row = Json::object();
  for (const auto& [key, raw] : map.items()) {
    if (!contains(kColumns, key)) continue;
    // Done before the integer check, so true in an integer column passes as 1.
    Json v = raw.is_boolean() ? Json(raw.get<bool>() ? 1 : 0) : raw;
    if (key == "extra" && v.is_object()) {
      v = jsonText(v);
    } else if (key == "visible_to" && v.is_array()) {
      v = jsonText(v);
    } else if (contains(kIntegerColumns, key) && !v.is_null()) {
      const auto n = columnInt(v, key);
      if (!n.ok()) return Result::failure(n.error);
      // Only the time is scaled; the other integers are stored as parsed.
      v = key == "created_at" ? yorb::json::normalizeEpochMillis(*n) : *n;
    }
    row[key] = std::move(v);
  }
  // The row keeps the text the message shows: an object or a list as its JSON text, and for a
  // blank content the map's fallback text, which has no column of its own. `extra` is stored, so
  // its fallbacks are left to the reader.
  const Json& content = yorb::json::field(map, "content");
  // For example, {"content": " ", "summary": "Hi"} stores "Hi" as the content.
  if (!content.is_string() || text::isBlank(yorb::json::textForm(content))) {
    const QString shown = messageContentOf(map, Json::object());
    // A map with neither content nor fallback text (an update of other columns) sets no content.
    if (!content.is_null() || !shown.isEmpty()) row["content"] = shown.toStdString();
  }
  return Result::success(std::move(row));
}

json::ReadResult<Json> toMessageRow(const nlohmann::ordered_json& map) {
  return toMessageRow(Json(map));
}

json::ReadResult<std::vector<Json>> sortMessageRows(const std::vector<Json>& rows) {
  // The explicit copy is a temporary and so selects the overload below; passing `rows` itself
  // would call this function again without end.
  return sortMessageRows(std::vector<Json>(rows));
}

json::ReadResult<std::vector<Json>> sortMessageRows(std::vector<Json>&& rows) {
  using Result = json::ReadResult<std::vector<Json>>;
  // Holds the sort keys ready-made, so that comparisons need not read JSON.
  struct Keyed {
    qint64 createdAt;
    QString msgId;
    Json row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (Json& source : rows) {
    // Rows are moved out one by one, so after a failure the caller's vector has already lost the
    // earlier ones. An element that is no object becomes an empty row and meets the same time
    // check.
    Json row = source.is_object() ? std::move(source) : Json::object();
    const auto created = columnInt(yorb::json::field(row, "created_at"), "created_at");
    if (!created.ok()) return Result::failure(created.error);
    const qint64 createdAt = yorb::json::normalizeEpochMillis(*created);
    row["created_at"] = createdAt;
    // Checked only; the value in the row is left as it was.
    if (const Json& type = yorb::json::field(row, "msg_type"); !type.is_null()) {
      const auto n = columnInt(type, "msg_type");
      if (!n.ok()) return Result::failure(n.error);
    }
    QString id = yorb::json::textForm(yorb::json::field(row, "msg_id"));
    keyed.push_back({createdAt, std::move(id), std::move(row)});
  }
  // Rows equal in both time and id keep their incoming order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    // The ids compare as text, so at equal times "10" comes before "9".
    return a.msgId < b.msgId;
  });
  std::vector<Json> sorted;
  sorted.reserve(keyed.size());
  for (Keyed& k : keyed)
    sorted.push_back(std::move(k.row));
  return Result::success(std::move(sorted));
}

} // namespace yorb::im
