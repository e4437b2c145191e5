#include "store/MessageRowBinder.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/MessageModel.h"
#include "store/LocalDbSchema.h"

#include <sqlite3.h>

#include <limits>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

const Json kNull;

constexpr int kExtra = 6;
constexpr int kContent = 5;
constexpr int kVisibleTo = 13;

bool isIntegerColumn(int column) {
  // sender_type, msg_type, inbox_seq, created_at
  return column == 3 || column == 4 || column == 11 || column == 12;
}

int columnIndex(const std::string& key) {
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i)
    if (schema::kMessageColumns[i].size() == key.size() && schema::kMessageColumns[i] == key)
      return int(i);
  return -1;
}

// Blank as the text readers see it; ASCII decides without a conversion.
bool isBlankUtf8(std::string_view s) {
  bool ascii = true;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      ascii = false;
      continue;
    }
    if (!(b == 0x20 || (b >= 0x09 && b <= 0x0D))) return false;
  }
  if (ascii) return true;
  return text::isBlank(QString::fromUtf8(s.data(), qsizetype(s.size())));
}

} // namespace

bool MessageRowBinder::collect(const Json& map, QString* error) {
  mask_ = 0;
  if (!map.is_object()) {
    *error = QStringLiteral("messages expects a map, got ") + json::typeName(map);
    return false;
  }
  // One walk over the map finds every field this row needs: a lookup by key would walk its tree
  // again for each.
  content_ = clientMsgId_ = msgId_ = sessionId_ = &kNull;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string& key = it.key();
    const int column = columnIndex(key);
    if (column < 0) {
      if (key == "client_msg_id") clientMsgId_ = &*it;
      continue;
    }
    if (column == 0) msgId_ = &*it;
    if (column == 1) sessionId_ = &*it;
    if (column == kContent) content_ = &*it;
    // A boolean is 1 or 0 before anything else (a time given as true is then scaled like 1).
    Json asNumber;
    if (it->is_boolean()) asNumber = it->get<bool>() ? 1 : 0;
    const Json& raw = it->is_boolean() ? asNumber : *it;
    Value& v = values_[std::size_t(column)];
    v.kind = Kind::null;
    v.ownedText.clear();
    if ((column == kExtra && raw.is_object()) || (column == kVisibleTo && raw.is_array())) {
      v.kind = Kind::owned;
      v.ownedText.assign(jsonText(raw));
    } else if (isIntegerColumn(column) && raw.is_number_integer()) {
      v.kind = Kind::integer;
      v.integer = column == 12 ? json::normalizeEpochMillis(raw.get<std::int64_t>())
                               : raw.get<std::int64_t>();
    } else if (isIntegerColumn(column) && !raw.is_null()) {
      const auto n = json::parseRequiredInt(
          raw, QStringLiteral("messages.") + QLatin1String(schema::kMessageColumns[column].data(),
                                                           schema::kMessageColumns[column].size()));
      if (!n.ok()) {
        *error = n.error;
        return false;
      }
      v.kind = Kind::integer;
      v.integer = column == 12 ? json::normalizeEpochMillis(*n) : *n;
    } else {
      switch (raw.type()) {
      case Json::value_t::number_integer:
        v.kind = Kind::integer;
        v.integer = raw.get<std::int64_t>();
        break;
      case Json::value_t::number_unsigned:
        if (raw.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
          v.kind = Kind::integer;
          v.integer = std::int64_t(raw.get<std::uint64_t>());
        } else {
          v.kind = Kind::owned; // beyond 64-bit signed: the digits as text
          v.ownedText = raw.dump();
        }
        break;
      case Json::value_t::number_float:
        v.kind = Kind::real;
        v.real = raw.get<double>();
        break;
      case Json::value_t::string:
        v.kind = Kind::text;
        v.view = raw.get_ref<const std::string&>();
        break;
      case Json::value_t::array:
      case Json::value_t::object:
        v.kind = Kind::owned;
        v.ownedText.assign(jsonText(raw));
        break;
      case Json::value_t::binary:
        v.kind = Kind::blob;
        v.raw = &raw;
        break;
      default:
        v.kind = Kind::null;
        break;
      }
    }
    mask_ |= 1u << column;
  }
  // The row keeps the text the message shows (see im::toMessageRow): a blank or non-text content
  // takes the map's fallback text; a map with neither sets no content.
  const Json& content = *content_;
  if (!content.is_string() || isBlankUtf8(content.get_ref<const std::string&>())) {
    const QString shown = im::messageContentOf(map, Json::object());
    if (!content.is_null() || !shown.isEmpty()) {
      Value& v = values_[kContent];
      v.kind = Kind::owned;
      v.ownedText = shown.toStdString();
      mask_ |= 1u << kContent;
    }
  }
  if (mask_ == 0) {
    *error = QStringLiteral("messages row has no column");
    return false;
  }
  return true;
}

// As Json::dump(-1, ' ', false, replace) writes it. One writer and its buffer serve the whole
// batch: dump() would set up a writer (reading the locale) and a string for every row.
const std::string& MessageRowBinder::jsonText(const Json& value) {
  if (!jsonWriter_)
    jsonWriter_ = std::make_unique<JsonWriter>(
        std::make_shared<nlohmann::detail::output_string_adapter<char>>(jsonBuffer_), ' ',
        Json::error_handler_t::replace);
  jsonBuffer_.clear();
  jsonWriter_->dump(value, false, false, 0);
  return jsonBuffer_;
}

// The column list comes from the schema's constants, never from the map's keys.
std::string MessageRowBinder::statementText(std::uint32_t mask) const {
  std::string columns;
  std::string marks;
  std::string updates;
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += schema::kMessageColumns[i];
    marks += '?';
    if (i == 0) continue;
    if (!updates.empty()) updates += ", ";
    updates.append(schema::kMessageColumns[i])
        .append(" = excluded.")
        .append(schema::kMessageColumns[i]);
  }
  if (mode_ == Mode::replace || !(mask & 1u))
    return "INSERT OR REPLACE INTO messages (" + columns + ") VALUES (" + marks + ")";
  if (updates.empty())
    return "INSERT INTO messages (" + columns + ") VALUES (" + marks +
           ") ON CONFLICT(msg_id) DO NOTHING";
  return "INSERT INTO messages (" + columns + ") VALUES (" + marks +
         ") ON CONFLICT(msg_id) DO UPDATE SET " + updates;
}

void MessageRowBinder::bind(SqliteStatement& st, std::uint32_t mask) {
  int index = 1;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    const Value& v = values_[i];
    switch (v.kind) {
    case Kind::null:
      st.bindNull(index);
      break;
    case Kind::integer:
      st.bind(index, v.integer);
      break;
    case Kind::real:
      st.bind(index, v.real);
      break;
    case Kind::text:
      st.bindUnowned(index, v.view);
      break;
    case Kind::owned:
      st.bindUnowned(index, v.ownedText);
      break;
    case Kind::blob:
      st.bind(index, *v.raw);
      break;
    }
    ++index;
  }
}

// The service's copy of a message sent from here stands for its local stub, which goes in the
// same transaction: the message never shows twice, and its text is never without a row.
void MessageRowBinder::replaceOwnStub() {
  const Json& client = *clientMsgId_;
  const Json& id = *msgId_;
  const Json& session = *sessionId_;
  if (!client.is_string() || !id.is_string() || !session.is_string()) return;
  const QString clientMsgId = text::trimmed(QString::fromStdString(client.get<std::string>()));
  if (clientMsgId.isEmpty() || id.get_ref<const std::string&>().empty()) return;
  SqliteStatement& st = db_.statementFor(
      "DELETE FROM messages WHERE local_seq = ? AND session_id = ? AND msg_id <> ?");
  SqliteDatabase::StatementLease lease(st);
  st.bind(1, clientMsgId);
  st.bindUnowned(2, session.get_ref<const std::string&>());
  st.bindUnowned(3, id.get_ref<const std::string&>());
  st.run();
}

bool MessageRowBinder::store(const Json& map, QString* error) {
  if (!collect(map, error)) return false;
  replaceOwnStub();
  // A batch nearly always carries one set of columns: its statement is found once.
  auto found = statements_.find(mask_);
  if (found == statements_.end())
    found = statements_.emplace(mask_, &db_.statementFor(statementText(mask_))).first;
  SqliteStatement& st = *found->second;
  SqliteDatabase::StatementLease lease(st);
  bind(st, mask_);
  st.run();
  return true;
}

} // namespace yorb::store
