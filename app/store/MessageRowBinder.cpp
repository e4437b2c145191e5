#include "store/MessageRowBinder.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/MessageModel.h"
#include "store/LocalDbSchema.h"

#include <sqlite3.h>

#include <bit>
#include <limits>
#include <stdexcept>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

const Json kNull;

// Offsets into a batch's texts are 32 bits wide.
constexpr std::size_t kMaxTexts = 0xFFFFFFFFu;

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

MessageRowBatch::MessageRowBatch(std::size_t expectedRows)
    : texts_(std::make_unique<std::string>()) {
  rows_.reserve(expectedRows);
  values_.reserve(expectedRows * 10);
  texts_->reserve(expectedRows * 128);
}

MessageRowBatch::~MessageRowBatch() = default;

void MessageRowBatch::add(const Json& map) {
  Row& row = rows_.emplace_back();
  row.firstValue = std::uint32_t(values_.size());
  QString error;
  bool ok = false;
  try {
    ok = collect(map, row, &error);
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
  if (!jsonWriter_)
    jsonWriter_ = std::make_unique<JsonWriter>(
        std::make_shared<nlohmann::detail::output_string_adapter<char>>(out), ' ',
        Json::error_handler_t::replace);
  const std::size_t start = out.size();
  jsonWriter_->dump(value, false, false, 0);
  if (out.size() > kMaxTexts) {
    out.resize(start);
    throw std::length_error("message batch texts");
  }
  return {std::uint32_t(start), std::uint32_t(out.size() - start)};
}

bool MessageRowBatch::collect(const Json& map, Row& row, QString* error) {
  if (!map.is_object()) {
    *error = QStringLiteral("messages expects a map, got ") + json::typeName(map);
    return false;
  }
  // One walk over the map finds every field this row needs: a lookup by key would walk its tree
  // again for each. The values land by column and are kept in table order.
  std::array<Value, schema::kMessageColumns.size()> values{};
  std::uint32_t mask = 0;
  const Json* content = &kNull;
  const Json* clientMsgId = &kNull;
  const Json* msgId = &kNull;
  const Json* sessionId = &kNull;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string& key = it.key();
    const int column = columnIndex(key);
    if (column < 0) {
      if (key == "client_msg_id") clientMsgId = &*it;
      continue;
    }
    if (column == 0) msgId = &*it;
    if (column == 1) sessionId = &*it;
    if (column == kContent) content = &*it;
    // A boolean is 1 or 0 before anything else (a time given as true is then scaled like 1).
    Json asNumber;
    if (it->is_boolean()) asNumber = it->get<bool>() ? 1 : 0;
    const Json& raw = it->is_boolean() ? asNumber : *it;
    Value& v = values[std::size_t(column)];
    v = Value{};
    const auto setText = [&v](Text t) {
      v.kind = Kind::text;
      v.offset = t.offset;
      v.size = t.size;
    };
    if ((column == kExtra && raw.is_object()) || (column == kVisibleTo && raw.is_array())) {
      setText(appendJsonText(raw));
    } else if (isIntegerColumn(column) && raw.is_number_integer()) {
      v.kind = Kind::integer;
      v.number = column == 12 ? json::normalizeEpochMillis(raw.get<std::int64_t>())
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
      v.number = column == 12 ? json::normalizeEpochMillis(*n) : *n;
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
    mask |= 1u << column;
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

// The service's copy of a message sent from here stands for its local stub, which goes in the
// same transaction: the message never shows twice, and its text is never without a row.
void MessageRowBinder::replaceOwnStub(const MessageRowBatch& batch,
                                      const MessageRowBatch::Row& row) {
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
  SqliteDatabase::StatementLease lease(st);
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
  st.run();
}

} // namespace yorb::store
