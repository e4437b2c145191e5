/*
 * Creates the table and index on first use and remembers this in a process-wide atomic flag, set
 * only after both statements ran, so a failed attempt is repeated.
 */
#include "store/MarkdownRenderCacheTable.h"

#include "store/LocalDbSchema.h"
#include "store/SqliteDatabase.h"

#include <atomic>

namespace yorb::store {

namespace {
std::atomic<bool> ensured{false};
} // namespace

void MarkdownRenderCacheTable::ensureTable(SqliteDatabase& db) {
  if (ensured.load()) return;
  db.exec(schema::kCreateMarkdownRenderCacheIfMissing);
  db.exec(schema::kCreateMarkdownRenderCacheIndex);
  ensured.store(true);
}

void MarkdownRenderCacheTable::clearEnsuredFlag() {
  ensured.store(false);
}

bool MarkdownRenderCacheTable::isEnsured() {
  return ensured.load();
}

} // namespace yorb::store
