// Local search queries of LocalDb. Terms reach SQLite only as bound LIKE patterns; the SQL text
// depends on their number alone. A term matches as typed: its % and _ are escaped, so a search
// for "50%" does not match every row holding "50".

#include "records/GroupSystemEvents.h"
#include "store/LocalDb.h"

#include <string>

namespace yorb::store {

namespace {

using Json = nlohmann::json;

// Applies to each query as a whole, not to each term. Both sort newest first, so the oldest
// matches are the ones cut off.
constexpr int kSearchLimit = 200;

// Every LIKE below declares this escape character.
constexpr char16_t kLikeEscape = u'\\';
// A string literal, so it joins the neighbouring literals at compile time. After C++ unescaping,
// SQL sees ESCAPE '\', the same character `patterns` puts in.
#define YORB_LIKE "LIKE ? ESCAPE '\\'"

std::vector<QString> patterns(const QStringList& terms) {
  std::vector<QString> out;
  for (const QString& term : contacts::uniqueTrimmedIds(terms)) {
    QString pattern = QStringLiteral("%");
    for (const QChar c : term) {
      // The escape character must itself be escaped, or a typed backslash would swallow the next
      // character. The term 50% becomes %50\%%, where only the outer signs are wildcards.
      if (c == kLikeEscape || c == u'%' || c == u'_') pattern += QChar(kLikeEscape);
      pattern += c;
    }
    out.push_back(pattern + QLatin1Char('%'));
  }
  return out;
}

// Writes four placeholders per term, joined by OR, so one term found in one column is enough. Zero
// terms would leave WHERE without a condition, so callers return before getting here.
std::string sessionCondition(std::size_t termCount) {
  std::string sql;
  for (std::size_t i = 0; i < termCount; ++i) {
    if (i) sql += " OR ";
    sql += "(title " YORB_LIKE " OR peer_nickname " YORB_LIKE " OR peer_username " YORB_LIKE
           " OR last_message " YORB_LIKE ")";
  }
  return sql;
}

// The element type follows from what `fromRow` returns, so one query serves both JSON rows and
// hits. `columns` goes into the SQL as it is and must be a fixed text, in the order `fromRow`
// reads it.
template <class RowFn>
auto querySessions(SqliteDatabase& db, const std::vector<QString>& pats, const char* columns,
                   RowFn fromRow) {
  std::vector<std::invoke_result_t<RowFn&, SqliteStatement&>> out;
  SqliteStatement st = db.prepare(
      std::string("SELECT ") + columns + " FROM sessions WHERE " + sessionCondition(pats.size()) +
      " ORDER BY updated_at DESC LIMIT " + std::to_string(kSearchLimit));
  int index = 1;
  for (const QString& p : pats) {
    // Four binds per term match the four placeholders in `sessionCondition`: two terms fill
    // parameters 1 to 8. A column added there needs a higher count here.
    for (int k = 0; k < 4; ++k)
      st.bind(index++, p);
  }
  while (st.step())
    out.push_back(fromRow(st));
  return out;
}

} // namespace

core::Task<core::Outcome<std::vector<Json>>> LocalDb::searchSessionRows(QStringList terms) {
  const std::vector<QString> pats = patterns(terms);
  // Without a usable term the answer is an empty success, and the database is not asked.
  if (pats.empty()) co_return core::Outcome<std::vector<Json>>::success({});
  auto read = [pats](SqliteDatabase& db) {
    return querySessions(db, pats, "*", [](SqliteStatement& st) { return st.rowJson(); });
  };
  auto job = readOr(QStringLiteral("searchSessionRows"), std::move(read), std::vector<Json>{});
  co_return co_await std::move(job);
}

core::Task<core::Outcome<std::vector<LocalSessionHit>>> LocalDb::searchSessions(QStringList terms) {
  const std::vector<QString> pats = patterns(terms);
  if (pats.empty()) co_return core::Outcome<std::vector<LocalSessionHit>>::success({});
  auto read = [pats](SqliteDatabase& db) {
    return querySessions(
        db, pats, "session_id, title, type, peer_nickname, peer_username, last_message",
        [](SqliteStatement& st) {
          LocalSessionHit hit;
          hit.sessionId = st.columnQString(0);
          hit.title = st.columnQString(1);
          // A NULL type reads as "private", the default that new header rows get too. An empty
          // text is passed on unchanged.
          hit.type = st.isNull(2) ? QStringLiteral("private") : st.columnQString(2);
          hit.peerNickname = st.columnQString(3);
          hit.peerUsername = st.columnQString(4);
          hit.lastMessage = st.columnQString(5);
          return hit;
        });
  };
  auto job =
      readOr(QStringLiteral("searchSessions"), std::move(read), std::vector<LocalSessionHit>{});
  co_return co_await std::move(job);
}

core::Task<core::Outcome<std::vector<LocalMessageHit>>> LocalDb::searchMessages(QStringList terms) {
  const std::vector<QString> pats = patterns(terms);
  if (pats.empty()) co_return core::Outcome<std::vector<LocalMessageHit>>::success({});
  auto read = [pats](SqliteDatabase& db) {
    // The brackets hold the ORs together; AND binds tighter, so without them the type test would
    // apply to the last term only.
    std::string condition = "(content " YORB_LIKE;
    for (std::size_t i = 1; i < pats.size(); ++i)
      condition += " OR content " YORB_LIKE;
    // NULL needs its own test: in SQL, NULL != 4 is not true, and rows without a type would drop
    // out.
    condition += ") AND (msg_type IS NULL OR msg_type != 4)";
    SqliteStatement st =
        db.prepare("SELECT msg_id, session_id, content, created_at FROM messages WHERE " +
                   condition + " ORDER BY created_at DESC LIMIT " + std::to_string(kSearchLimit));
    int index = 1;
    for (const QString& p : pats)
      st.bind(index++, p);
    std::vector<LocalMessageHit> hits;
    // Columns 1 and 2 are `session_id` and `content`, counted from 0 in the select list.
    while (st.step())
      hits.push_back({st.columnQString(1), st.columnQString(2)});
    return hits;
  };
  auto job =
      readOr(QStringLiteral("searchMessages"), std::move(read), std::vector<LocalMessageHit>{});
  co_return co_await std::move(job);
}

} // namespace yorb::store
