/*
 * Wraps SQLite's C calls so that failures come out as DbError with a text ending in, or
 * containing, "(code N)", which sqliteCodeOfErrorText can parse again. A SqliteDatabase owns the
 * connection and a cache of prepared statements; a SqliteStatement is bound, stepped, read column
 * by column and then reset or finalized. Transactions share the database's depth counter, which
 * decides between a real transaction and a savepoint, so they have to end in the reverse order of
 * their start. Error texts come from the connection's latest failure and are therefore built
 * before another SQLite call can replace it.
 */
#include "store/SqliteDatabase.h"

#include <sqlite3.h>

#include <QFile>

#include <limits>
#include <utility>

namespace yorb::store {

namespace {

// How long a call waits for a lock held by another connection before it fails with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Keeps error messages readable: SQL over 120 bytes is cut there and marked with an ellipsis.
std::string shortSql(std::string_view sql) {
  constexpr std::size_t kMax = 120;
  std::string s(sql.substr(0, kMax));
  if (sql.size() > kMax) s += "…";
  return s;
}

} // namespace

// toStdString yields UTF-8, which text() relies on when it decodes what() again.
DbError::DbError(const QString& message, int sqliteCode)
    : std::runtime_error(message.toStdString()), sqliteCode_(sqliteCode) {}

// Searches from the end, because the marker follows SQLite's own message, while the bracketed SQL
// may come after it. The low byte of an extended code is its primary code: "(code 778)" gives 778
// & 0xff = 10, SQLITE_IOERR. The marker has to match what errorText writes.
int sqliteCodeOfErrorText(const QString& message) {
  static const QLatin1String marker(" (code ");
  const qsizetype at = message.lastIndexOf(marker);
  if (at < 0) return 0;
  qsizetype i = at + marker.size();
  int code = 0;
  int digits = 0;
  // Nine digits at most keep the sum within an int. A longer number leaves a digit where the
  // closing parenthesis is expected, so the result is 0.
  for (; i < message.size() && message[i].isDigit() && digits < 9; ++i, ++digits)
    code = code * 10 + message[i].digitValue();
  if (digits == 0 || i >= message.size() || message[i] != u')') return 0;
  return code & 0xff;
}

bool isDiskFullErrorText(const QString& message) {
  return sqliteCodeOfErrorText(message) == SQLITE_FULL;
}

// Accepts 1 to 64 characters and no leading digit: "sp_1" passes, "1sp" and "Users" do not. The
// ranges are spelled out so that the locale plays no part.
bool isPlainSqlIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  if (!(name[0] == '_' || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void requirePlainSqlIdentifier(std::string_view name) {
  if (!isPlainSqlIdentifier(name))
    throw DbError(std::string("refused SQL identifier that is not a plain name"));
}

// ---- SqliteStatement ----

SqliteStatement::SqliteStatement(SqliteDatabase& db, std::string_view sql) : db_(&db) {
  // The C call takes the length as an int, so a larger size would be narrowed to a wrong one. The
  // length is passed because a string_view need not end in a null byte.
  if (sql.size() > std::size_t(std::numeric_limits<int>::max())) throw DbError("SQL too long");
  // The null last argument drops the position where parsing stopped: only the first statement in
  // the text is compiled, and whatever follows it is not run.
  const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), int(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DbError(db.errorText(rc) + QStringLiteral(" [prepare: ") +
                      QString::fromStdString(shortSql(sql)) + QLatin1Char(']'),
                  rc);
  }
  // SQLite reports success with a null statement for text that holds only blanks or comments.
  if (!stmt_) throw DbError(std::string("empty SQL statement"));
}

// The source is left with a null statement, which finalize accepts as a no-op, so its destructor
// stays harmless.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  // finalize repeats the last step's error, which was already reported.
  sqlite3_finalize(stmt_);
}

// Only SQLITE_OK passes, so step() has to sort out SQLITE_ROW and SQLITE_DONE before it calls
// this.
void SqliteStatement::check(int rc, const char* what) const {
  if (rc == SQLITE_OK) return;
  throw DbError(db_->errorText(rc) + QStringLiteral(" [") + QString::fromLatin1(what) +
                    QStringLiteral(": ") + QString::fromUtf8(shortSql(sqlite3_sql(stmt_))) +
                    QLatin1Char(']'),
                rc);
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  check(sqlite3_bind_null(stmt_, index), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value), "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call. The QString and JSON overloads
  // depend on that, since they pass temporaries.
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindUnowned(int index, std::string_view text) {
  // SQLITE_STATIC makes SQLite keep the bare pointer instead of a copy.
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8),
        "bind");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return bind(index, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

SqliteStatement& SqliteStatement::bind(int index, const nlohmann::json& value) {
  using Json = nlohmann::json;
  switch (value.type()) {
  case Json::value_t::null:
  case Json::value_t::discarded:
    return bindNull(index);
  case Json::value_t::boolean:
    return bind(index, std::int64_t(value.get<bool>() ? 1 : 0));
  case Json::value_t::number_integer:
    return bind(index, value.get<std::int64_t>());
  case Json::value_t::number_unsigned: {
    const auto u = value.get<std::uint64_t>();
    // SQLite integers are signed 64-bit: 9223372036854775807 is still bound as an integer, while
    // 9223372036854775808 becomes text.
    if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
      return bind(index, std::int64_t(u));
    return bind(index, value.dump()); // beyond 64-bit signed: keep the digits as text
  }
  case Json::value_t::number_float:
    return bind(index, value.get<double>());
  case Json::value_t::string:
    return bind(index, std::string_view(value.get_ref<const std::string&>()));
  case Json::value_t::binary: {
    const auto& bytes = value.get_binary();
    check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT), "bind");
    return *this;
  }
  case Json::value_t::array:
  case Json::value_t::object:
    // The replace handler substitutes invalid UTF-8 in strings; with the default handler dump
    // would throw a JSON exception, which is not a DbError.
    return bind(index, value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return bindNull(index);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  check(rc, "step");
  return false;
}

void SqliteStatement::run() {
  // Stepping to the end finishes the statement; stopping at a row would leave it active.
  while (step()) {
  }
}

void SqliteStatement::reset() {
  // reset's code repeats the last step's, already checked there.
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bindings, so they are cleared separately. Otherwise the next use could
  // run with an old value for a parameter it did not bind.
  check(sqlite3_clear_bindings(stmt_), "clear bindings");
}

void SqliteStatement::resetQuietly() noexcept {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::resetKeepingBindings() noexcept {
  // reset's code repeats the last step's, already checked there.
  sqlite3_reset(stmt_);
}

int SqliteStatement::columnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::columnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  if (!name) throw DbError(std::string("out of memory reading a column name"));
  return name;
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInt(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

// The text is fetched before its size, because the fetch may convert the value and the size has to
// be that of the converted text. SQL NULL and empty text both give an empty string; isNull tells
// them apart.
std::string SqliteStatement::columnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (!text) {
    // A null pointer stands for SQL NULL or for a failed allocation; only the second is an error.
    if (sqlite3_column_type(stmt_, column) != SQLITE_NULL &&
        sqlite3_errcode(db_->handle()) == SQLITE_NOMEM)
      throw DbError(std::string("out of memory reading a column"));
    return {};
  }
  return std::string(text, std::size_t(size));
}

int SqliteStatement::columnType(int column) const {
  return sqlite3_column_type(stmt_, column);
}

std::string_view SqliteStatement::columnTextView(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!text) {
    if (sqlite3_column_type(stmt_, column) != SQLITE_NULL &&
        sqlite3_errcode(db_->handle()) == SQLITE_NOMEM)
      throw DbError(std::string("out of memory reading a column"));
    return {};
  }
  return std::string_view(text, std::size_t(sqlite3_column_bytes(stmt_, column)));
}

QString SqliteStatement::columnQString(int column) const {
  const std::string text = columnText(column);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Follows the stored type, so not every bound JSON value comes back as it was: true returns as the
// integer 1, and an array or object as a string holding its JSON text.
nlohmann::json SqliteStatement::columnJson(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
  case SQLITE_INTEGER:
    return sqlite3_column_int64(stmt_, column);
  case SQLITE_FLOAT:
    return sqlite3_column_double(stmt_, column);
  case SQLITE_TEXT:
    return columnText(column);
  case SQLITE_BLOB: {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return nlohmann::json::binary(std::vector<std::uint8_t>(data, data + size));
  }
  default:
    return nullptr;
  }
}

// Columns that share a name share a key, and the last one wins: SELECT 1 AS a, 2 AS a gives {"a":
// 2}.
nlohmann::json SqliteStatement::rowJson() const {
  nlohmann::json row = nlohmann::json::object();
  const int n = columnCount();
  for (int i = 0; i < n; ++i)
    row[columnName(i)] = columnJson(i);
  return row;
}

// ---- SqliteDatabase ----

SqliteDatabase::SqliteDatabase(const QString& path) : path_(path) {
  const QByteArray native = QFile::encodeName(path);
  // NOMUTEX leaves out the connection's own lock, so two threads must not use this object at the
  // same time.
  const int rc =
      sqlite3_open_v2(native.constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails. It carries the message and still
    // has to be closed; without one, only the code's general text is left.
    const QString message =
        db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DbError(QStringLiteral("cannot open database: ") + message, rc);
  }
  // Later calls now return detailed codes, for example 2067 for a broken UNIQUE constraint instead
  // of plain 19.
  int brc = sqlite3_extended_result_codes(db_, 1);
  if (brc == SQLITE_OK) brc = sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (brc != SQLITE_OK) {
    // The message is read first, since it belongs to the handle being closed.
    const QString message = errorText(brc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DbError(message, brc);
  }
}

// The cache is cleared by hand because members are destroyed only after this body, when the handle
// is already closed.
SqliteDatabase::~SqliteDatabase() {
  // close_v2 never fails for a handle whose statements are finalized (they all are: RAII).
  statements_.clear();
  sqlite3_close_v2(db_);
}

// Looks up the exact text, so a difference in spacing makes a second entry. Entries are not
// removed before the database is destroyed, so the reference lasts until then. When preparing
// throws, nothing is stored.
SqliteStatement& SqliteDatabase::statementFor(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end())
    it = statements_.emplace(sql, std::make_unique<SqliteStatement>(*this, sql)).first;
  return *it->second;
}

SqliteDatabase::StatementLease SqliteDatabase::cachedStatement(const std::string& sql) {
  return StatementLease(statementFor(sql));
}

// The message is that of the connection's latest failure while the number is the rc passed in, so
// call this right after the failing call.
QString SqliteDatabase::errorText(int rc) const {
  const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  return QString::fromUtf8(message ? message : sqlite3_errstr(rc)) + QStringLiteral(" (code ") +
         QString::number(rc) + QLatin1Char(')');
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, so read it before running another one.
int SqliteDatabase::changes() const {
  return sqlite3_changes(db_);
}

void SqliteDatabase::exec(std::string_view sql) {
  prepare(sql).run();
}

std::optional<std::int64_t> SqliteDatabase::queryInt(std::string_view sql) {
  SqliteStatement st = prepare(sql);
  // isNull is evaluated only once a row exists. Further rows are left unread, and the local
  // statement's destructor ends the query.
  if (!st.step() || st.isNull(0)) return std::nullopt;
  return st.columnInt(0);
}

// A newly created database file reports 0.
int SqliteDatabase::userVersion() {
  return int(queryInt("PRAGMA user_version").value_or(0));
}

void SqliteDatabase::setUserVersion(int version) {
  // PRAGMA takes no bound value; the number is formatted here from an int, never from input.
  exec("PRAGMA user_version = " + std::to_string(version));
}

// ---- SqliteTransaction ----

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db), level_(db.depth_) {
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway through the work.
  if (level_ == 0)
    db_.exec("BEGIN IMMEDIATE");
  else
    db_.exec("SAVEPOINT " + savepointName());
  // Raised only after the SQL succeeded: if it throws, the destructor does not run and the depth
  // is still right.
  ++db_.depth_;
}

// The level keeps the names of open savepoints apart: the first nested transaction is sp_1, one
// inside it sp_2. A later sibling can use sp_1 again.
std::string SqliteTransaction::savepointName() const {
  return "sp_" + std::to_string(level_);
}

// A second call does nothing. Releasing a savepoint only merges its work into the enclosing
// transaction, whose rollback still undoes it.
void SqliteTransaction::commit() {
  if (!open_) return;
  if (level_ == 0)
    db_.exec("COMMIT");
  else
    db_.exec("RELEASE " + savepointName());
  // Set after the SQL, so that a COMMIT that throws leaves the transaction to be rolled back by
  // the destructor.
  open_ = false;
  --db_.depth_;
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  --db_.depth_;
  // Errors here cannot be reported (an error is already on its way); SQLite leaves the
  // transaction rolled back in any case when a rollback fails.
  if (level_ == 0) {
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  } else {
    const std::string name = savepointName();
    // ROLLBACK TO undoes the work but keeps the savepoint open, hence the RELEASE. sqlite3_exec
    // runs both statements and returns a code, whereas db_.exec could throw out of a destructor.
    const std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
    sqlite3_exec(db_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
  }
}

} // namespace yorb::store
