// The outbox's rows in LocalDb: a message sent from this device carries its client message id in
// `local_seq` until the service acknowledges it.

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/MessageRows.h"
#include "store/LocalDb.h"
#include "store/LocalDbSchema.h"

#include <string>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

// A plain insert of the row form: a row with the same `msg_id` fails the insert instead of being
// replaced. The column list comes from the schema, never from the row's keys.
void insertRow(SqliteDatabase& db, const Json& row) {
  // The three collections grow together, so the nth name, the nth `?` and the nth value belong to
  // each other. A row with `content` and `msg_id` gives "msg_id, content" and "?, ?", in schema
  // order whatever the order of its keys.
  std::string columns;
  std::string marks;
  std::vector<const Json*> values;
  for (std::string_view column : schema::kMessageColumns) {
    const auto it = row.find(std::string(column));
    // A column the row lacks stays out of the statement, so SQLite fills in the table's default:
    // `sender_type` becomes 1, the others NULL. A key that is present with a JSON null is still
    // listed and bound.
    if (it == row.end()) continue;
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += column;
    marks += '?';
    // Holds pointers into `row`, not copies, so the row must stay unchanged until the binds below
    // are done.
    values.push_back(&*it);
  }
  // Also reached when the row has keys but none of them is a schema column. Going on would build
  // an insert with empty lists, which SQLite cannot parse.
  if (values.empty()) throw DbError(std::string("messages row has no column"));
  SqliteStatement st = db.prepare("INSERT INTO messages (" + columns + ") VALUES (" + marks + ")");
  // SQLite numbers its parameters from 1, the vector counts from 0.
  for (std::size_t i = 0; i < values.size(); ++i)
    st.bind(int(i) + 1, *values[i]);
  st.run();
}

// Nothing in the schema makes `local_seq` unique, as its index is a plain one. If several rows
// shared an id, LIMIT 1 would return one of them in no fixed order.
std::optional<Json> rowByLocalSeq(SqliteDatabase& db, const QString& clientMsgId) {
  SqliteStatement st = db.prepare("SELECT * FROM messages WHERE local_seq = ? LIMIT 1");
  st.bind(1, clientMsgId);
  if (!st.step()) return std::nullopt;
  return st.rowJson();
}

// Removes every row with this id, and finding none is no error. Callers that need to know read
// `db.changes()` afterwards.
void deleteByLocalSeq(SqliteDatabase& db, const QString& clientMsgId) {
  SqliteStatement st = db.prepare("DELETE FROM messages WHERE local_seq = ?");
  st.bind(1, clientMsgId);
  st.run();
}

} // namespace

// The map is converted before any database work, so a map that cannot become a row returns its
// error and no write is queued.
core::Task<core::Outcome<bool>> LocalDb::insertMessageRow(Json map, ForUser forUser) {
  auto row = im::toMessageRow(map);
  if (!row.ok()) co_return core::Outcome<bool>::failure(row.error);
  // The closure keeps its own copy of the row and so does not depend on this coroutine's locals.
  auto write = [row = *row](SqliteDatabase& db) {
    insertRow(db, row);
    return true;
  };
  auto job =
      readOr(QStringLiteral("insertMessageRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<std::optional<Json>>> LocalDb::getMessageByLocalSeq(QString clientMsgId,
                                                                             ForUser forUser) {
  using Record = std::optional<Json>;
  // No match is not an error: the read then yields an empty optional.
  auto read = [id = std::move(clientMsgId)](SqliteDatabase& db) { return rowByLocalSeq(db, id); };
  auto job =
      readOr(QStringLiteral("getMessageByLocalSeq"), std::move(read), Record{}, std::move(forUser));
  co_return co_await std::move(job);
}

// Works only while the row still has its `local_seq`. Once `updateAckMsg` has set that to NULL,
// the WHERE matches nothing and the result is false, so a late "failed" cannot overwrite an
// acknowledged message.
core::Task<core::Outcome<bool>>
LocalDb::updateMessageStatusByLocalSeq(QString clientMsgId, QString status, ForUser forUser) {
  auto write = [id = std::move(clientMsgId), status = std::move(status)](SqliteDatabase& db) {
    SqliteStatement st = db.prepare("UPDATE messages SET status = ? WHERE local_seq = ?");
    st.bind(1, status);
    st.bind(2, id);
    st.run();
    // SQLite counts the rows the UPDATE matched, even when the value stays the same, so writing
    // the same status twice gives true both times.
    return db.changes() > 0;
  };
  auto job = readOr(QStringLiteral("updateMessageStatusByLocalSeq"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::deleteMessageByLocalSeq(QString clientMsgId,
                                                                 ForUser forUser) {
  auto write = [id = std::move(clientMsgId)](SqliteDatabase& db) {
    deleteByLocalSeq(db, id);
    // Must directly follow the delete: the count belongs to the connection's latest write. False
    // means no row carried the id, for instance because it was already acknowledged.
    return db.changes() > 0;
  };
  auto job = readOr(QStringLiteral("deleteMessageByLocalSeq"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Swaps the whole pending row for a new one and keeps no column of the old. The result is true
// even if there was no old row, in which case this is a plain insert.
core::Task<core::Outcome<bool>> LocalDb::replaceMessageByLocalSeq(QString clientMsgId, Json map,
                                                                  ForUser forUser) {
  auto row = im::toMessageRow(map);
  if (!row.ok()) co_return core::Outcome<bool>::failure(row.error);
  // One transaction: a failing insert rolls the delete back, so the message is never lost.
  auto write = [id = std::move(clientMsgId), row = *row](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    // The delete has to come first: the new row may reuse the old row's `msg_id`, and `insertRow`
    // fails on a duplicate.
    deleteByLocalSeq(db, id);
    insertRow(db, row);
    tx.commit();
    return true;
  };
  auto job = readOr(QStringLiteral("replaceMessageByLocalSeq"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Returns the unacknowledged rows still marked "sending", oldest first, so they can be sent in
// their original order. Rows with another status are left out. With 250 such rows, the newest 50
// stay out until earlier ones leave the set.
core::Task<core::Outcome<LocalDb::Rows>> LocalDb::getPendingOutboundRows(ForUser forUser) {
  auto read = [](SqliteDatabase& db) {
    // The condition and the order fit `idx_msg_pending_outbound`, a partial index on (status,
    // created_at) with the same NOT NULL test, so no sort is needed.
    SqliteStatement st = db.prepare("SELECT * FROM messages WHERE local_seq IS NOT NULL AND "
                                    "status = ? ORDER BY created_at ASC LIMIT 200");
    st.bind(1, "sending");
    Rows rows;
    while (st.step())
      rows.push_back(st.rowJson());
    return rows;
  };
  auto job =
      readOr(QStringLiteral("getPendingOutboundRows"), std::move(read), Rows{}, std::move(forUser));
  co_return co_await std::move(job);
}

// Turns a pending message into a delivered one, in one of two ways, depending on whether a row
// with the server's id is already stored. The result is true even when no row matched
// `clientMsgId`.
core::Task<core::Outcome<bool>> LocalDb::updateAckMsg(QString clientMsgId, QString serverMsgId,
                                                      qint64 inboxSeq, qint64 createdAt,
                                                      ForUser forUser) {
  auto write = [id = std::move(clientMsgId), server = std::move(serverMsgId), inboxSeq,
                createdAt](SqliteDatabase& db) {
    // The count and the writes share one transaction, so the answer that picks the branch still
    // holds when the branch writes.
    SqliteTransaction tx(db);
    qint64 count = 0;
    {
      SqliteStatement st = db.prepare("SELECT COUNT(*) as count FROM messages WHERE msg_id = ?");
      st.bind(1, server);
      if (st.step()) count = st.columnInt(0);
    }
    if (count < 1) {
      // Renames the pending row in place. Clearing `local_seq` takes it out of the pending read
      // and, if the new id starts with a digit, brings it into the server-id index.
      std::string sql =
          "UPDATE messages SET msg_id = ?, status = ?, inbox_seq = ?, local_seq = NULL";
      // A time of zero or less means none was given, and the row keeps its local `created_at`. The
      // same test guards the bind below and both must agree: the id is parameter 5 with a time and
      // 4 without.
      if (createdAt > 0) sql += ", created_at = ?";
      sql += " WHERE local_seq = ?";
      SqliteStatement st = db.prepare(sql);
      int at = 1;
      st.bind(at++, server);
      st.bind(at++, "success");
      st.bind(at++, std::int64_t(inboxSeq));
      if (createdAt > 0) st.bind(at++, std::int64_t(json::normalizeEpochMillis(createdAt)));
      st.bind(at, id);
      st.run();
    } else {
      // The service's copy came first (by push or pull): it stands for the message, and the
      // acknowledgement tells that it was delivered (a pulled copy carries no status).
      deleteByLocalSeq(db, id);
      // Touches only a missing, empty or "sending" status, so any other status on the service's
      // copy survives. `inboxSeq` and `createdAt` are not used here, as that copy keeps its own
      // values.
      SqliteStatement st = db.prepare(
          "UPDATE messages SET status = ? WHERE msg_id = ? AND (status IS NULL OR status = '' OR "
          "status = 'sending')");
      st.bind(1, "success");
      st.bind(2, server);
      st.run();
    }
    tx.commit();
    return true;
  };
  auto job = readOr(QStringLiteral("updateAckMsg"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace yorb::store
