#pragma once

// Stored messages read straight into MessageModel records, without a map per row: the window and
// paging reads hand their rows to the open list and need nothing else. A row reads exactly as
// MessageModel::fromMap reads the same row as a map: a pending row's `local_seq` is its client id,
// so the service's copy of it can take its place in the list; `inbox_seq` is not read.

#include "records/MessageModel.h"
#include "store/SqliteDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace yorb::store {

// The column list the reader expects, in its order, for "SELECT " kMessageRecordColumns " FROM".
#define YORB_MESSAGE_RECORD_COLUMNS                                                                \
  "msg_id, session_id, sender_id, sender_type, msg_type, content, extra, quoted_message_id, "      \
  "status, agent_delivery_status, created_at, visible_to, local_seq"

// The number of columns in YORB_MESSAGE_RECORD_COLUMNS.
inline constexpr int kMessageRecordColumnCount = 13;

// What the rows of one read share: a window holds one session, a few senders and statuses, and
// runs of messages with the same `extra`, so a value equal to the last row's is shared with it
// (or copied from its record) instead of being decoded again.
class MessageRecordTexts {
public:
  // `bytes` as a QString: the last row's one when the bytes are the same.
  const QString& text(int column, std::string_view bytes);
  // True when the last row's `column` had these bytes; they become the last row's.
  bool repeats(int column, std::string_view bytes);
  // The last row's `column` is not known (its record was read another way).
  void forget(int column) { last_[column].set = false; }

private:
  struct Last {
    std::string bytes;
    QString text;
    bool set = false;
  };
  Last last_[kMessageRecordColumnCount];
};

// Rows of a statement selecting YORB_MESSAGE_RECORD_COLUMNS, copied out on the database thread
// (each column's type, its integer or its bytes, all texts in one buffer) so that their records
// are built, and later freed, on the thread that keeps them. A row holds exactly what the
// statement gave, so its record is the one the statement's row itself would give.
class MessageRowChunk {
public:
  explicit MessageRowChunk(std::size_t expectedRows = 0);
  MessageRowChunk(MessageRowChunk&&) noexcept = default;
  MessageRowChunk& operator=(MessageRowChunk&&) noexcept = default;
  MessageRowChunk(const MessageRowChunk&) = delete;
  MessageRowChunk& operator=(const MessageRowChunk&) = delete;
  ~MessageRowChunk();

  // The statement's current row. A row MessageModel reads only through its map reader (a float,
  // a blob, a time that is no integer) is read into its record here; a value it cannot read throws
  // DbError with the reader's text, as the row's record would.
  void add(const SqliteStatement& st);
  std::size_t size() const { return rows_.size(); }

  // The record of row `row` (each once, in order). A value MessageModel cannot read throws
  // DbError with the reader's text. `texts` is the read's shared texts (one per read, for all its
  // rows and chunks) and `previous` the record of the row before (none for the first row).
  im::MessageModel record(std::size_t row, MessageRecordTexts& texts,
                          const im::MessageModel* previous);

  // One column of a copied row.
  struct Cell {
    std::int64_t number = 0;  // an integer column's value
    std::uint32_t offset = 0; // a text's place in the chunk's bytes
    std::uint32_t size = 0;
    int type = 0; // SQLITE_INTEGER, SQLITE_TEXT or SQLITE_NULL
  };

private:
  struct Row {
    Cell cells[kMessageRecordColumnCount];
    int built = -1; // its record's place in `built_`, for a row read through the map reader
  };
  std::vector<Row> rows_;
  std::string bytes_;
  std::vector<im::MessageModel> built_;
};

} // namespace yorb::store
