#pragma once

namespace yorb::store {

class SqliteDatabase;

// The table of prepared Markdown texts lives in each user's database. It is ensured once per open
// database: LocalDb clears the flag whenever it closes a file or an open fails.
struct MarkdownRenderCacheTable {
  // Creates the table and its index when missing, then sets the flag; does nothing while the flag
  // is set. An error reaches the caller and leaves the flag clear. Database thread only.
  static void ensureTable(SqliteDatabase& db);
  static void clearEnsuredFlag();
  static bool isEnsured();
};

} // namespace yorb::store
