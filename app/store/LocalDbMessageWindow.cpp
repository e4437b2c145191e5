// The reads of the open session's message window: the newest messages and the keyset pages next
// to a bound, read straight into records on the database thread with statements kept per file.

#include "core/json/JsonReaders.h"
#include "store/LocalDb.h"
#include "store/MessageRecordReader.h"

#include <algorithm>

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

// The statement's order is (created_at, msg_id) descending or ascending, msg_id unique: turning a
// descending read around gives exactly the oldest-first order, with no sort.
LocalDb::Records readAll(SqliteStatement& st, int limit, bool descending) {
  LocalDb::Records records;
  records.reserve(std::size_t(std::max(0, limit)));
  MessageRecordTexts texts;
  while (st.step())
    records.push_back(readMessageRecord(st, texts, records.empty() ? nullptr : &records.back()));
  if (descending) std::reverse(records.begin(), records.end());
  return records;
}

core::Task<core::Outcome<LocalDb::Records>> page(QString opName, const std::string* sql,
                                                 QString sessionId, qint64 createdAt, QString msgId,
                                                 int limit, LocalDb::ForUser forUser) {
  const qint64 bound = json::normalizeEpochMillis(createdAt);
  auto read = [sql, sessionId, bound, msgId, limit](SqliteDatabase& db) {
    auto st = db.cachedStatement(*sql);
    st->bind(1, sessionId).bind(2, std::int64_t(bound)).bind(3, std::int64_t(bound));
    st->bind(4, msgId).bind(5, std::int64_t(limit));
    return readAll(*st, limit, sql != &kAfterSql);
  };
  auto job =
      LocalDb::readOr(std::move(opName), std::move(read), LocalDb::Records{}, std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace

core::Task<core::Outcome<LocalDb::Records>>
LocalDb::getLatestMessageRecords(QString sessionId, int limit, ForUser forUser) {
  auto read = [sessionId, limit](SqliteDatabase& db) {
    auto st = db.cachedStatement(kLatestSql);
    st->bind(1, sessionId).bind(2, std::int64_t(limit));
    return readAll(*st, limit, true);
  };
  auto job =
      readOr(QStringLiteral("getLatestMessages"), std::move(read), Records{}, std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<LocalDb::Records>> LocalDb::queryMessagesAfter(QString sessionId,
                                                                        qint64 createdAt,
                                                                        QString msgId, int limit,
                                                                        ForUser forUser) {
  return page(QStringLiteral("queryMessagesAfter"), &kAfterSql, std::move(sessionId), createdAt,
              std::move(msgId), limit, std::move(forUser));
}

core::Task<core::Outcome<LocalDb::Records>> LocalDb::queryMessagesBefore(QString sessionId,
                                                                         qint64 createdAt,
                                                                         QString msgId, int limit,
                                                                         ForUser forUser) {
  return page(QStringLiteral("queryMessagesBefore"), &kBeforeSql, std::move(sessionId), createdAt,
              std::move(msgId), limit, std::move(forUser));
}

} // namespace yorb::store
