#pragma once

// Stored messages read straight into MessageModel records, without a map per row: the window and
// paging reads hand their rows to the open list and need nothing else. A row reads exactly as
// MessageModel::fromMap reads the same row as a map (`local_seq` and `inbox_seq` are not read).

#include "records/MessageModel.h"
#include "store/SqliteDatabase.h"

#include <string>
#include <vector>

namespace yorb::store {

// The column list the reader expects, in its order, for "SELECT " kMessageRecordColumns " FROM".
#define YORB_MESSAGE_RECORD_COLUMNS                                                                \
  "msg_id, session_id, sender_id, sender_type, msg_type, content, extra, quoted_message_id, "      \
  "status, agent_delivery_status, created_at, visible_to"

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
  Last last_[12];
};

// The current row of a statement selecting YORB_MESSAGE_RECORD_COLUMNS. A value MessageModel
// cannot read (a type or time that is no integer, a missing time) throws DbError with the
// reader's text. `texts` is the read's shared texts (one per read, for all its rows) and
// `previous` the record read from the row before (none for the first row).
im::MessageModel readMessageRecord(const SqliteStatement& st, MessageRecordTexts& texts,
                                   const im::MessageModel* previous);

} // namespace yorb::store
