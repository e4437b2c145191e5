// Session rows of LocalDb: the list's reads, the row upsert, the preview and activity writes of a
// new message or a pulled page, and the two removals.

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "records/SessionModel.h"
#include "records/UnreadCountBounds.h"
#include "store/LocalDb.h"
#include "store/LocalDbSchema.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

// Adds to a count; stops at the bound of counts, also over a count stored too large earlier
// (SQLite turns an overflowing sum into a real, which MIN brings back to an integer).
const std::string kAddUnreadSql =
    "UPDATE sessions SET unread_count = MIN(COALESCE(unread_count, 0) + ?, " +
    std::to_string(im::kMaxUnreadCount) + ") WHERE session_id = ?";

// The preview rule of the list and of the preview refresh: no streamed-reply placeholder and no
// text holding a card link (a NULL content matches neither, so it never previews).
#define YORB_PREVIEWABLE                                                                           \
  "(msg_type IS NULL OR msg_type != 4) AND content NOT LIKE '%](yorb://card/%'"

// A stored integer column read strictly; a value that is no integer fails the job.
qint64 storedInt(const Json& value, const char* label) {
  const auto n = json::parseStoredInt(value, QString::fromLatin1(label));
  // The throw leaves the running job, so a caller collecting rows, such as getLatestMessages,
  // returns none of them rather than skipping the bad one.
  if (!n.ok()) throw DbError(n.error);
  return *n;
}

// A message row with its creation time in ms; a present type must be an integer.
Json normalizedMessageRow(Json row) {
  // There is no null check here, unlike for msg_type below. After this line created_at holds an
  // integer, which the sort in getLatestMessages relies on when it calls get<qint64>.
  row["created_at"] =
      json::normalizeEpochMillis(storedInt(json::field(row, "created_at"), "messages.created_at"));
  const Json& type = json::field(row, "msg_type");
  // A NULL type stays NULL; the queries below treat it as an ordinary message, not as type 4.
  if (!type.is_null()) row["msg_type"] = storedInt(type, "messages.msg_type");
  return row;
}

// Steps the statement once and copies that row out, so the values must be bound before the call.
// An empty result is nullopt, not an error.
std::optional<Json> firstRow(SqliteStatement& st) {
  if (!st.step()) return std::nullopt;
  return st.rowJson();
}

// Gives the row exactly as stored. Besides serving getSessionRecord it is the first half of
// writeSessionRow, which needs the old values before it replaces the row.
std::optional<Json> readSessionRow(SqliteDatabase& db, const QString& id) {
  SqliteStatement st = db.prepare("SELECT * FROM sessions WHERE session_id = ? LIMIT 1");
  st.bind(1, id);
  return firstRow(st);
}

// The stored peer of a session: none without a row, else its trimmed peer id.
std::optional<QString> storedPeer(SqliteDatabase& db, const QString& id) {
  SqliteStatement st =
      db.prepare("SELECT session_id, peer_id FROM sessions WHERE session_id = ? LIMIT 1");
  st.bind(1, id);
  // Callers choose between insert and update by this nullopt. An empty string means something
  // else: the row exists and can still take a peer.
  if (!st.step()) return std::nullopt;
  // Result columns count from 0 while bound parameters count from 1, so index 1 here is peer_id.
  return text::trimmed(st.columnQString(1));
}

// Creates the row of a session first met through a message, with empty title and peer names.
// Callers look for the row with storedPeer in the same transaction; OR IGNORE skips a conflicting
// row and merges nothing into it, so an existing row has to go through updateMessageSessionRow.
void insertMessageSessionRow(SqliteDatabase& db, const QString& id, const QString& type,
                             const QString& peer, qint64 peerType, qint64 time, qint64 unread,
                             const QString& preview) {
  SqliteStatement st = db.prepare(
      "INSERT OR IGNORE INTO sessions (session_id, title, type, peer_id, peer_type, "
      "peer_nickname, peer_username, updated_at, is_pinned, is_muted, pinned_at, unread_count, "
      "last_message, last_message_time) VALUES (?, '', ?, ?, ?, '', '', ?, 0, 0, 0, ?, ?, ?)");
  // A row without a peer gets peer_type 0 whatever was passed, so no type is stored without the id
  // it belongs to: an empty peer with peerType 2 stores 0.
  st.bind(1, id).bind(2, type).bind(3, peer).bind(4, std::int64_t(peer.isEmpty() ? 0 : peerType));
  st.bind(5, std::int64_t(time)).bind(6, std::int64_t(unread)).bind(7, preview);
  // The message time is bound twice, as parameter 5 for updated_at and 8 for last_message_time.
  // Columns with literal values take no parameter, so these numbers are not column positions.
  st.bind(8, std::int64_t(time));
  st.run();
}

// A stored row moving to a new message: both times set (whatever they were), the preview when
// there is one, the type when it is not blank, the peer only when the row has none.
void updateMessageSessionRow(SqliteDatabase& db, const QString& id, const QString& storedPeerId,
                             const QString& type, const QString& peer, qint64 peerType, qint64 time,
                             const QString& preview) {
  // The SET list grows by one piece per flag, so a column without a new value is not named and
  // keeps what is stored. The unread count is not touched here; batchApplySessionDeltas adds to it
  // in a statement of its own.
  std::string sql = "UPDATE sessions SET updated_at = ?, last_message_time = ?";
  const bool setPreview = !preview.isEmpty();
  const bool setType = !text::trimmed(type).isEmpty();
  // A peer already stored wins over the message's. Replacing it is left to
  // updateSessionPeerIdentity.
  const bool setPeer = storedPeerId.isEmpty() && !peer.isEmpty();
  if (setPreview) sql += ", last_message = ?";
  if (setType) sql += ", type = ?";
  if (setPeer) sql += ", peer_id = ?, peer_type = ?";
  sql += " WHERE session_id = ?";
  SqliteStatement st = db.prepare(sql);
  // The binds must follow the order and the flags of the SQL pieces above, or later values land in
  // the wrong columns. With a preview but no type or peer the order is time, time, preview, id.
  int i = 1;
  st.bind(i++, std::int64_t(time));
  st.bind(i++, std::int64_t(time));
  if (setPreview) st.bind(i++, preview);
  if (setType) st.bind(i++, type);
  if (setPeer) {
    st.bind(i++, peer);
    st.bind(i++, std::int64_t(peerType));
  }
  st.bind(i, id);
  st.run();
}

} // namespace

// Returns the rows as stored, pinned ones first and the latest pin on top. Rows created from
// messages have is_pinned and pinned_at 0, so among them updated_at decides.
core::Task<core::Outcome<LocalDb::Rows>> LocalDb::loadSessionRows(ForUser forUser) {
  auto read = [](SqliteDatabase& db) {
    Rows rows;
    SqliteStatement st = db.prepare(
        "SELECT * FROM sessions ORDER BY is_pinned DESC, pinned_at DESC, updated_at DESC");
    while (st.step())
      rows.push_back(st.rowJson());
    return rows;
  };
  auto job = readOr(QStringLiteral("loadSessionRows"), std::move(read), Rows{}, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<QMap<QString, Json>>> LocalDb::loadLatestPreviewMessages(ForUser forUser) {
  using Latest = QMap<QString, Json>;
  // With messages in sessions a and b the recursive part yields a, b and then NULL, which stops
  // the recursion and is filtered out at the end. An empty table yields NULL at once, so the map
  // stays empty. A session with only placeholders or card links picks a NULL msg_id, which matches
  // no message, so it gets no entry.
  auto read = [](SqliteDatabase& db) {
    Latest latest;
    // One query: the newest previewable message of every session, picked per session by a
    // LIMIT 1 sub-select on the (session_id, created_at, msg_id) index. The sessions are found
    // by hopping from one session id to the next in the index (a seek per session), not by a
    // DISTINCT over every message of the store.
    SqliteStatement st = db.prepare(
        "WITH RECURSIVE s(session_id) AS ("
        "SELECT MIN(session_id) FROM messages UNION ALL "
        "SELECT (SELECT MIN(n.session_id) FROM messages n WHERE n.session_id > s.session_id) "
        "FROM s WHERE s.session_id IS NOT NULL) "
        "SELECT m.* FROM messages m WHERE m.msg_id IN ("
        "SELECT (SELECT x.msg_id FROM messages x WHERE x.session_id = s.session_id AND "
        "(x.msg_type IS NULL OR x.msg_type != 4) AND x.content NOT LIKE '%](yorb://card/%' "
        "ORDER BY x.created_at DESC, x.msg_id DESC LIMIT 1) "
        "FROM s WHERE s.session_id IS NOT NULL)");
    while (st.step()) {
      // These rows keep their stored values; only getLatestPreviewableMessage passes its row
      // through normalizedMessageRow.
      Json row = st.rowJson();
      const QString id = json::textForm(json::field(row, "session_id"));
      // Without a session id there is no key to file the message under, so the row is left out.
      if (id.isEmpty()) continue;
      latest.insert(id, std::move(row));
    }
    return latest;
  };
  auto job = readOr(QStringLiteral("loadLatestPreviewMessages"), std::move(read), Latest{},
                    std::move(forUser));
  co_return co_await std::move(job);
}

namespace {

// The map's values laid over the stored row of `id`, inside the caller's transaction.
void writeSessionRow(SqliteDatabase& db, const Json& row, const QString& id) {
  // INSERT OR REPLACE drops the old row and writes a new one, so a column missing from the
  // statement would fall back to its default. Starting from the stored row prevents that: stored
  // title A and is_muted 1 with a map of only title B gives title B and is_muted 1.
  Json merged = readSessionRow(db, id).value_or(Json::object());
  // A null in the map overrides the stored value as well; only an absent key keeps it.
  for (const auto& [key, value] : row.items())
    merged[key] = value;
  // Column names come from the schema's list, never from the map's keys.
  std::string columns, marks;
  // The pointers lead into merged, which must stay unchanged and alive until the binds below are
  // done.
  std::vector<const Json*> bound;
  for (std::string_view column : schema::kSessionColumns) {
    // A column that neither the stored row nor the map holds is left out and takes the table's
    // default.
    const auto it = merged.find(std::string(column));
    if (it == merged.end()) continue;
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += column;
    marks += '?';
    bound.push_back(&*it);
  }
  SqliteStatement st =
      db.prepare("INSERT OR REPLACE INTO sessions (" + columns + ") VALUES (" + marks + ")");
  for (std::size_t i = 0; i < bound.size(); ++i)
    st.bind(int(i) + 1, *bound[i]);
  st.run();
}

// The normalised row and its trimmed id; an error text when the map does not normalise.
struct SessionRowInput {
  Json row;
  QString id;
  QString error;
};

// Prepares a map before any database work. Callers must look at error first: a blank id without an
// error means a row to skip, not a failure.
SessionRowInput sessionRowInput(const Json& map) {
  auto values = im::normalizeSessionRow(map);
  if (!values.ok()) return {Json(), QString(), values.error};
  Json row = *values;
  const QString id = text::trimmed(json::textForm(json::field(row, "session_id")));
  // The trimmed id goes back into the row so that lookup and write use the same key. Otherwise "
  // s1 " would be looked up as "s1" but stored with its spaces, as a second row.
  row["session_id"] = id.toStdString();
  return {std::move(row), id, QString()};
}

} // namespace

core::Task<core::Outcome<bool>> LocalDb::upsertSessionRow(Json map, ForUser forUser) {
  SessionRowInput input = sessionRowInput(map);
  if (!input.error.isEmpty()) co_return core::Outcome<bool>::failure(input.error);
  // A blank id counts as nothing to do: success with false, and no job is started.
  if (input.id.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto write = [row = std::move(input.row), id = input.id](SqliteDatabase& db) {
    // writeSessionRow reads and then replaces the row, and expects its caller to hold the
    // transaction around both.
    SqliteTransaction tx(db);
    writeSessionRow(db, row, id);
    tx.commit();
    return true;
  };
  auto job =
      readOr(QStringLiteral("upsertSessionRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

// Normalises all maps first and then writes the good ones in a single job and transaction. For the
// maps good, blank id, bad, good it writes one row and returns the error of the third; the fourth
// is not looked at.
core::Task<core::Outcome<int>> LocalDb::upsertSessionRows(std::vector<Json> maps, ForUser forUser) {
  // The rows before the first that does not normalise are written, as one at a time would.
  std::vector<std::pair<Json, QString>> rows;
  QString error;
  for (const Json& map : maps) {
    SessionRowInput input = sessionRowInput(map);
    if (!input.error.isEmpty()) {
      error = input.error;
      break;
    }
    // Rows with a blank id are skipped silently and do not count in the result.
    if (!input.id.isEmpty()) rows.emplace_back(std::move(input.row), input.id);
  }
  if (!rows.empty()) {
    auto write = [rows = std::move(rows)](SqliteDatabase& db) {
      SqliteTransaction tx(db);
      for (const auto& [row, id] : rows)
        writeSessionRow(db, row, id);
      tx.commit();
      // Counts the rows written, not distinct sessions: two maps with the same id count as 2, the
      // second merged over the first.
      return int(rows.size());
    };
    auto job = readOr(QStringLiteral("upsertSessionRows"), std::move(write), 0, std::move(forUser));
    const core::Outcome<int> written = co_await std::move(job);
    // A failed write is returned before any normalising error. A successful one is the answer only
    // when no map was bad; otherwise the error below reports the stop although the earlier rows
    // are stored.
    if (!written.ok() || error.isEmpty()) co_return written;
  }
  if (!error.isEmpty()) co_return core::Outcome<int>::failure(error);
  // Reached only when there was nothing to write: no maps, or only maps with a blank id.
  co_return core::Outcome<int>::success(0);
}

// Overwrites the stored peer id and type even when the row already has a peer, unlike the message
// writes, which only fill an empty one. It does not create a row.
core::Task<core::Outcome<bool>> LocalDb::updateSessionPeerIdentity(QString sessionId,
                                                                   QString peerId, QString nickname,
                                                                   qint64 peerType,
                                                                   ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  const QString peer = text::trimmed(peerId);
  if (id.isEmpty() || peer.isEmpty()) co_return core::Outcome<bool>::success(false);
  // A blank nickname selects the shorter statement, so the stored peer_nickname is kept rather
  // than emptied.
  const QString name = text::trimmed(nickname);
  auto write = [id, peer, name, peerType](SqliteDatabase& db) {
    SqliteStatement st = db.prepare(
        name.isEmpty() ? "UPDATE sessions SET peer_id = ?, peer_type = ? WHERE session_id = ?"
                       : "UPDATE sessions SET peer_id = ?, peer_type = ?, peer_nickname = ? WHERE "
                         "session_id = ?");
    int i = 1;
    st.bind(i++, peer);
    st.bind(i++, std::int64_t(peerType));
    // This condition must match the one that chose the SQL, or the session id would be bound to
    // the wrong parameter.
    if (!name.isEmpty()) st.bind(i++, name);
    st.bind(i, id);
    st.run();
    // SQLite counts matched rows even when the values stay the same, so false means that no row
    // has this id.
    return db.changes() > 0;
  };
  auto job = readOr(QStringLiteral("updateSessionPeerIdentity"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Removes the list row only and leaves the session's messages in place, so
// loadLatestPreviewMessages can still return an entry for it.
core::Task<core::Outcome<bool>> LocalDb::deleteSessionRow(QString sessionId, ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  auto write = [id](SqliteDatabase& db) {
    SqliteStatement st = db.prepare("DELETE FROM sessions WHERE session_id = ?");
    st.bind(1, id);
    st.run();
    return db.changes() > 0;
  };
  auto job =
      readOr(QStringLiteral("deleteSessionRow"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>> LocalDb::deleteSessionWithMessages(QString sessionId,
                                                                   ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  auto write = [id](SqliteDatabase& db) {
    // Both deletes share one transaction, so a reader on another connection does not see the
    // session gone while its messages remain.
    SqliteTransaction tx(db);
    for (const char* sql : {"DELETE FROM sessions WHERE session_id = ?",
                            "DELETE FROM messages WHERE session_id = ?"}) {
      SqliteStatement st = db.prepare(sql);
      st.bind(1, id);
      st.run();
    }
    tx.commit();
    // True means that the deletes ran, even if neither matched a row, unlike deleteSessionRow,
    // which reports whether one was removed.
    return true;
  };
  auto job = readOr(QStringLiteral("deleteSessionWithMessages"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Moves the activity time forward without touching preview, type, peer or unread count, and
// creates no row.
core::Task<core::Outcome<bool>> LocalDb::bumpSessionActivity(QString sessionId, qint64 time,
                                                             ForUser forUser) {
  const QString id = text::trimmed(sessionId);
  const qint64 at = json::normalizeEpochMillis(time);
  if (id.isEmpty() || at <= 0) co_return core::Outcome<bool>::success(false);
  auto write = [id, at](SqliteDatabase& db) {
    // Both stored times must be NULL or older, or neither is written. With updated_at 2000 and
    // last_message_time 1000, a time of 1500 changes nothing, and an equal time changes nothing
    // either.
    SqliteStatement st = db.prepare(
        "UPDATE sessions SET updated_at = ?, last_message_time = ? WHERE session_id = ? AND "
        "(updated_at IS NULL OR updated_at < ?) AND "
        "(last_message_time IS NULL OR last_message_time < ?)");
    const std::int64_t t = at;
    // One time fills four parameters: the two new values and the two comparisons; the id sits
    // between them as parameter 3.
    st.bind(1, t).bind(2, t).bind(3, id).bind(4, t).bind(5, t);
    st.run();
    return db.changes() > 0;
  };
  auto job =
      readOr(QStringLiteral("bumpSessionActivity"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<std::optional<Json>>> LocalDb::getSessionRecord(QString sessionId,
                                                                         ForUser forUser) {
  using Record = std::optional<Json>;
  const QString id = text::trimmed(sessionId);
  // A blank id gives the same nullopt as a missing row, so the caller cannot tell the two apart.
  if (id.isEmpty()) co_return core::Outcome<Record>::success(std::nullopt);
  auto read = [id](SqliteDatabase& db) { return Record(readSessionRow(db, id)); };
  auto job =
      readOr(QStringLiteral("getSessionRecord"), std::move(read), Record{}, std::move(forUser));
  co_return co_await std::move(job);
}

// Takes the newest rows up to the limit and returns them oldest first: of five messages with a
// limit of 3 it gives the third, fourth and fifth. Card links stay in, as only type 4 is filtered.
// The session id is used as given, without trimming.
core::Task<core::Outcome<LocalDb::Rows>> LocalDb::getLatestMessages(QString sessionId, int limit,
                                                                    ForUser forUser) {
  const QString id = sessionId;
  auto read = [id, limit](SqliteDatabase& db) {
    SqliteStatement st = db.prepare("SELECT * FROM messages WHERE session_id = ? AND "
                                    "(msg_type IS NULL OR msg_type != 4) "
                                    "ORDER BY created_at DESC, msg_id DESC LIMIT ?");
    // SQLite treats a negative limit as no limit, and 0 returns no rows.
    st.bind(1, id).bind(2, std::int64_t(limit));
    Rows rows;
    while (st.step())
      rows.push_back(normalizedMessageRow(st.rowJson()));
    // The query had to sort newest first for the limit to keep the latest rows. This sort turns
    // them around and compares the normalised times, not the stored ones the query used.
    std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
      const qint64 ta = a["created_at"].get<qint64>(), tb = b["created_at"].get<qint64>();
      if (ta != tb) return ta < tb;
      // Equal times are ordered by id as text, so "10" comes before "9".
      return json::textForm(json::field(a, "msg_id")) < json::textForm(json::field(b, "msg_id"));
    });
    return rows;
  };
  auto job =
      readOr(QStringLiteral("getLatestMessages"), std::move(read), Rows{}, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<std::optional<Json>>>
LocalDb::getLatestPreviewableMessage(QString sessionId, ForUser forUser) {
  using Record = std::optional<Json>;
  const QString id = sessionId;
  auto read = [id](SqliteDatabase& db) -> Record {
    // The single-session form of the query in loadLatestPreviewMessages, which spells the same
    // filter out with a table prefix. A change to the macro must be made there too, or the list
    // and a refreshed preview would disagree.
    SqliteStatement st =
        db.prepare("SELECT * FROM messages WHERE session_id = ? AND " YORB_PREVIEWABLE
                   " ORDER BY created_at DESC, msg_id DESC LIMIT 1");
    st.bind(1, id);
    std::optional<Json> row = firstRow(st);
    if (!row) return std::nullopt;
    return normalizedMessageRow(std::move(*row));
  };
  auto job = readOr(QStringLiteral("getLatestPreviewableMessage"), std::move(read), Record{},
                    std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>>
LocalDb::batchApplySessionDeltas(QMap<QString, SessionDelta> deltas,
                                 QHash<QString, QString> sessionTypes, ForUser forUser) {
  if (deltas.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto write = [deltas = std::move(deltas), types = std::move(sessionTypes)](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    // A session is inserted or updated depending on what this transaction finds, and all sessions
    // are committed together at the end.
    for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
      const QString& id = it.key();
      const SessionDelta& d = it.value();
      const QString type = types.value(id, QStringLiteral("private"));
      const QString peer = text::trimmed(d.peerId);
      const qint64 peerType = peer.isEmpty() ? 0 : d.peerType;
      const std::optional<QString> stored = storedPeer(db, id);
      if (!stored) {
        // A new row takes the increment as its starting count, with a negative one stored as 0.
        // The continue below is needed because falling through would add it again: an increment of
        // 3 would end as 6.
        insertMessageSessionRow(db, id, type, peer, peerType, d.lastCreatedAt,
                                d.unreadInc > 0 ? d.unreadInc : 0, d.lastContent);
        continue;
      }
      updateMessageSessionRow(db, id, *stored, type, peer, peerType, d.lastCreatedAt,
                              d.lastContent);
      // Zero and negative increments leave the stored count alone. Otherwise the sum is made in
      // SQL, where a NULL count is taken as 0: stored 5 and an increment of 2 give 7.
      if (d.unreadInc >= 1) {
        SqliteStatement st = db.prepare(kAddUnreadSql);
        st.bind(1, std::int64_t(im::boundedUnreadCount(d.unreadInc))).bind(2, id);
        st.run();
      }
    }
    tx.commit();
    return true;
  };
  auto job = readOr(QStringLiteral("batchApplySessionDeltas"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Makes the same choice between insert and update as batchApplySessionDeltas, for one message, but
// leaves counting to others: a new row starts with 0 unread and an existing count stays. The time
// is normalised here, before the job.
core::Task<core::Outcome<bool>>
LocalDb::upsertSessionForMessage(QString sessionId, QString preview, qint64 time, QString peerId,
                                 qint64 peerType, QString sessionType, ForUser forUser) {
  const QString id = sessionId;
  const qint64 t = json::normalizeEpochMillis(time);
  const QString peer = text::trimmed(peerId);
  auto write = [id, preview, t, peer, peerType, sessionType](SqliteDatabase& db) {
    SqliteTransaction tx(db);
    const std::optional<QString> stored = storedPeer(db, id);
    if (!stored)
      insertMessageSessionRow(db, id, sessionType, peer, peerType, t, 0, preview);
    else
      updateMessageSessionRow(db, id, *stored, sessionType, peer, peerType, t, preview);
    tx.commit();
    return true;
  };
  auto job = readOr(QStringLiteral("upsertSessionForMessage"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

// Adds one to an existing row and creates none, so a new session needs its row first, for instance
// from upsertSessionForMessage. At the upper bound the count stays put but the result is still
// true, since the row matched.
core::Task<core::Outcome<bool>> LocalDb::incrementUnread(QString sessionId, ForUser forUser) {
  const QString id = sessionId;
  auto write = [id](SqliteDatabase& db) {
    SqliteStatement st = db.prepare(kAddUnreadSql);
    st.bind(1, std::int64_t(1)).bind(2, id);
    st.run();
    return db.changes() > 0;
  };
  auto job = readOr(QStringLiteral("incrementUnread"), std::move(write), false, std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace yorb::store
