#include "store/MessageRowBinder.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/MessageModel.h"
#include "store/LocalDbSchema.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

const Json kNull;

// Offsets into a batch's texts are 32 bits wide.
constexpr std::size_t kMaxTexts = 0xFFFFFFFFu;

// A column's place in table order.
consteval int columnOf(std::string_view name) {
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i)
    if (schema::kMessageColumns[i] == name) return int(i);
  throw std::logic_error("not a column of messages");
}

constexpr int kMsgId = columnOf("msg_id");
constexpr int kSessionId = columnOf("session_id");
constexpr int kSenderId = columnOf("sender_id");
constexpr int kSenderType = columnOf("sender_type");
constexpr int kMsgType = columnOf("msg_type");
constexpr int kContent = columnOf("content");
constexpr int kExtra = columnOf("extra");
constexpr int kQuotedMessageId = columnOf("quoted_message_id");
constexpr int kStatus = columnOf("status");
constexpr int kAgentDeliveryStatus = columnOf("agent_delivery_status");
constexpr int kLocalSeq = columnOf("local_seq");
constexpr int kInboxSeq = columnOf("inbox_seq");
constexpr int kCreatedAt = columnOf("created_at");
constexpr int kVisibleTo = columnOf("visible_to");
// Not a column: the key of a message's client id.
constexpr int kClientMsgId = int(schema::kMessageColumns.size());

constexpr bool isIntegerColumn(int column) {
  return column == kSenderType || column == kMsgType || column == kInboxSeq || column == kCreatedAt;
}

// The column a key names (kClientMsgId for the client id, -1 for anything else). Every key of
// every map of a batch comes here: its length and first letter leave one name to compare.
constexpr int keyColumn(std::string_view key) {
  int column = -1;
  switch (key.size()) {
  case 5:
    column = kExtra;
    break;
  case 6:
    column = key[0] == 'm' ? kMsgId : kStatus;
    break;
  case 7:
    column = kContent;
    break;
  case 8:
    column = kMsgType;
    break;
  case 9:
    column = key[0] == 's' ? kSenderId : key[0] == 'l' ? kLocalSeq : kInboxSeq;
    break;
  case 10:
    column = key[0] == 's' ? kSessionId : key[0] == 'c' ? kCreatedAt : kVisibleTo;
    break;
  case 11:
    column = kSenderType;
    break;
  case 13:
    return key == "client_msg_id" ? kClientMsgId : -1;
  case 17:
    column = kQuotedMessageId;
    break;
  case 21:
    column = kAgentDeliveryStatus;
    break;
  default:
    return -1;
  }
  return schema::kMessageColumns[std::size_t(column)] == key ? column : -1;
}

constexpr bool everyColumnFound() {
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i)
    if (keyColumn(schema::kMessageColumns[i]) != int(i)) return false;
  return keyColumn("client_msg_id") == kClientMsgId && keyColumn("msg_idx") == -1 &&
         keyColumn("satus") == -1;
}
static_assert(everyColumnFound(), "keyColumn must know every column of messages");

// Written as nlohmann's writer writes it: printable ASCII but for the quote and the backslash.
bool isPlainJsonText(std::string_view s) {
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') return false;
  }
  return true;
}

// Deeper values are left to nlohmann's writer whole.
constexpr int kLeanJsonDepth = 32;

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

MessageRowBatch::MessageRowBatch(std::size_t expectedRows)
    : texts_(std::make_unique<std::string>()) {
  rows_.reserve(expectedRows);
  values_.reserve(expectedRows * 10);
  texts_->reserve(expectedRows * 128);
}

MessageRowBatch::~MessageRowBatch() = default;

void MessageRowBatch::add(const Json* maps, std::size_t count) {
  using Object = Json::object_t;
  // Each key of a map is one node of its tree, a wait on memory when the map is out of cache:
  // walking several maps in turns lets those waits run together.
  constexpr std::size_t kSideBySide = 8;
  constexpr std::size_t kMaxFields = std::size_t(kClientMsgId) + 1;
  std::array<std::array<Field, kMaxFields>, kSideBySide> fields;
  std::array<std::size_t, kSideBySide> found{};
  std::array<Object::const_iterator, kSideBySide> at;
  std::array<Object::const_iterator, kSideBySide> end;
  for (std::size_t start = 0; start < count; start += kSideBySide) {
    const std::size_t n = std::min(kSideBySide, count - start);
    unsigned walking = 0;
    for (std::size_t i = 0; i < n; ++i) {
      found[i] = 0;
      const Json& map = maps[start + i];
      if (!map.is_object()) continue;
      const Object& object = map.get_ref<const Object&>();
      at[i] = object.begin();
      end[i] = object.end();
      if (at[i] != end[i]) walking |= 1u << i;
    }
    while (walking != 0) {
      for (std::size_t i = 0; i < n; ++i) {
        if (!(walking & (1u << i))) continue;
        // A key names one column at most, and keys are unique: never more than kMaxFields.
        const int column = keyColumn(at[i]->first);
        if (column >= 0) fields[i][found[i]++] = Field{column, &at[i]->second};
        if (++at[i] == end[i]) walking &= ~(1u << i);
      }
    }
    for (std::size_t i = 0; i < n; ++i)
      addOne(maps[start + i], fields[i].data(), found[i]);
  }
}

void MessageRowBatch::addOne(const Json& map, const Field* fields, std::size_t count) {
  Row& row = rows_.emplace_back();
  row.firstValue = std::uint32_t(values_.size());
  QString error;
  bool ok = false;
  try {
    ok = collect(map, fields, count, row, &error);
  } catch (const std::length_error&) {
    error = QStringLiteral("messages batch is too large");
  }
  if (!ok) {
    // Nothing of a map that is no message row is bound.
    values_.resize(row.firstValue);
    row.mask = 0;
    row.clientId = {};
    row.error = error;
  }
}

MessageRowBatch::Text MessageRowBatch::appendText(std::string_view text) {
  std::string& out = *texts_;
  if (text.size() > kMaxTexts - out.size()) throw std::length_error("message batch texts");
  const Text t{std::uint32_t(out.size()), std::uint32_t(text.size())};
  out.append(text);
  return t;
}

MessageRowBatch::Text MessageRowBatch::appendJsonText(const Json& value) {
  std::string& out = *texts_;
  const std::size_t start = out.size();
  writeJson(value, 0);
  if (out.size() > kMaxTexts) {
    out.resize(start);
    throw std::length_error("message batch texts");
  }
  return {std::uint32_t(start), std::uint32_t(out.size() - start)};
}

// The common values (objects and arrays, plain texts and keys, integers, booleans, null) are
// written here; nlohmann's writer gives any other value the text it would have within the whole,
// as it writes a value the same wherever it stands.
void MessageRowBatch::writeJson(const Json& value, int depth) {
  std::string& out = *texts_;
  switch (value.type()) {
  case Json::value_t::null:
    out.append("null");
    return;
  case Json::value_t::boolean:
    out.append(value.get<bool>() ? "true" : "false");
    return;
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned: {
    char digits[24];
    const auto written =
        value.type() == Json::value_t::number_integer
            ? std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>())
            : std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>());
    out.append(digits, written.ptr);
    return;
  }
  case Json::value_t::string: {
    const std::string& s = value.get_ref<const std::string&>();
    if (!isPlainJsonText(s)) break;
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return;
  }
  case Json::value_t::object: {
    if (depth >= kLeanJsonDepth) break;
    bool plainKeys = true;
    for (auto it = value.begin(); it != value.end() && plainKeys; ++it)
      plainKeys = isPlainJsonText(it.key());
    if (!plainKeys) break;
    out.push_back('{');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      out.push_back('"');
      out.append(it.key());
      out.append("\":");
      writeJson(*it, depth + 1);
    }
    out.push_back('}');
    return;
  }
  case Json::value_t::array: {
    if (depth >= kLeanJsonDepth) break;
    out.push_back('[');
    bool first = true;
    for (const Json& element : value) {
      if (!first) out.push_back(',');
      first = false;
      writeJson(element, depth + 1);
    }
    out.push_back(']');
    return;
  }
  default:
    break;
  }
  if (!jsonWriter_)
    jsonWriter_ = std::make_unique<JsonWriter>(
        std::make_shared<nlohmann::detail::output_string_adapter<char>>(out), ' ',
        Json::error_handler_t::replace);
  jsonWriter_->dump(value, false, false, 0);
}

bool MessageRowBatch::collect(const Json& map, const Field* fields, std::size_t count, Row& row,
                              QString* error) {
  if (!map.is_object()) {
    *error = QStringLiteral("messages expects a map, got ") + json::typeName(map);
    return false;
  }
  // The fields come from one walk over the map, in its order: a lookup by key would walk its
  // tree again for each. The values land by column and are kept in table order.
  std::array<Value, schema::kMessageColumns.size()> values{};
  std::uint32_t mask = 0;
  const Json* content = &kNull;
  const Json* clientMsgId = &kNull;
  const Json* msgId = &kNull;
  const Json* sessionId = &kNull;
  for (std::size_t f = 0; f < count; ++f) {
    const int column = fields[f].column;
    const Json& raw = *fields[f].value;
    if (column == kClientMsgId) {
      clientMsgId = &raw;
      continue;
    }
    if (column == kMsgId) msgId = &raw;
    if (column == kSessionId) sessionId = &raw;
    if (column == kContent) content = &raw;
    Value& v = values[std::size_t(column)];
    v = Value{};
    mask |= 1u << column;
    const auto setText = [&v](Text t) {
      v.kind = Kind::text;
      v.offset = t.offset;
      v.size = t.size;
    };
    // A boolean is 1 or 0 before anything else (a time given as true is then scaled like 1).
    if (raw.is_boolean()) {
      v.kind = Kind::integer;
      v.number = raw.get<bool>() ? 1 : 0;
      if (column == kCreatedAt) v.number = json::normalizeEpochMillis(v.number);
    } else if ((column == kExtra && raw.is_object()) || (column == kVisibleTo && raw.is_array())) {
      setText(appendJsonText(raw));
    } else if (isIntegerColumn(column) && raw.is_number_integer()) {
      v.kind = Kind::integer;
      v.number = column == kCreatedAt ? json::normalizeEpochMillis(raw.get<std::int64_t>())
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
      v.number = column == kCreatedAt ? json::normalizeEpochMillis(*n) : *n;
    } else {
      switch (raw.type()) {
      case Json::value_t::number_integer:
        v.kind = Kind::integer;
        v.number = raw.get<std::int64_t>();
        break;
      case Json::value_t::number_unsigned:
        if (raw.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
          v.kind = Kind::integer;
          v.number = std::int64_t(raw.get<std::uint64_t>());
        } else {
          setText(appendText(raw.dump())); // beyond 64-bit signed: the digits as text
        }
        break;
      case Json::value_t::number_float:
        v.kind = Kind::real;
        v.number = std::bit_cast<std::int64_t>(raw.get<double>());
        break;
      case Json::value_t::string:
        setText(appendText(raw.get_ref<const std::string&>()));
        break;
      case Json::value_t::array:
      case Json::value_t::object:
        setText(appendJsonText(raw));
        break;
      case Json::value_t::binary:
        v.kind = Kind::blob;
        v.offset = std::uint32_t(blobs_.size());
        blobs_.push_back(&raw);
        break;
      default:
        v.kind = Kind::null;
        break;
      }
    }
  }
  // The row keeps the text the message shows (see im::toMessageRow): a blank or non-text content
  // takes the map's fallback text; a map with neither sets no content.
  if (!content->is_string() || isBlankUtf8(content->get_ref<const std::string&>())) {
    const QString shown = im::messageContentOf(map, Json::object());
    if (!content->is_null() || !shown.isEmpty()) {
      Value& v = values[kContent];
      v = Value{};
      const Text t = appendText(shown.toStdString());
      v.kind = Kind::text;
      v.offset = t.offset;
      v.size = t.size;
      mask |= 1u << kContent;
    }
  }
  if (mask == 0) {
    *error = QStringLiteral("messages row has no column");
    return false;
  }
  row.mask = mask;
  row.setsLocalSeq = (mask & (1u << kLocalSeq)) && values[kLocalSeq].kind != Kind::null;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (mask & (1u << i)) values_.push_back(values[i]);
  // The service's copy of a message sent from here stands for its local stub.
  if (clientMsgId->is_string() && msgId->is_string() && sessionId->is_string() &&
      !msgId->get_ref<const std::string&>().empty()) {
    const QString trimmed =
        text::trimmed(QString::fromStdString(clientMsgId->get_ref<const std::string&>()));
    if (!trimmed.isEmpty()) {
      row.clientId = appendText(trimmed.toStdString());
      row.msgId = appendText(msgId->get_ref<const std::string&>());
      row.sessionId = appendText(sessionId->get_ref<const std::string&>());
    }
  }
  return true;
}

void MessageRowFeed::push(MessageRowBatch chunk) {
  {
    std::lock_guard lock(mutex_);
    chunks_.push_back(std::move(chunk));
  }
  ready_.notify_one();
}

void MessageRowFeed::close(bool complete) {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    complete_ = complete;
  }
  ready_.notify_one();
}

std::optional<MessageRowBatch> MessageRowFeed::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
  if (closed_ && !complete_) throw DbError(std::string("reading the message batch failed"));
  if (chunks_.empty()) return std::nullopt;
  MessageRowBatch chunk = std::move(chunks_.front());
  chunks_.pop_front();
  return chunk;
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

// A batch nearly always carries one set of columns: its statement is found once.
SqliteStatement& MessageRowBinder::statementFor(std::uint32_t mask) {
  if (last_ && lastMask_ == mask) return *last_;
  auto found = statements_.find(mask);
  if (found == statements_.end())
    found = statements_.emplace(mask, &db_.statementFor(statementText(mask))).first;
  lastMask_ = mask;
  last_ = found->second;
  return *last_;
}

MessageRowBinder::~MessageRowBinder() {
  for (const auto& [mask, st] : statements_)
    st->resetQuietly();
}

bool MessageRowBinder::stubsMayExist() {
  if (!stubs_) {
    SqliteDatabase::StatementLease any(
        db_.statementFor("SELECT 1 FROM messages WHERE local_seq IS NOT NULL LIMIT 1"));
    stubs_ = any->step();
  }
  return *stubs_;
}

// The service's copy of a message sent from here stands for its local stub, which goes in the
// same transaction: the message never shows twice, and its text is never without a row.
void MessageRowBinder::replaceOwnStub(const MessageRowBatch& batch,
                                      const MessageRowBatch::Row& row) {
  if (!stubsMayExist()) return;
  SqliteStatement& st = db_.statementFor(
      "DELETE FROM messages WHERE local_seq = ? AND session_id = ? AND msg_id <> ?");
  SqliteDatabase::StatementLease lease(st);
  st.bindUnowned(1, batch.text(row.clientId));
  st.bindUnowned(2, batch.text(row.sessionId));
  st.bindUnowned(3, batch.text(row.msgId));
  st.run();
}

void MessageRowBinder::store(const MessageRowBatch& batch, std::size_t index) {
  using Kind = MessageRowBatch::Kind;
  const MessageRowBatch::Row& row = batch.rows_[index];
  if (row.clientId.size != 0) replaceOwnStub(batch, row);
  SqliteStatement& st = statementFor(row.mask);
  const int count = std::popcount(row.mask);
  const MessageRowBatch::Value* values = batch.values_.data() + row.firstValue;
  for (int i = 0; i < count; ++i) {
    const MessageRowBatch::Value& v = values[i];
    switch (v.kind) {
    case Kind::null:
      st.bindNull(i + 1);
      break;
    case Kind::integer:
      st.bind(i + 1, v.number);
      break;
    case Kind::real:
      st.bind(i + 1, std::bit_cast<double>(v.number));
      break;
    case Kind::text:
      st.bindUnowned(i + 1, batch.text({v.offset, v.size}));
      break;
    case Kind::blob:
      st.bind(i + 1, *batch.blobs_[v.offset]);
      break;
    }
  }
  // A failed step leaves the statement to the destructor, which clears it with the others.
  st.run();
  st.resetKeepingBindings();
  if (row.setsLocalSeq) stubs_ = true;
}

} // namespace yorb::store
