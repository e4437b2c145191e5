/*
 * Builds the tables and indexes of a user's database and brings older files up to the current
 * layout. `prepareOpenedDatabase` is the way in: it reads the version stored in the file and
 * chooses creation for 0, `migrate` for a lower version, or neither. `migrate` rebuilds a very old
 * file from scratch and otherwise runs the missing steps in rising order, each closing with
 * `createIndexes`. One outer transaction spans these changes and the version stamp, so the stamp
 * and the layout change together or not at all.
 */
#include "store/LocalDbSchema.h"

#include "core/text/TextTrim.h"
#include "store/MarkdownRenderCacheTable.h"
#include "store/SqliteDatabase.h"

#include <algorithm>
#include <string>

namespace yorb::store {

namespace {

// None of the four create texts says IF NOT EXISTS, so `createSchema` fails on a file that already
// has one of the tables.
constexpr const char* kCreateUsers = "CREATE TABLE users ("
                                     "user_id VARCHAR(64) PRIMARY KEY, "
                                     "username VARCHAR(255), "
                                     "avatar_url VARCHAR(255))";

// The pin and mute columns are NOT NULL with default 0, so an insert may leave them out. The steps
// in `migrate` add them with the same definition, which keeps upgraded and new files alike. SQLite
// does not enforce the VARCHAR lengths.
constexpr const char* kCreateSessions = "CREATE TABLE sessions ("
                                        "session_id VARCHAR(64) PRIMARY KEY, "
                                        "title VARCHAR(255), "
                                        "type VARCHAR(32), "
                                        "peer_id VARCHAR(64), "
                                        "peer_type INTEGER, "
                                        "peer_nickname VARCHAR(255), "
                                        "peer_username VARCHAR(255), "
                                        "updated_at INTEGER, "
                                        "is_pinned INTEGER NOT NULL DEFAULT 0, "
                                        "is_muted INTEGER NOT NULL DEFAULT 0, "
                                        "pinned_at INTEGER NOT NULL DEFAULT 0, "
                                        "friend_is_pinned INTEGER NOT NULL DEFAULT 0, "
                                        "friend_pinned_at INTEGER NOT NULL DEFAULT 0, "
                                        "unread_count INTEGER, "
                                        "last_message TEXT, "
                                        "last_message_time INTEGER)";

// The columns must match `schema::kMessageColumns`, from which the outbox builds its inserts: one
// missing there would never be written. A non-NULL `local_seq` marks a message that awaits its
// acknowledgement.
constexpr const char* kCreateMessages = "CREATE TABLE messages ("
                                        "msg_id VARCHAR(64) PRIMARY KEY, "
                                        "session_id VARCHAR(64), "
                                        "sender_id VARCHAR(64), "
                                        "sender_type INTEGER DEFAULT 1, "
                                        "msg_type INTEGER, "
                                        "content TEXT, "
                                        "extra TEXT, "
                                        "quoted_message_id VARCHAR(64), "
                                        "status VARCHAR(32), "
                                        "agent_delivery_status VARCHAR(32), "
                                        "local_seq VARCHAR(36), "
                                        "inbox_seq INTEGER, "
                                        "created_at INTEGER, "
                                        "visible_to TEXT)";

// Has the same columns as `kCreateMarkdownRenderCacheIfMissing` in the header. A change to one
// text has to be made in the other.
constexpr const char* kCreateMarkdownRenderCache = "CREATE TABLE markdown_render_cache ("
                                                   "cache_key CHAR(64) PRIMARY KEY, "
                                                   "normalized_text TEXT NOT NULL, "
                                                   "payload TEXT NOT NULL, "
                                                   "updated_at INTEGER NOT NULL)";

// Every step runs this whole list again, hence IF NOT EXISTS throughout. SQLite compares only the
// name, so an index whose definition changes under its old name is not rebuilt in existing files.
constexpr std::array<const char*, 8> kCreateIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_msg_local_seq ON messages(local_seq) "
    "WHERE local_seq IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_msg_session_created_msg "
    "ON messages(session_id, created_at DESC, msg_id DESC)",
    "CREATE INDEX IF NOT EXISTS idx_msg_session_inbox_seq ON messages(session_id, inbox_seq)",
    "CREATE INDEX IF NOT EXISTS idx_msg_pending_outbound ON messages(status, created_at) "
    "WHERE local_seq IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_sessions_updated_at ON sessions(updated_at)",
    "CREATE INDEX IF NOT EXISTS idx_sessions_pin_order "
    "ON sessions(is_pinned, pinned_at, updated_at)",
    schema::kCreateMarkdownRenderCacheIndex,
    // A session's newest server id is one seek, not a sort of the whole conversation; msg_id
    // last so that ids of equal value ("7", "007") come in one fixed order.
    "CREATE INDEX IF NOT EXISTS idx_msg_session_server_id "
    "ON messages(session_id, " YORB_SERVER_ID_ORDER ", msg_id) WHERE " YORB_SERVER_ID_ROWS};

constexpr std::string_view kIntNotNullZero = "INTEGER NOT NULL DEFAULT 0";
// The definitions `addColumnIfMissing` accepts, compared as exact text. A step that needs another
// one has to add it here first.
constexpr std::array<std::string_view, 3> kColumnDefinitions = {kIntNotNullZero, "TEXT", "INTEGER"};

// Compares with the fixed table list, because `addColumnIfMissing` puts the name into SQL text,
// where it cannot be a bound value.
void requireSchemaTable(std::string_view table) {
  if (std::find(schema::kTables.begin(), schema::kTables.end(), table) == schema::kTables.end())
    throw DbError(std::string("refused a table that is not part of the schema"));
}

// One migration step: its own transaction (a savepoint inside the version transaction), ending
// with the indexes.
template <class F> void step(SqliteDatabase& db, F body) {
  SqliteTransaction tx(db);
  // The body must run before the indexes: `idx_sessions_pin_order` names `is_pinned` and
  // `pinned_at`, which a version 9 file gains only in the body of its first step.
  body();
  createIndexes(db);
  tx.commit();
}

} // namespace

// Opens no transaction of its own; both callers here already hold one.
void createSchema(SqliteDatabase& db) {
  db.exec(kCreateUsers);
  db.exec(kCreateSessions);
  db.exec(kCreateMessages);
  db.exec(kCreateMarkdownRenderCache);
}

// Needs all the tables and indexed columns in place, so it comes after `createSchema` or after a
// step's column changes.
void createIndexes(SqliteDatabase& db) {
  for (const char* sql : kCreateIndexes)
    db.exec(sql);
}

// All rows stored so far are lost; nothing is copied into the new tables.
void recreateSchema(SqliteDatabase& db) {
  SqliteTransaction tx(db);
  // IF EXISTS lets files pass that lack some of the tables. Dropping a table drops its indexes
  // too, so `createIndexes` really builds new ones.
  db.exec("DROP TABLE IF EXISTS users");
  db.exec("DROP TABLE IF EXISTS messages");
  db.exec("DROP TABLE IF EXISTS sessions");
  db.exec("DROP TABLE IF EXISTS markdown_render_cache");
  createSchema(db);
  createIndexes(db);
  tx.commit();
}

bool hasColumn(SqliteDatabase& db, std::string_view table, std::string_view column) {
  requireSchemaTable(table);
  requirePlainSqlIdentifier(column);
  // The table-valued form of PRAGMA table_info takes the table name as a bound value.
  SqliteStatement st = db.prepare("SELECT name FROM pragma_table_info(?1)");
  st.bind(1, table);
  const QString wanted = QString::fromUtf8(column.data(), qsizetype(column.size()));
  // A table the file does not have yields no rows, so the answer is false and not an error. The
  // comparison is case-sensitive, so column names must be written as in the schema.
  while (st.step()) {
    if (text::trimmed(st.columnQString(0)) == wanted) return true;
  }
  return false;
}

// May be repeated without effect, as a present column ends it early. The checks come before that,
// so a bad table, column or definition is refused even when there is nothing to add.
void addColumnIfMissing(SqliteDatabase& db, std::string_view definition, std::string_view column,
                        std::string_view table) {
  requireSchemaTable(table);
  requirePlainSqlIdentifier(column);
  if (std::find(kColumnDefinitions.begin(), kColumnDefinitions.end(), definition) ==
      kColumnDefinitions.end())
    throw DbError(std::string("refused a column definition that is not part of the schema"));
  if (hasColumn(db, table, column)) return;
  // Gives, for example, "ALTER TABLE sessions ADD COLUMN is_muted INTEGER NOT NULL DEFAULT 0",
  // after which existing rows read 0. SQLite accepts a NOT NULL column here only with a non-NULL
  // default.
  std::string sql = "ALTER TABLE ";
  sql.append(table).append(" ADD COLUMN ").append(column).append(" ").append(definition);
  db.exec(sql);
}

// The tests are separate ifs, not a chain: a file at version 12 skips the first three steps and
// runs those for 13, 14, 15 and 16. The version itself is stamped by `prepareOpenedDatabase`.
void migrate(SqliteDatabase& db, int oldVersion) {
  // The rebuild already yields the current layout, so no step follows it.
  if (oldVersion < 9) {
    recreateSchema(db);
    return;
  }
  // Before any step: every step ends with the indexes, and one of them is on this table.
  MarkdownRenderCacheTable::ensureTable(db);
  if (oldVersion < 10) {
    step(db, [&] {
      addColumnIfMissing(db, kIntNotNullZero, "is_pinned", "sessions");
      addColumnIfMissing(db, kIntNotNullZero, "pinned_at", "sessions");
    });
  }
  if (oldVersion < 11) {
    step(db, [&] {
      // Renaming keeps the stored quotes, which adding a new column would leave behind under the
      // old name. The double test skips files that already have the new name.
      if (hasColumn(db, "messages", "reply_to_msg_id") &&
          !hasColumn(db, "messages", "quoted_message_id"))
        db.exec("ALTER TABLE messages RENAME COLUMN reply_to_msg_id TO quoted_message_id");
    });
  }
  if (oldVersion < 12)
    step(db, [&] { addColumnIfMissing(db, kIntNotNullZero, "is_muted", "sessions"); });
  if (oldVersion < 13) {
    step(db, [&] {
      addColumnIfMissing(db, "TEXT", "last_message", "sessions");
      addColumnIfMissing(db, "INTEGER", "last_message_time", "sessions");
    });
  }
  if (oldVersion < 14) step(db, [&] { addColumnIfMissing(db, "TEXT", "visible_to", "messages"); });
  if (oldVersion < 15) {
    step(db, [&] {
      addColumnIfMissing(db, kIntNotNullZero, "friend_is_pinned", "sessions");
      addColumnIfMissing(db, kIntNotNullZero, "friend_pinned_at", "sessions");
    });
  }
  // Only the server-id index is new; the step's closing createIndexes builds it over the rows.
  if (oldVersion < 16) step(db, [] {});
  MarkdownRenderCacheTable::ensureTable(db);
}

void prepareOpenedDatabase(SqliteDatabase& db) {
  {
    // `migrate` and `recreateSchema` open transactions of their own, which nest inside this one.
    // SQLite keeps the user version in the database file, so a rollback takes the stamp back as
    // well.
    SqliteTransaction tx(db);
    const int version = db.userVersion();
    // SQLite reports 0 for a file whose version was never set, which is how a new file is
    // recognised.
    if (version == 0) {
      createSchema(db);
      createIndexes(db);
    } else if (version < schema::kCurrentVersion) {
      migrate(db, version);
    }
    // A newer file gets no callback: it is only stamped, as a lower or new one is.
    if (version != schema::kCurrentVersion) db.setUserVersion(schema::kCurrentVersion);
    tx.commit();
  }
  // Runs for every file, including one already at the current version, which passed through
  // neither branch above.
  MarkdownRenderCacheTable::ensureTable(db);
}

} // namespace yorb::store
