#pragma once

// Stored messages read straight into MessageModel records, without a map per row: the window and
// paging reads hand their rows to the open list and need nothing else. A row reads exactly as
// MessageModel::fromMap reads the same row as a map (`local_seq` and `inbox_seq` are not read).

#include "records/MessageModel.h"
#include "store/SqliteDatabase.h"

#include <vector>

namespace yorb::store {

// The column list the reader expects, in its order, for "SELECT " kMessageRecordColumns " FROM".
#define YORB_MESSAGE_RECORD_COLUMNS                                                                \
  "msg_id, session_id, sender_id, sender_type, msg_type, content, extra, quoted_message_id, "      \
  "status, agent_delivery_status, created_at, visible_to"

// The current row of a statement selecting YORB_MESSAGE_RECORD_COLUMNS. A value MessageModel
// cannot read (a type or time that is no integer, a missing time) throws DbError with the
// reader's text.
im::MessageModel readMessageRecord(const SqliteStatement& st);

} // namespace yorb::store
