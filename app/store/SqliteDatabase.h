#pragma once

// A small RAII layer over the SQLite C API for the database thread. Every return code is checked:
// a failure throws DbError, which the job runner of LocalDb turns into the caller's error value,
// so nothing throws out of the store's API. Values are always bound, never spliced into SQL text.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace yorb::store {

class DbError : public std::runtime_error {
public:
  explicit DbError(const QString& message, int sqliteCode = 0);
  explicit DbError(const std::string& message) : std::runtime_error(message) {}
  explicit DbError(const char* message) : std::runtime_error(message) {}
  QString text() const { return QString::fromUtf8(what()); }
  // SQLite's (extended) result code of the failure; 0 for a failure of the store's own.
  int sqliteCode() const { return sqliteCode_; }

private:
  int sqliteCode_ = 0;
};

// The SQLite result code a store error text names ("… (code 13)"), the primary part of it; 0 when
// it names none. Store errors reach callers as texts, and this is where the code is read back.
int sqliteCodeOfErrorText(const QString& message);
// Whether the store error text is SQLite's "database or disk is full".
bool isDiskFullErrorText(const QString& message);

class SqliteDatabase;

class SqliteStatement {
public:
  SqliteStatement(SqliteDatabase& db, std::string_view sql);
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  ~SqliteStatement();

  // Parameters count from 1, as in SQLite.
  SqliteStatement& bindNull(int index);
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, double value);
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, const QString& text);
  SqliteStatement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  SqliteStatement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  SqliteStatement& bind(int index, int value) { return bind(index, std::int64_t(value)); }
  // JSON values by kind: null, integer, float, text; a boolean as 1/0; an array or object as its
  // JSON text (a column holds no structured value).
  SqliteStatement& bind(int index, const nlohmann::json& value);
  // Binds the text without copying it: it must stay unchanged until the statement is reset.
  SqliteStatement& bindUnowned(int index, std::string_view text);

  // One step: true while it yields a row, false once done.
  bool step();
  // Runs a statement that yields no rows (or whose rows do not matter) to its end.
  void run();
  void reset();
  // reset without checks, for clean-up paths.
  void resetQuietly() noexcept;
  // Ready for the next step with the bindings left in place, for a caller that binds every
  // parameter again before it (and clears them when done: an unowned text may be gone by then).
  void resetKeepingBindings() noexcept;

  int columnCount() const;
  std::string columnName(int column) const;
  bool isNull(int column) const;
  std::int64_t columnInt(int column) const;
  std::string columnText(int column) const;
  // The column's type (SQLITE_INTEGER, SQLITE_TEXT, ...) and its text without a copy, valid until
  // the next step or reset.
  int columnType(int column) const;
  std::string_view columnTextView(int column) const;
  QString columnQString(int column) const;
  nlohmann::json columnJson(int column) const;
  // The current row as a map from column name to value.
  nlohmann::json rowJson() const;

private:
  void check(int rc, const char* what) const;

  SqliteDatabase* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
  // Opens (creating when missing) the file read-write. Throws DbError when it cannot.
  explicit SqliteDatabase(const QString& path);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  const QString& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  SqliteStatement prepare(std::string_view sql) { return SqliteStatement(*this, sql); }
  // A statement prepared once per open file and kept for reuse (the hot reads and writes), without
  // bindings; it is reset again when the lease ends, so no read stays open after its use. The SQL
  // must be one of the store's constant texts (or built from them). One lease at a time per text.
  class StatementLease {
  public:
    explicit StatementLease(SqliteStatement& st) : st_(&st) {}
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;
    ~StatementLease() { st_->resetQuietly(); }
    SqliteStatement& operator*() const { return *st_; }
    SqliteStatement* operator->() const { return st_; }

  private:
    SqliteStatement* st_;
  };
  StatementLease cachedStatement(const std::string& sql);
  // The kept statement itself, for a caller that leases it once per use (StatementLease).
  SqliteStatement& statementFor(const std::string& sql);
  // Runs constant SQL (no input in it) to its end.
  void exec(std::string_view sql);
  // The integer in the first column of the first row; none for no row or NULL.
  std::optional<std::int64_t> queryInt(std::string_view sql);

  int userVersion();
  void setUserVersion(int version);

  QString errorText(int rc) const;
  int changes() const;

  // Depth of open transactions (the outermost and its savepoints); used by SqliteTransaction.
  int transactionDepth() const { return depth_; }

private:
  friend class SqliteTransaction;
  // First: the statements are finalized before the handle closes.
  std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements_;
  sqlite3* db_ = nullptr;
  QString path_;
  int depth_ = 0;
};

// A transaction; nested ones are savepoints. Commits only through commit(); leaving the scope
// otherwise (an error) rolls back what it did.
class SqliteTransaction {
public:
  explicit SqliteTransaction(SqliteDatabase& db);
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  void commit();

private:
  std::string savepointName() const;

  SqliteDatabase& db_;
  int level_;
  bool open_ = true;
};

// Identifiers come from the store's own constants: anything but a plain lower-case name is
// refused, so no outside text can change what a statement does.
bool isPlainSqlIdentifier(std::string_view name);
void requirePlainSqlIdentifier(std::string_view name);

} // namespace yorb::store
