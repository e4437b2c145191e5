// The reads of the open session's message window: the newest messages and the keyset pages next
// to a bound, on statements kept per file. The database thread steps and copies the rows; the
// awaiting thread builds their records meanwhile, so the two overlap and a record is made and
// freed on the same thread.

#include "core/async/HandoffStream.h"
#include "core/json/JsonReaders.h"
#include "store/LocalDb.h"
#include "store/MessageRecordReader.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace yorb::store {

namespace {

const std::string kLatestSql =
    "SELECT " YORB_MESSAGE_RECORD_COLUMNS " FROM messages WHERE session_id = ? AND "
    "(msg_type IS NULL OR msg_type != 4) "
    "ORDER BY created_at DESC, msg_id DESC LIMIT ?";
// The keyset bound is written as a range on created_at (then the tie on msg_id), so the read
// seeks to the bound in idx_msg_session_created_msg instead of walking the session up to it.
const std::string kAfterSql =
    "SELECT " YORB_MESSAGE_RECORD_COLUMNS " FROM messages WHERE session_id = ? AND "
    "created_at >= ? AND (created_at > ? OR msg_id > ?) AND "
    "(msg_type IS NULL OR msg_type != 4) "
    "ORDER BY created_at ASC, msg_id ASC LIMIT ?";
const std::string kBeforeSql =
    "SELECT " YORB_MESSAGE_RECORD_COLUMNS " FROM messages WHERE session_id = ? AND "
    "created_at <= ? AND (created_at < ? OR msg_id < ?) AND "
    "(msg_type IS NULL OR msg_type != 4) "
    "ORDER BY created_at DESC, msg_id DESC LIMIT ?";

// The first rows go over at once, so that records are built while the next rows are stepped;
// later chunks are larger, as each hand-over that finds the caller waiting wakes it (a posted
// event costs the database thread about as much as stepping two rows).
constexpr std::size_t kFirstChunkRows = 8;
constexpr std::size_t kChunkRows = 48;

// Binds a page's statement: the session, the keyset bound (created_at scaled from seconds, then
// msg_id) and the limit.
std::function<void(SqliteStatement&)> pageBinding(QString sessionId, qint64 createdAt,
                                                  QString msgId, int limit) {
  const qint64 bound = json::normalizeEpochMillis(createdAt);
  return [sessionId = std::move(sessionId), bound, msgId = std::move(msgId),
          limit](SqliteStatement& st) {
    st.bind(1, sessionId).bind(2, std::int64_t(bound)).bind(3, std::int64_t(bound));
    st.bind(4, msgId).bind(5, std::int64_t(limit));
  };
}

// The statement's order is (created_at, msg_id) descending or ascending, msg_id unique: turning a
// descending read around gives exactly the oldest-first order, with no sort.
core::Task<core::Outcome<LocalDb::Records>> readRecords(QString opName, const std::string* sql,
                                                        std::function<void(SqliteStatement&)> bind,
                                                        int limit, bool descending,
                                                        LocalDb::ForUser forUser) {
  using Records = LocalDb::Records;
  auto ends = core::makeHandoffStream<MessageRowChunk, bool>();
  // The last chunk ends the stream, so one wake brings both, and the job's result is sent right
  // after it. A job that fails or is dropped unrun ends the stream when it is gone.
  auto step = [rows = std::move(ends.first), sql,
               bind = std::move(bind)](SqliteDatabase& db) mutable {
    auto st = db.cachedStatement(*sql);
    bind(*st);
    MessageRowChunk chunk(kFirstChunkRows);
    std::size_t want = kFirstChunkRows;
    while (st->step()) {
      chunk.add(*st);
      if (chunk.size() < want) continue;
      rows.send(std::exchange(chunk, MessageRowChunk(kChunkRows)));
      want = kChunkRows;
    }
    if (chunk.size()) rows.send(std::move(chunk));
    rows.finish(true);
    return true;
  };
  auto job = LocalDb::withDatabase(opName, std::move(step), std::move(forUser));

  auto rows = std::move(ends.second);
  Records records;
  records.reserve(std::size_t(std::max(0, limit)));
  MessageRecordTexts texts;
  for (bool ended = false; !ended;) {
    auto next = rows.next();
    auto taken = co_await std::move(next);
    ended = taken.ended;
    std::optional<QString> failed;
    try {
      for (MessageRowChunk& chunk : taken.parts) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
          records.push_back(chunk.record(i, texts, records.empty() ? nullptr : &records.back()));
      }
    } catch (const std::exception& e) {
      failed = QString::fromUtf8(e.what());
    }
    if (failed) co_return core::Outcome<Records>::failure(std::move(*failed));
  }
  auto out = co_await std::move(job);
  if (!out.ok()) co_return core::Outcome<Records>::fromError(out.error());
  if (!out.value()) co_return core::Outcome<Records>::success(Records{});
  if (descending) std::reverse(records.begin(), records.end());
  co_return core::Outcome<Records>::success(std::move(records));
}

} // namespace

core::Task<core::Outcome<LocalDb::Records>>
LocalDb::getLatestMessageRecords(QString sessionId, int limit, ForUser forUser) {
  auto bind = [sessionId, limit](SqliteStatement& st) {
    st.bind(1, sessionId).bind(2, std::int64_t(limit));
  };
  auto job = readRecords(QStringLiteral("getLatestMessages"), &kLatestSql, std::move(bind), limit,
                         true, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<LocalDb::Records>> LocalDb::queryMessagesAfter(QString sessionId,
                                                                        qint64 createdAt,
                                                                        QString msgId, int limit,
                                                                        ForUser forUser) {
  return readRecords(QStringLiteral("queryMessagesAfter"), &kAfterSql,
                     pageBinding(std::move(sessionId), createdAt, std::move(msgId), limit), limit,
                     false, std::move(forUser));
}

core::Task<core::Outcome<LocalDb::Records>> LocalDb::queryMessagesBefore(QString sessionId,
                                                                         qint64 createdAt,
                                                                         QString msgId, int limit,
                                                                         ForUser forUser) {
  return readRecords(QStringLiteral("queryMessagesBefore"), &kBeforeSql,
                     pageBinding(std::move(sessionId), createdAt, std::move(msgId), limit), limit,
                     true, std::move(forUser));
}

} // namespace yorb::store
