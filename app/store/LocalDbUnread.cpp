// Unread counts of LocalDb: the count writes of reads, pushes and pull snapshots, the newest
// server id a read receipt names, and the unread messages that mention the user.

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/UnreadCountBounds.h"
#include "store/LocalDb.h"
#include "store/LocalDbSchema.h"

#include <QDateTime>

#include <cstdint>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

// One seek at the end of the session's part of idx_msg_session_server_id (never a sort of the
// conversation); of ids with equal value ("7", "007") the greatest text is taken.
const std::string kLatestServerIdSql =
    "SELECT msg_id FROM messages WHERE session_id = ? AND " YORB_SERVER_ID_ROWS
    " ORDER BY " YORB_SERVER_ID_ORDER " DESC, msg_id DESC LIMIT 1";

// Bounds the count before storing it. Callers read db.changes() right after this call to learn
// whether the row exists, so no other write may come between.
void writeUnreadCount(SqliteDatabase& db, const QString& id, qint64 count) {
  SqliteStatement st = db.prepare("UPDATE sessions SET unread_count = ? WHERE session_id = ?");
  st.bind(1, std::int64_t(im::boundedUnreadCount(count))).bind(2, id);
  st.run();
}

// Lets replaceUnreadCounts choose between update and insert; only the existence of the row
// matters, not its values.
bool hasSessionRow(SqliteDatabase& db, const QString& id) {
  SqliteStatement st = db.prepare("SELECT session_id FROM sessions WHERE session_id = ? LIMIT 1");
  st.bind(1, id);
  return st.step();
}

// Makes a minimal private session for a count whose session is not stored yet. The current time as
// updated_at places it in the list. The empty peer_id lets a later message fill in the peer
// through updateMessageSessionRow.
void insertPlaceholderRow(SqliteDatabase& db, const QString& id, qint64 count, qint64 now) {
  SqliteStatement st = db.prepare(
      "INSERT OR IGNORE INTO sessions (session_id, title, type, peer_id, peer_type, "
      "peer_nickname, peer_username, updated_at, is_pinned, is_muted, pinned_at, unread_count) "
      "VALUES (?, '', 'private', '', 0, '', '', ?, 0, 0, 0, ?)");
  st.bind(1, id).bind(2, std::int64_t(now)).bind(3, std::int64_t(count));
  st.run();
}

// The ids `extra` names in `mention_user_ids`: an object or JSON object text; anything else, or a
// list of another shape, names nobody.
bool mentions(const Json& extra, const QString& userId) {
  const Json map = json::coercePayloadMap(extra);
  const Json& ids = json::field(map, "mention_user_ids");
  // A missing list ends here too, and so does a single id that is not wrapped in an array.
  if (!ids.is_array()) return false;
  // The ids are trimmed here but userId is not, so the caller must pass it trimmed.
  for (const Json& id : ids)
    if (json::trimmedOrEmpty(id) == userId) return true;
  return false;
}

} // namespace

core::Task<core::Outcome<bool>> LocalDb::clearSessionUnread(QString sessionId, ForUser forUser) {
  const QString id = sessionId;
  auto write = [id](SqliteDatabase& db) {
    writeUnreadCount(db, id, 0);
    // True when the row exists, even if its count was already 0.
    return db.changes() > 0;
  };
  auto job =
      readOr(QStringLiteral("clearSessionUnread"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::setUnreadCount(QString sessionId, qint64 count,
                                                        ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  // A negative count is stored as 0; the upper bound is applied in writeUnreadCount.
  const qint64 n = count < 0 ? 0 : count;
  auto write = [id, n](SqliteDatabase& db) {
    writeUnreadCount(db, id, n);
    return db.changes() > 0;
  };
  auto job = readOr(QStringLiteral("setUnreadCount"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::replaceUnreadCounts(QMap<QString, qint64> counts,
                                                             ForUser forUser) {
  auto write = [counts = std::move(counts)](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    // The map is a full snapshot, so each session it does not name must end at 0. Stored a=3 and
    // b=2 with a map of b=5 and c=1 gives a=0, b=5 and a new row c with 1. An empty map clears all
    // counts. The transaction keeps the zeros in between from other connections.
    db.exec("UPDATE sessions SET unread_count = 0");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
      // Zero needs no write after the reset above, and it must not create a row for an unknown
      // session.
      if (it.key().isEmpty() || it.value() <= 0) continue;
      if (hasSessionRow(db, it.key()))
        writeUnreadCount(db, it.key(), it.value());
      else
        insertPlaceholderRow(db, it.key(), it.value(), now);
    }
    tx.commit();
    return true;
  };
  auto job =
      readOr(QStringLiteral("replaceUnreadCounts"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<QString>> LocalDb::getLatestServerMessageId(QString sessionId,
                                                                     ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  auto read = [id](SqliteDatabase& db) -> std::optional<QString> {
    auto st = db.cachedStatement(kLatestServerIdSql);
    st->bind(1, id);
    // No row means that the session has no message with a server id.
    if (!st->step()) return std::nullopt;
    return json::textForm(st->columnJson(0));
  };
  auto job = readOr(QStringLiteral("getLatestServerMessageId"), std::move(read), QString(),
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Takes each session's unread count as the number of its newest messages to search. A count of 2
// checks the latest two from other senders, and one mention among them is enough.
core::Task<core::Outcome<QSet<QString>>>
LocalDb::findSessionsWithUnreadMentions(QMap<QString, qint64> unreadCounts, QString userId,
                                        ForUser forUser) {
  const QString user = text::trimmed(userId);
  QMap<QString, qint64> kept;
  for (auto it = unreadCounts.cbegin(); it != unreadCounts.cend(); ++it) {
    // Keys that are equal after trimming collapse into one, and the later one's count replaces the
    // earlier.
    const QString id = text::trimmed(it.key());
    if (!id.isEmpty() && it.value() > 0) kept.insert(id, it.value());
  }
  if (user.isEmpty() || kept.isEmpty()) co_return core::Outcome<QSet<QString>>::success({});
  auto read = [user, kept](SqliteDatabase& db) {
    QSet<QString> found;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
      SqliteStatement st =
          db.prepare("SELECT extra FROM messages WHERE session_id = ? AND local_seq IS NULL AND "
                     "sender_id != ? ORDER BY created_at DESC, msg_id DESC LIMIT ?");
      // The user's own messages and rows with a local_seq are filtered out before the limit
      // applies, so they do not use up places meant for unread ones.
      st.bind(1, it.key()).bind(2, user).bind(3, std::int64_t(it.value()));
      while (st.step()) {
        if (!mentions(st.columnJson(0), user)) continue;
        found.insert(it.key());
        // One mention settles the session, so its older messages are not read.
        break;
      }
    }
    return found;
  };
  auto job = readOr(QStringLiteral("findSessionsWithUnreadMentions"), std::move(read),
                    QSet<QString>(), std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace yorb::store
