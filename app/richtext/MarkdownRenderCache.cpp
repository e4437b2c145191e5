#include "richtext/MarkdownRenderCache.h"

#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownPrepared.h"
#include "store/LocalDb.h"
#include "store/MarkdownRenderCacheTable.h"
#include "store/SqliteDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace yorb::richtext {

using store::SqliteDatabase;
using store::SqliteStatement;

namespace {

// "?2, ?3, ..." for `count` parameters after the first `first - 1`: the statement's text holds
// placeholders only, every key is a bound value.
std::string placeholders(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += '?';
    out += std::to_string(first + i);
  }
  return out;
}

bool isBlankUtf8(const QByteArray& utf8) {
  // A payload opens with a brace: only an odd one needs decoding to be judged.
  if (!utf8.isEmpty() && static_cast<unsigned char>(utf8.front()) > 0x20 &&
      static_cast<unsigned char>(utf8.front()) < 0x80)
    return false;
  return text::isBlank(QString::fromUtf8(utf8));
}

bool isUsable(const MarkdownRenderCacheRow& row) {
  return !text::isBlank(row.cacheKey) && !text::isBlank(row.normalizedText) &&
         !isBlankUtf8(row.payload);
}

} // namespace

QString markdownRenderCacheKey(const QString& keyText) {
  return QString::fromLatin1(
      QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void MarkdownRenderCache::ensureTable(SqliteDatabase& db) {
  store::MarkdownRenderCacheTable::ensureTable(db);
}

namespace {

// The rows persisted during one turn of the event loop, written together: a page of history laid
// out prepares dozens of texts, and a transaction (a disk sync) each would queue every other store
// job, the page reads among them, behind them.
struct PendingRows {
  std::vector<MarkdownRenderCacheRow> rows;
  std::optional<QString> user;
  bool flushQueued = false;
};

PendingRows& pendingRows() {
  static PendingRows pending;
  return pending;
}

void flushPendingRows() {
  PendingRows& pending = pendingRows();
  pending.flushQueued = false;
  if (pending.rows.empty()) return;
  std::vector<MarkdownRenderCacheRow> rows = std::exchange(pending.rows, {});
  // A text prepared twice in the turn is written once, with its latest payload.
  QSet<QString> seen;
  std::vector<MarkdownRenderCacheRow> unique;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (!seen.contains(it->cacheKey)) {
      seen.insert(it->cacheKey);
      unique.push_back(std::move(*it));
    }
  std::reverse(unique.begin(), unique.end());
  // Not awaited: the run goes on by itself and frees itself when the write has ended.
  MarkdownRenderCache::writeRows(std::move(unique), pending.user);
}

} // namespace

void MarkdownRenderCache::persistPrepared(const QString& keyText,
                                          const ChatMarkdownPrepared& prepared) {
  PendingRows& pending = pendingRows();
  const std::optional<QString> user = store::LocalDb::activeUserId();
  // Rows go to the user they were prepared for, never to one signed in since.
  if (!pending.rows.empty() && pending.user != user) flushPendingRows();
  pending.user = user;
  pending.rows.push_back({markdownRenderCacheKey(keyText), keyText, prepared.toPayloadUtf8()});
  if (pending.flushQueued) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    flushPendingRows();
    return;
  }
  pending.flushQueued = true;
  QMetaObject::invokeMethod(app, &flushPendingRows, Qt::QueuedConnection);
}

core::Task<core::Outcome<bool>>
MarkdownRenderCache::writeRows(std::vector<MarkdownRenderCacheRow> rows,
                               std::optional<QString> forUser) {
  std::erase_if(rows, [](const MarkdownRenderCacheRow& row) { return !isUsable(row); });
  if (rows.empty()) co_return core::Outcome<bool>::success(false);
  // Named locals before co_await (GCC 12, see LocalDb.h).
  auto write = [rows = std::move(rows)](SqliteDatabase& db) {
    ensureTable(db);
    store::SqliteTransaction tx(db);
    upsertAndTrim(db, rows);
    tx.commit();
    return true;
  };
  auto job = store::LocalDb::readOr(QStringLiteral("markdownRenderCacheWrite"), std::move(write),
                                    false, std::move(forUser));
  co_return co_await std::move(job);
}

void MarkdownRenderCache::upsertAndTrim(SqliteDatabase& db,
                                        const std::vector<MarkdownRenderCacheRow>& rows) {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  SqliteStatement insert =
      db.prepare("INSERT OR REPLACE INTO markdown_render_cache "
                 "(cache_key, normalized_text, payload, updated_at) VALUES (?1, ?2, ?3, ?4)");
  for (const MarkdownRenderCacheRow& row : rows) {
    insert.bind(1, row.cacheKey)
        .bind(2, row.normalizedText)
        .bind(3, std::string_view(row.payload.constData(), std::size_t(row.payload.size())))
        .bind(4, std::int64_t(now));
    insert.run();
    insert.reset();
  }
  const qint64 count =
      db.queryInt("SELECT COUNT(*) as count FROM markdown_render_cache").value_or(0);
  if (count > kMaxRows) evictOldest(db, count - kMaxRows);
}

void MarkdownRenderCache::evictOldest(SqliteDatabase& db, qint64 count) {
  SqliteStatement evict =
      db.prepare("DELETE FROM markdown_render_cache WHERE cache_key IN "
                 "(SELECT cache_key FROM markdown_render_cache ORDER BY updated_at ASC LIMIT ?1)");
  evict.bind(1, std::int64_t(count));
  evict.run();
}

core::Task<core::Outcome<std::vector<MarkdownRenderCacheRow>>>
MarkdownRenderCache::readRows(QStringList keys) {
  using Rows = std::vector<MarkdownRenderCacheRow>;
  QStringList wanted;
  QSet<QString> seen;
  for (const QString& key : keys) {
    QString k = text::trimmed(key);
    if (k.isEmpty() || seen.contains(k)) continue;
    seen.insert(k);
    wanted.append(std::move(k));
  }
  if (wanted.isEmpty()) co_return core::Outcome<Rows>::success({});
  auto read = [wanted = std::move(wanted)](SqliteDatabase& db) {
    ensureTable(db);
    Rows rows;
    {
      SqliteStatement select =
          db.prepare("SELECT cache_key, normalized_text, payload FROM markdown_render_cache "
                     "WHERE cache_key IN (" +
                     placeholders(1, int(wanted.size())) + ")");
      for (int i = 0; i < wanted.size(); ++i)
        select.bind(i + 1, wanted[i]);
      while (select.step()) {
        MarkdownRenderCacheRow row{select.columnQString(0), select.columnQString(1),
                                   ChatMarkdownPrepared::paddedPayload(select.columnTextView(2))};
        if (row.cacheKey.isEmpty() || row.normalizedText.isEmpty() || row.payload.isEmpty())
          continue;
        rows.push_back(std::move(row));
      }
    }
    if (rows.empty()) return rows;
    // The rows a read returns become the most recently used; a read runs in one operation
    // with its refresh, but needs no transaction.
    SqliteStatement touch =
        db.prepare("UPDATE markdown_render_cache SET updated_at = ?1 WHERE cache_key IN (" +
                   placeholders(2, int(rows.size())) + ")");
    touch.bind(1, std::int64_t(QDateTime::currentMSecsSinceEpoch()));
    for (std::size_t i = 0; i < rows.size(); ++i)
      touch.bind(int(i) + 2, rows[i].cacheKey);
    touch.run();
    return rows;
  };
  auto job =
      store::LocalDb::readOr(QStringLiteral("markdownRenderCacheRead"), std::move(read), Rows{});
  co_return co_await std::move(job);
}

} // namespace yorb::richtext
