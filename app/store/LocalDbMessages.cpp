// Message writes of LocalDb: the batch insert and the upsert of one message.

#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "records/MessageRows.h"
#include "store/LocalDb.h"
#include "store/LocalDbSchema.h"
#include "store/MessageRowBinder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

// The values of a row by column, in table order, and which columns it carries (one bit each):
// one pass over the row instead of a lookup per column.
struct RowColumns {
  // Bit i stands for schema::kMessageColumns[i], so a row with columns 0 and 2 has mask 5. The
  // width allows for at most 32 columns.
  std::uint32_t mask = 0;
  // The pointers lead into the row that was read, so that row must outlive this struct unchanged.
  // An entry whose bit is unset stays null.
  std::array<const Json*, schema::kMessageColumns.size()> values{};
};

// A key that matches no schema column is dropped without an error.
RowColumns rowColumns(const Json& row) {
  RowColumns out;
  for (auto it = row.begin(); it != row.end(); ++it) {
    const std::string& key = it.key();
    for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i) {
      if (schema::kMessageColumns[i] != key) continue;
      out.mask |= 1u << i;
      out.values[i] = &*it;
      break;
    }
  }
  return out;
}

// The column list comes from the schema's constants, never from the row's keys.
std::string insertSql(std::uint32_t mask) {
  // Columns and marks are written in ascending bit order, the order bindColumns follows. Mask 5
  // gives two names, those of columns 0 and 2, and two marks.
  std::string columns;
  std::string marks;
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += schema::kMessageColumns[i];
    marks += '?';
  }
  // On a key conflict SQLite deletes the old row first, so columns missing from the mask fall back
  // to their defaults instead of keeping their old values.
  return "INSERT OR REPLACE INTO messages (" + columns + ") VALUES (" + marks + ")";
}

// SQLite numbers its marks from 1, and the index moves only on a set bit: with mask 5, column 0
// goes to mark 1 and column 2 to mark 2. The mask may leave out columns the row has, but must not
// name one it lacks, as that pointer is null.
void bindColumns(SqliteStatement& st, const RowColumns& row, std::uint32_t mask) {
  int index = 1;
  for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i) {
    if (mask & (1u << i)) st.bind(index++, *row.values[i]);
  }
}

// Statements prepared once per column set within one batch.
class RowInserter {
public:
  explicit RowInserter(SqliteDatabase& db) : db_(db) {}
  void insert(const Json& map) {
    const RowColumns row = rowColumns(map);
    const std::uint32_t mask = row.mask;
    // An insert with an empty column list would not be valid SQL.
    if (mask == 0) throw DbError(std::string("messages row has no column"));
    auto it = statements_.find(mask);
    // The mask alone decides the SQL text, so rows with the same columns can share one statement
    // whatever their values are.
    if (it == statements_.end()) it = statements_.emplace(mask, db_.prepare(insertSql(mask))).first;
    SqliteStatement& st = it->second;
    bindColumns(st, row, mask);
    st.run();
    // The statement stays in the map, and the next row with this mask can bind to it only after a
    // reset.
    st.reset();
  }

private:
  SqliteDatabase& db_;
  std::unordered_map<std::uint32_t, SqliteStatement> statements_;
};

// Looks the id up, then inserts the row or updates just the columns it carries. An existing
// message thus keeps its other columns, which insertSql's replace would lose. The lookup and the
// write share one transaction, so no other writer comes between them.
bool upsertRow(SqliteDatabase& db, const Json& row) {
  const Json& id = row.at("msg_id");
  SqliteTransaction tx(db);
  bool exists = false;
  {
    // The inner block ends the lookup statement's life before the write begins.
    SqliteStatement find = db.prepare("SELECT msg_id FROM messages WHERE msg_id = ? LIMIT 1");
    find.bind(1, id);
    exists = find.step();
  }
  if (!exists) {
    RowInserter(db).insert(row);
  } else {
    const RowColumns columns = rowColumns(row);
    // Bit 0 is taken to be msg_id, so that column has to stay first in kMessageColumns.
    const std::uint32_t mask = columns.mask & ~1u; // the id stays as it is
    // A row that carries only its id has nothing to set, and an UPDATE with an empty SET list
    // would be a syntax error.
    if (mask != 0) {
      std::string sets;
      for (std::size_t i = 0; i < schema::kMessageColumns.size(); ++i) {
        if (!(mask & (1u << i))) continue;
        if (!sets.empty()) sets += ", ";
        sets.append(schema::kMessageColumns[i]).append(" = ?");
      }
      SqliteStatement update = db.prepare("UPDATE messages SET " + sets + " WHERE msg_id = ?");
      bindColumns(update, columns, mask);
      // The id's mark comes after those of the SET list: with two columns set they take marks 1
      // and 2, and the id takes 3.
      update.bind(std::popcount(mask) + 1, id);
      update.run();
    }
  }
  tx.commit();
  return true;
}

} // namespace

// A map that can't be turned into a row gives a failure, while a row with a blank id gives
// success(false). In both cases no job is made.
core::Task<core::Outcome<bool>> LocalDb::upsertMessage(Json map, QString opName,
                                                       std::optional<QString> forUser) {
  auto row = im::toMessageRow(map);
  if (!row.ok()) co_return core::Outcome<bool>::failure(row.error);
  // The trimmed text serves only this check; upsertRow looks up and stores msg_id as the row holds
  // it.
  const QString id = text::trimmed(json::textForm(json::field(*row, "msg_id")));
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto write = [row = *row](SqliteDatabase& db) { return upsertRow(db, row); };
  auto job = readOr(std::move(opName), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

namespace {

// The first chunk is small, so that the database thread starts at once; the later ones are
// larger, as the caller reads maps far faster than the database thread stores them.
constexpr std::size_t kFirstChunk = 32;
// Chunks double from 32 up to this cap: 32, 64, 128, 256, 512, 1024, and then 1024 each time.
constexpr std::size_t kLargestChunk = 1024;

// Runs as a producer and a consumer joined by the feed: this coroutine turns maps into row batches
// and pushes them, and the job takes them off and stores them in one transaction. The result
// counts the rows given to the binder, without the skipped ones.
core::Task<core::Outcome<int>> storeBatch(std::vector<Json> input, QString opName,
                                          std::optional<QString> forUser,
                                          MessageRowBinder::Mode mode) {
  if (input.empty()) co_return core::Outcome<int>::success(0);
  // The maps are read here, where they were just built and are still in cache, while the
  // database thread, which holds the store for everyone, only binds the values and steps. The
  // job shares the maps so that they are freed on the database thread (and a binary value is
  // bound from them).
  auto maps = std::make_shared<const std::vector<Json>>(std::move(input));
  // Shared by the job and this coroutine, so it lasts until both are done with it.
  const auto feed = std::make_shared<MessageRowFeed>();
  auto write = [maps, feed, opName, mode](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    MessageRowBinder binder(db, mode);
    int stored = 0;
    while (const std::optional<MessageRowBatch> rows = feed->next()) {
      for (std::size_t i = 0; i < rows->size(); ++i) {
        if (!rows->error(i).isEmpty()) {
          // One malformed message must not cost the others their place in the store.
          core::writeLog(QStringLiteral("⚠️ ") + opName +
                         QStringLiteral(" skipped a message: ") + rows->error(i));
          // The skipped row is not counted, so the result can be lower than the number of maps
          // passed in.
          continue;
        }
        binder.store(*rows, i);
        ++stored;
      }
    }
    tx.commit();
    return stored;
  };
  // The job is made before the maps are read, so that storing can overlap with the reading below.
  auto job = LocalDb::readOr(opName, std::move(write), 0, std::move(forUser));
  bool complete = false;
  // An exception must not leave this block, or the feed would stay open and the job would go on
  // waiting for rows.
  try {
    std::size_t chunk = kFirstChunk;
    for (std::size_t start = 0; start < maps->size(); start += chunk) {
      // The step in the loop header uses the size set here for the chunk just done. With 100 maps
      // the chunks are 0 to 32, 32 to 96 and 96 to 100, the last one cut short by the end of the
      // list.
      chunk = start == 0 ? kFirstChunk : std::min(chunk * 2, kLargestChunk);
      const std::size_t end = std::min(maps->size(), start + chunk);
      MessageRowBatch rows(end - start);
      rows.add(maps->data() + start, end - start);
      feed->push(std::move(rows));
    }
    complete = true;
  } catch (const std::exception& e) {
    core::writeLog(QStringLiteral("❌ ") + opName +
                   QStringLiteral(" could not read its messages: ") + QString::fromUtf8(e.what()));
  }
  // Always closed: the job waits for it.
  feed->close(complete);
  // Gives up this side's share before the wait; held until the coroutine ends, it could be the
  // last one and free the maps on this side.
  maps.reset();
  co_return co_await std::move(job);
}

} // namespace

core::Task<core::Outcome<int>> LocalDb::batchInsertMessages(std::vector<Json> maps, QString opName,
                                                            std::optional<QString> forUser) {
  return storeBatch(std::move(maps), std::move(opName), std::move(forUser),
                    MessageRowBinder::Mode::replace);
}

// Takes the same path as batchInsertMessages; only the binder's mode differs.
core::Task<core::Outcome<int>> LocalDb::batchUpsertMessages(std::vector<Json> maps, QString opName,
                                                            std::optional<QString> forUser) {
  return storeBatch(std::move(maps), std::move(opName), std::move(forUser),
                    MessageRowBinder::Mode::merge);
}

// A success with no value means that the id was blank or that no message has it; an error comes
// back as a failed outcome.
core::Task<core::Outcome<std::optional<Json>>> LocalDb::getMessageByMsgId(QString msgId,
                                                                          ForUser forUser) {
  using Record = std::optional<Json>;
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) co_return core::Outcome<Record>::success(std::nullopt);
  auto read = [id](SqliteDatabase& db) -> Record {
    SqliteStatement st = db.prepare("SELECT * FROM messages WHERE msg_id = ? LIMIT 1");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return st.rowJson();
  };
  auto job =
      readOr(QStringLiteral("getMessageByMsgId"), std::move(read), Record{}, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::deleteMessageByMsgId(QString msgId, ForUser forUser) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto remove = [id](SqliteDatabase& db) {
    SqliteStatement st = db.prepare("DELETE FROM messages WHERE msg_id = ?");
    st.bind(1, id);
    st.run();
    // True only if a row was really deleted, so an unknown id gives false.
    return db.changes() > 0;
  };
  auto job =
      readOr(QStringLiteral("deleteMessageByMsgId"), std::move(remove), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<LocalDb::Rows>> LocalDb::getRecentMessageRows(QString sessionId,
                                                                       ForUser forUser) {
  const QString id = sessionId;
  auto read = [id](SqliteDatabase& db) {
    // The descending order is there so that LIMIT keeps the newest 30 rows; the order handed back
    // is the one sortMessageRows makes.
    SqliteStatement st = db.prepare("SELECT * FROM messages WHERE session_id = ? "
                                    "ORDER BY created_at DESC, msg_id DESC LIMIT 30");
    st.bind(1, id);
    Rows rows;
    while (st.step())
      rows.push_back(st.rowJson());
    auto sorted = im::sortMessageRows(std::move(rows));
    // Rows that can't be sorted end the read with an exception, so they are never returned in the
    // wrong order.
    if (!sorted.ok()) throw DbError(sorted.error);
    return std::move(*sorted.value);
  };
  auto job =
      readOr(QStringLiteral("getRecentMessageRows"), std::move(read), Rows{}, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<qint64>> LocalDb::getMaxInboxSeq() {
  return readOr(
      QStringLiteral("getMaxInboxSeq"),
      [](SqliteDatabase& db) -> qint64 {
        SqliteStatement st = db.prepare("SELECT MAX(inbox_seq) as max_seq FROM messages");
        // MAX over an empty table still yields one row, holding NULL, so the null check is what
        // turns an empty store into 0.
        if (!st.step() || st.isNull(0)) return 0;
        const json::ReadResult<qint64> seq =
            json::parseRequiredInt(st.columnJson(0), QStringLiteral("messages.max_seq"));
        if (!seq.ok()) {
          core::writeLog(QStringLiteral("LocalDb getMaxInboxSeq parse error: ") + seq.error);
          // A value that can't be parsed is logged and gives 0 as well, so the caller can't tell
          // it from an empty table.
          return 0;
        }
        return *seq;
      },
      qint64(0));
}

} // namespace yorb::store
