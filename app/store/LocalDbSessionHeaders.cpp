// Session header writes of LocalDb: a session's title and type, its mute flag and its pin. Each
// creates a bare header row when the session has none yet, so a session acted on before the list
// was synced is stored all the same.

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

#include <QDateTime>

#include <cstdint>

namespace yorb::store {

namespace {

// Tells only whether the row exists; the value selected is not read.
bool hasRow(SqliteDatabase& db, const QString& id) {
  SqliteStatement st = db.prepare("SELECT session_id FROM sessions WHERE session_id = ? LIMIT 1");
  st.bind(1, id);
  return st.step();
}

// What a new row holds unless the caller sets it. Muting an unknown session, for example, stores
// an empty title, type "private" and no pin.
struct HeaderRow {
  QString title;
  QString type = QStringLiteral("private");
  bool pinned = false;
  bool muted = false;
  qint64 pinnedAt = 0;
};

// The peer fields start empty and the unread count at 0. Columns not named take the table's
// defaults, so the friend pin is 0 and the last message NULL. OR IGNORE leaves a row that already
// has this id as it is, without an error.
void insertHeaderRow(SqliteDatabase& db, const QString& id, const HeaderRow& row, qint64 now) {
  SqliteStatement st = db.prepare(
      "INSERT OR IGNORE INTO sessions (session_id, title, type, peer_id, peer_type, peer_nickname, "
      "peer_username, updated_at, is_pinned, is_muted, pinned_at, unread_count) "
      "VALUES (?, ?, ?, '', 0, '', '', ?, ?, ?, ?, 0)");
  st.bind(1, id)
      .bind(2, row.title)
      .bind(3, row.type)
      .bind(4, std::int64_t(now))
      .bind(5, row.pinned ? 1 : 0)
      .bind(6, row.muted ? 1 : 0)
      .bind(7, std::int64_t(row.pinnedAt));
  st.run();
}

} // namespace

core::Task<core::Outcome<bool>> LocalDb::upsertSessionHeaderRow(QString sessionId, QString title,
                                                                QString type, ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  // A blank id is answered with a successful false, and nothing is written.
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  const QString kind = text::trimmed(type);
  // Used only for a new row's `updated_at`. An existing row keeps its own, so a new title does not
  // move the session in a list sorted by that time.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  auto write = [id, title, kind, now](SqliteDatabase& db) {
    // The lookup and the write that depends on it share one transaction.
    SqliteTransaction tx(db);
    if (!hasRow(db, id)) {
      HeaderRow row;
      row.title = title;
      if (!kind.isEmpty()) row.type = kind;
      insertHeaderRow(db, id, row, now);
    } else if (kind.isEmpty()) {
      // No type was given, so the stored one stays; writing the blank would erase it. The title is
      // written as given, even when empty.
      SqliteStatement st = db.prepare("UPDATE sessions SET title = ? WHERE session_id = ?");
      st.bind(1, title).bind(2, id);
      st.run();
    } else {
      SqliteStatement st =
          db.prepare("UPDATE sessions SET title = ?, type = ? WHERE session_id = ?");
      st.bind(1, title).bind(2, kind).bind(3, id);
      st.run();
    }
    tx.commit();
    return true;
  };
  auto job =
      readOr(QStringLiteral("upsertSessionHeaderRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

// On an existing row only the mute flag changes. The flag is set, not toggled, so repeating the
// call leaves the same state and again gives true.
core::Task<core::Outcome<bool>> LocalDb::setSessionMutedRow(QString sessionId, bool muted,
                                                            ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  auto write = [id, muted, now](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    if (!hasRow(db, id)) {
      HeaderRow row;
      row.muted = muted;
      insertHeaderRow(db, id, row, now);
    } else {
      SqliteStatement st = db.prepare("UPDATE sessions SET is_muted = ? WHERE session_id = ?");
      st.bind(1, muted ? 1 : 0).bind(2, id);
      st.run();
    }
    tx.commit();
    return true;
  };
  auto job =
      readOr(QStringLiteral("setSessionMutedRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::setSessionPinnedRow(QString sessionId, bool pinned,
                                                             qint64 pinnedAt, ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return core::Outcome<bool>::success(false);
  // Unpinning stores 0 whatever time was passed, so `pinned_at` never keeps an old pin's time:
  // false with 1700000000000 gives 0.
  const qint64 at = pinned ? json::normalizeEpochMillis(pinnedAt) : 0;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  auto write = [id, pinned, at, now](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    // Unpinning an unknown session also creates its row, with flag and time both 0.
    if (!hasRow(db, id)) {
      HeaderRow row;
      row.pinned = pinned;
      row.pinnedAt = at;
      insertHeaderRow(db, id, row, now);
    } else {
      // Flag and time change in one statement, as `idx_sessions_pin_order` sorts by both.
      SqliteStatement st =
          db.prepare("UPDATE sessions SET is_pinned = ?, pinned_at = ? WHERE session_id = ?");
      st.bind(1, pinned ? 1 : 0).bind(2, std::int64_t(at)).bind(3, id);
      st.run();
    }
    tx.commit();
    return true;
  };
  auto job =
      readOr(QStringLiteral("setSessionPinnedRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace yorb::store
