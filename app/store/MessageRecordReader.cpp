#include "store/MessageRecordReader.h"

#include "core/text/TextTrim.h"

#include <sqlite3.h>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

enum Column {
  kMsgId,
  kSessionId,
  kSenderId,
  kSenderType,
  kMsgType,
  kContent,
  kExtra,
  kQuoted,
  kStatus,
  kDelivery,
  kCreatedAt,
  kVisibleTo,
  kLocalSeq,
  kLastColumn = kLocalSeq
};
static_assert(kLastColumn + 1 == kMessageRecordColumnCount);

template <class Row> QString textOf(const Row& row, int column) {
  const std::string_view text = row.columnTextView(column);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Each column's storage type, asked once per row.
struct ColumnTypes {
  int type[kMessageRecordColumnCount];
  template <class Row> explicit ColumnTypes(const Row& row) {
    for (int c = kMsgId; c <= kLastColumn; ++c)
      type[c] = row.columnType(c);
  }
  int operator[](int column) const { return type[column]; }
};

// The rows the store writes hold integers and texts in these columns; anything else (a float, a
// blob) is read through the map reader so its failure text and rules stay the one set.
bool plainRow(const ColumnTypes& types) {
  for (const int c : {kMsgId, kSessionId, kSenderId, kContent, kExtra, kQuoted, kStatus, kDelivery,
                      kVisibleTo, kLocalSeq}) {
    if (types[c] != SQLITE_TEXT && types[c] != SQLITE_NULL) return false;
  }
  for (const int c : {kSenderType, kMsgType}) {
    if (types[c] != SQLITE_INTEGER && types[c] != SQLITE_NULL) return false;
  }
  return types[kCreatedAt] == SQLITE_INTEGER;
}

constexpr const char* kNames[] = {
    "msg_id",     "session_id", "sender_id",         "sender_type", "msg_type",
    "content",    "extra",      "quoted_message_id", "status",      "agent_delivery_status",
    "created_at", "visible_to", "local_seq"};

im::MessageModel throughMap(const SqliteStatement& st) {
  Json row = Json::object();
  for (int c = kMsgId; c <= kLastColumn; ++c)
    row[kNames[c]] = st.columnJson(c);
  auto read = im::MessageModel::fromMap(row);
  if (!read.ok()) throw DbError(read.error);
  return std::move(*read.value);
}

Json extraOf(std::string_view text) {
  if (text.empty() || text == "{}") return Json::object();
  // What the store writes: an object's JSON text with nothing around it, decoded in place.
  if (text.front() == '{' && text.back() == '}' && json::jsonNestingWithin(text)) {
    Json decoded = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (decoded.is_object()) return decoded;
  }
  return json::coercePayloadMap(Json(std::string(text)));
}

// A plain row's record (its types in `types`); `st` reads the row's columns as a statement does.
template <class Row>
im::MessageModel plainRecord(const Row& st, const ColumnTypes& types, MessageRecordTexts& texts,
                             const im::MessageModel* previous) {
  const auto shared = [&](int column) -> const QString& {
    return texts.text(column, st.columnTextView(column));
  };
  const auto optionalShared = [&](int column) -> std::optional<QString> {
    if (types[column] == SQLITE_NULL) return std::nullopt;
    return shared(column);
  };
  // The same bytes decode to the same object: the row before's is copied rather than parsed.
  const std::string_view extra = st.columnTextView(kExtra);
  const bool sameExtra = texts.repeats(kExtra, extra);
  // Built in one go: a record made first and filled in afterwards would make an empty `extra`
  // object only to drop it, and assign each text twice.
  im::MessageModel m{
      .msgId = text::trimmed(textOf(st, kMsgId)),
      .sessionId = shared(kSessionId),
      .senderId = text::trimmed(shared(kSenderId)),
      .content = textOf(st, kContent),
      .extra = sameExtra && previous ? previous->extra : json::SharedJson(extraOf(extra)),
      .createdAt = json::normalizeEpochMillis(st.columnInt(kCreatedAt)),
      .clientMsgId = types[kLocalSeq] == SQLITE_TEXT
                         ? im::clientMsgIdOfLocalSeq(textOf(st, kLocalSeq))
                         : std::nullopt,
      .status = optionalShared(kStatus),
      .agentDeliveryStatus = optionalShared(kDelivery),
      .quotedMessageId = types[kQuoted] == SQLITE_NULL
                             ? std::nullopt
                             : std::optional<QString>(text::trimmed(textOf(st, kQuoted))),
      .visibleTo = types[kVisibleTo] == SQLITE_TEXT
                       ? im::readVisibleTo(Json(std::string(st.columnTextView(kVisibleTo))))
                       : std::nullopt};
  if (types[kSenderType] == SQLITE_INTEGER) m.senderType = st.columnInt(kSenderType);
  if (types[kMsgType] == SQLITE_INTEGER) m.msgType = st.columnInt(kMsgType);
  // A blank content falls back to the texts of `extra`, as the map reader does.
  if (text::isBlank(m.content) && !m.extra->empty())
    m.content = im::messageContentOf(Json{{"content", m.content.toStdString()}}, m.extra);
  return m;
}

} // namespace

const QString& MessageRecordTexts::text(int column, std::string_view bytes) {
  Last& last = last_[column];
  if (!last.set || last.bytes != bytes) {
    last.bytes.assign(bytes);
    last.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    last.set = true;
  }
  return last.text;
}

bool MessageRecordTexts::repeats(int column, std::string_view bytes) {
  Last& last = last_[column];
  if (last.set && last.bytes == bytes) return true;
  last.bytes.assign(bytes);
  last.text = QString();
  last.set = true;
  return false;
}

MessageRowChunk::MessageRowChunk(std::size_t expectedRows) {
  rows_.reserve(expectedRows);
  // Most rows of a window are short messages: one growth at most for a chunk of them.
  bytes_.reserve(expectedRows * 160);
}

MessageRowChunk::~MessageRowChunk() = default;

void MessageRowChunk::add(const SqliteStatement& st) {
  const ColumnTypes types(st);
  Row& row = rows_.emplace_back();
  if (!plainRow(types)) {
    row.built = int(built_.size());
    built_.push_back(throughMap(st));
    return;
  }
  for (int c = kMsgId; c <= kLastColumn; ++c) {
    Cell& cell = row.cells[c];
    cell.type = types[c];
    if (cell.type == SQLITE_INTEGER) {
      cell.number = st.columnInt(c);
    } else if (cell.type == SQLITE_TEXT) {
      const std::string_view text = st.columnTextView(c);
      cell.offset = std::uint32_t(bytes_.size());
      cell.size = std::uint32_t(text.size());
      bytes_.append(text);
    }
  }
}

namespace {

// A row of a chunk read as the statement's row it was copied from.
struct CopiedRow {
  const std::string& bytes;
  const MessageRowChunk::Cell* cells;
  int columnType(int column) const { return cells[column].type; }
  std::string_view columnTextView(int column) const {
    return std::string_view(bytes).substr(cells[column].offset, cells[column].size);
  }
  std::int64_t columnInt(int column) const { return cells[column].number; }
};

} // namespace

im::MessageModel MessageRowChunk::record(std::size_t index, MessageRecordTexts& texts,
                                         const im::MessageModel* previous) {
  Row& row = rows_[index];
  if (row.built >= 0) {
    texts.forget(kExtra);
    return std::move(built_[std::size_t(row.built)]);
  }
  const CopiedRow copied{bytes_, row.cells};
  return plainRecord(copied, ColumnTypes(copied), texts, previous);
}

} // namespace yorb::store
