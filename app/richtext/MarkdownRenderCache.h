#pragma once

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace yorb::store {
class SqliteDatabase;
}

namespace yorb::richtext {

class ChatMarkdownPrepared;

// One stored prepared text: the row key, the key text (the `normalized_text` column, which
// despite its name holds the text that was prepared) and the payload JSON as its UTF-8 bytes,
// which is how the column holds it.
struct MarkdownRenderCacheRow {
  QString cacheKey;
  QString normalizedText;
  QByteArray payload;
  friend bool operator==(const MarkdownRenderCacheRow&, const MarkdownRenderCacheRow&) = default;
};

// The row key of a key text: SHA-256 of its UTF-8 bytes as 64 lower-case hexadecimal digits.
QString markdownRenderCacheKey(const QString& keyText);

// Prepared message texts in the signed-in user's database (`markdown_render_cache`), so that a
// restart or a reloaded window shows rich text without parsing again. At most 1024 rows after
// every write; reading a row refreshes it, so the rows least recently written or read go first.
class MarkdownRenderCache {
public:
  static constexpr int kMaxRows = 1024;

  // Database thread: the table and its index, created when missing (once per open database).
  static void ensureTable(store::SqliteDatabase& db);

  // Writes the row of `prepared` under `keyText` in the background; a failure is not reported.
  // The rows of one turn of the event loop go in one transaction, on the next turn.
  static void persistPrepared(const QString& keyText, const ChatMarkdownPrepared& prepared);

  // Rows with a blank key, text or payload are dropped; true when a transaction was written,
  // false when nothing was left to write or no user database is open (or `forUser`, when given,
  // is no longer the active one).
  static core::Task<core::Outcome<bool>> writeRows(std::vector<MarkdownRenderCacheRow> rows,
                                                   std::optional<QString> forUser = std::nullopt);

  // Database thread, inside the write's transaction: one batch of inserts (replacing rows of the
  // same key), then the eviction down to the limit.
  static void upsertAndTrim(store::SqliteDatabase& db,
                            const std::vector<MarkdownRenderCacheRow>& rows);
  // Deletes the `count` rows with the smallest `updated_at`.
  static void evictOldest(store::SqliteDatabase& db, qint64 count);

  // The rows found for the keys (trimmed, blank and repeated ones dropped), in the database's
  // order, with their `updated_at` refreshed; empty when no user database is open. Payloads come
  // with the room ChatMarkdownPrepared::fromPayloadUtf8 reads them in.
  static core::Task<core::Outcome<std::vector<MarkdownRenderCacheRow>>> readRows(QStringList keys);
};

} // namespace yorb::richtext
