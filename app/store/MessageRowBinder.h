#pragma once

// Message maps bound straight into the `messages` insert, without building the row map first:
// the values are those of im::toMessageRow (the same columns, conversions and failure texts).
// A batch is read into its rows' values on the thread that built the maps, where they are still
// in cache, and the database thread only binds those values and steps. One statement per set of
// columns, kept by the open file.

#include "store/SqliteDatabase.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yorb::store {

// The values of a batch of message maps, in the order of the maps; a map that is no message row
// keeps its failure text instead. The texts are copied into one buffer, so the batch reads no map
// once built, except for a binary value, which it binds from the map (the maps must outlive it):
// the database thread then reads its texts in one run instead of from the maps' nodes, which are
// in the cache of the caller's core.
class MessageRowBatch {
public:
  explicit MessageRowBatch(std::size_t expectedRows = 0);
  MessageRowBatch(MessageRowBatch&&) noexcept = default;
  MessageRowBatch& operator=(MessageRowBatch&&) noexcept = default;
  MessageRowBatch(const MessageRowBatch&) = delete;
  MessageRowBatch& operator=(const MessageRowBatch&) = delete;
  ~MessageRowBatch();

  void add(const nlohmann::json& map) { add(&map, 1); }
  // The maps in their order. A few of them are walked side by side, so that the waits for their
  // nodes, which are spread over the heap, overlap.
  void add(const nlohmann::json* maps, std::size_t count);
  std::size_t size() const { return rows_.size(); }
  // Empty for a message row, else why the map is none.
  const QString& error(std::size_t row) const { return rows_[row].error; }

private:
  friend class MessageRowBinder;
  enum class Kind : std::uint8_t { null, integer, real, text, blob };
  struct Value {
    std::int64_t number = 0;  // an integer, or a real's bits
    std::uint32_t offset = 0; // a text's place in `texts_`, or a blob's in `blobs_`
    std::uint32_t size = 0;
    Kind kind = Kind::null;
  };
  struct Text {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Row {
    std::uint32_t mask = 0; // the columns it carries, one bit each in table order; 0 for none
    std::uint32_t firstValue = 0;
    // It binds a local_seq that is not null (so a stub may exist from this row on).
    bool setsLocalSeq = false;
    // The own stub it stands for: the trimmed client id, its id and its session (clientId empty
    // for none).
    Text clientId, msgId, sessionId;
    QString error;
  };

  // A key of a map that names a column (or the client id), and its value.
  struct Field {
    int column;
    const nlohmann::json* value;
  };
  void addOne(const nlohmann::json& map, const Field* fields, std::size_t count);
  bool collect(const nlohmann::json& map, const Field* fields, std::size_t count, Row& row,
               QString* error);
  Text appendText(std::string_view text);
  // A JSON value's text as Json::dump(-1, ' ', false, replace) writes it, appended to `texts_`.
  Text appendJsonText(const nlohmann::json& value);
  void writeJson(const nlohmann::json& value, int depth);
  std::string_view text(Text t) const { return {texts_->data() + t.offset, t.size}; }

  std::vector<Row> rows_;
  std::vector<Value> values_;
  std::vector<const nlohmann::json*> blobs_;
  // On the heap, so that the writer's hold on it survives a move of the batch.
  std::unique_ptr<std::string> texts_;
  using JsonWriter = nlohmann::detail::serializer<nlohmann::json>;
  // One writer serves the whole batch for what the lean writer leaves to it: dump() would set up
  // a writer (reading the locale) and a string for every row. It appends to `texts_`.
  std::unique_ptr<JsonWriter> jsonWriter_;
};

// The rows of one batch handed from the caller's thread to the database thread in chunks: the
// database thread stores the first rows while the caller still reads the later maps.
class MessageRowFeed {
public:
  // Caller: the next chunk of rows, in the maps' order.
  void push(MessageRowBatch chunk);
  // Caller: the last chunk was pushed (`complete`), or reading the maps failed.
  void close(bool complete);
  // Database thread: the next chunk, waiting while the caller still reads it; none after the
  // last. Throws DbError when reading failed, so that the rows stored so far are rolled back.
  std::optional<MessageRowBatch> next();

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<MessageRowBatch> chunks_;
  bool closed_ = false;
  bool complete_ = false;
};

class MessageRowBinder {
public:
  // replace: a row with the same `msg_id` is replaced whole. merge: the stored columns the map
  // does not carry are kept.
  enum class Mode { replace, merge };

  MessageRowBinder(SqliteDatabase& db, Mode mode) : db_(db), mode_(mode) {}
  MessageRowBinder(const MessageRowBinder&) = delete;
  MessageRowBinder& operator=(const MessageRowBinder&) = delete;
  // Leaves the statements it used without bindings (they point into the batches).
  ~MessageRowBinder();

  // Stores one message row of the batch (one whose error is empty). Every parameter of its
  // statement is bound anew for each row, so the bindings are cleared only once, at the end.
  void store(const MessageRowBatch& batch, std::size_t row);

private:
  std::string statementText(std::uint32_t mask) const;
  SqliteStatement& statementFor(std::uint32_t mask);
  // Deletes the pending stub (by its client id, in the same session) of the message.
  void replaceOwnStub(const MessageRowBatch& batch, const MessageRowBatch::Row& row);
  // Whether any row may be a stub: asked of the file once, at the first row with a client id;
  // a row of the batch that sets a local_seq makes it so.
  bool stubsMayExist();

  SqliteDatabase& db_;
  Mode mode_;
  std::unordered_map<std::uint32_t, SqliteStatement*> statements_;
  std::uint32_t lastMask_ = 0;
  SqliteStatement* last_ = nullptr;
  std::optional<bool> stubs_;
};

} // namespace yorb::store
