// The plans SQLite picks for the store's per-session statements, as the store runs them: each one
// seeks into an index; none sorts in a temporary B-tree, reads a table from its start or walks a
// session up to a bound it could seek to.
#include "TestRegistry.h"

#include "StoreTestSupport.h"
#include "records/MessageModel.h"

#include <QRegularExpression>
#include <QtTest/QtTest>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace yorb::store;
using namespace yorb::store::test;
using Json = nlohmann::json;

namespace {

// The text of every statement the store steps while the log is installed.
struct StatementLog {
  // onStatement appends under this lock and statementsOf clears and reads under it, so the store
  // may step statements on another thread than the test's.
  std::mutex mutex;
  std::vector<std::string> sql;
};

// Gets called by SQLite once for each statement run on the traced connection. sqlite3_sql gives
// the text as prepared, with its ? placeholders instead of bound values, so planOf can prepare the
// same text again.
int onStatement(unsigned type, void* context, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  auto* log = static_cast<StatementLog*>(context);
  std::lock_guard lock(log->mutex);
  // A std::string can't be built from a null pointer, so a statement without text is left out of
  // the log.
  if (sql) log->sql.emplace_back(sql);
  return 0;
}

// False both when awaitTask gives nothing at all and when the task came back with an error.
template <class T> bool succeeded(const std::optional<yorb::core::Outcome<T>>& out) {
  return out && out->ok();
}

// Each operation works on session "s" of the fixture.
using Operation = std::function<bool()>;
// The keys must be the names used in perSessionStatementsSeek_data, which finds its operation here
// by name; a name without an entry fails the test row.
const std::map<QString, Operation>& operations() {
  static const std::map<QString, Operation> table = {
      {"getLatestServerMessageId",
       [] { return succeeded(awaitTask(LocalDb::getLatestServerMessageId("s"))); }},
      {"getLatestMessageRecords",
       [] { return succeeded(awaitTask(LocalDb::getLatestMessageRecords("s", 121))); }},
      {"queryMessagesBefore",
       [] {
         // The bound time is that of fixture row 50: 1766300000000 + 50 * 1000. Row 50 is even and
         // so belongs to "s", which leaves rows on both sides of the bound. No fixture row has the
         // id "1050"; the bound need not be a stored message.
         return succeeded(awaitTask(LocalDb::queryMessagesBefore("s", 1766300050000, "1050", 50)));
       }},
      {"queryMessagesAfter",
       [] {
         return succeeded(awaitTask(LocalDb::queryMessagesAfter("s", 1766300050000, "1050", 50)));
       }},
      {"getLatestMessages",
       [] { return succeeded(awaitTask(LocalDb::getLatestMessages("s", 30))); }},
      {"getRecentMessageRows",
       [] { return succeeded(awaitTask(LocalDb::getRecentMessageRows("s"))); }},
      {"getLatestPreviewableMessage",
       [] { return succeeded(awaitTask(LocalDb::getLatestPreviewableMessage("s"))); }},
      {"findSessionsWithUnreadMentions",
       [] {
         return succeeded(
             awaitTask(LocalDb::findSessionsWithUnreadMentions({{"s", 20}}, QStringLiteral("9"))));
       }},
      {"loadLatestPreviewMessages",
       [] { return succeeded(awaitTask(LocalDb::loadLatestPreviewMessages())); }},
      {"deleteSessionWithMessages",
       [] { return succeeded(awaitTask(LocalDb::deleteSessionWithMessages("s"))); }},
      {"getSessionRecord", [] { return succeeded(awaitTask(LocalDb::getSessionRecord("s"))); }},
      {"clearSessionUnread", [] { return succeeded(awaitTask(LocalDb::clearSessionUnread("s"))); }},
      {"setUnreadCount", [] { return succeeded(awaitTask(LocalDb::setUnreadCount("s", 3))); }},
      {"incrementUnread", [] { return succeeded(awaitTask(LocalDb::incrementUnread("s"))); }},
      {"bumpSessionActivity",
       [] { return succeeded(awaitTask(LocalDb::bumpSessionActivity("s", 1766400000000))); }},
      {"upsertSessionForMessage",
       [] {
         return succeeded(awaitTask(
             LocalDb::upsertSessionForMessage("s", "hi", 1766400000000, "7", 1, "private")));
       }},
      {"batchApplySessionDeltas",
       [] {
         const QMap<QString, SessionDelta> deltas{{"s", SessionDelta{"hi", 1766400000000, 2}}};
         return succeeded(awaitTask(LocalDb::batchApplySessionDeltas(deltas, {})));
       }},
      {"upsertSessionRow",
       [] {
         return succeeded(
             awaitTask(LocalDb::upsertSessionRow({{"session_id", "s"}, {"title", "New"}})));
       }},
      {"updateSessionPeerIdentity",
       [] {
         return succeeded(awaitTask(LocalDb::updateSessionPeerIdentity("s", "7", "Seven", 1)));
       }},
      {"upsertSessionHeaderRow",
       [] { return succeeded(awaitTask(LocalDb::upsertSessionHeaderRow("s", "Title", "group"))); }},
      {"setSessionMutedRow",
       [] { return succeeded(awaitTask(LocalDb::setSessionMutedRow("s", true))); }},
      {"setSessionPinnedRow",
       [] { return succeeded(awaitTask(LocalDb::setSessionPinnedRow("s", true, 1766400000000))); }},
      {"deleteSessionRow", [] { return succeeded(awaitTask(LocalDb::deleteSessionRow("s"))); }},
  };
  return table;
}

// Two sessions of 300 messages each, interleaved in time, with a few local stubs, placeholders and
// non-numeric ids, and their session rows.
bool fillFixture() {
  std::vector<Json> rows;
  // Even n goes to "s" and odd n to "t". Stubs (7, 57, 107...) and type 4 rows (1, 41, 81...) have
  // odd numbers and so fall in "t", while the temporary ids (3, 64, 125...) fall in both.
  for (int n = 0; n < 600; ++n) {
    const bool stub = n % 50 == 7;
    rows.push_back(Json{{"msg_id", n % 61 == 3 ? "temp_" + std::to_string(n) : std::to_string(n)},
                        {"session_id", n % 2 ? "t" : "s"},
                        {"sender_id", std::to_string(n % 3)},
                        {"msg_type", n % 40 == 1 ? 4 : 1},
                        {"content", "text " + std::to_string(n)},
                        {"created_at", 1766300000000 + std::int64_t(n) * 1000},
                        {"inbox_seq", n + 1},
                        {"local_seq", stub ? Json("uuid-" + std::to_string(n)) : Json()}});
  }
  // The ids all differ, so no row replaces another and the returned count has to be the full 600.
  const auto stored = awaitTask(LocalDb::batchInsertMessages(std::move(rows)));
  if (!stored || !stored->ok() || stored->value() != 600) return false;
  for (const char* id : {"s", "t"})
    if (!succeeded(awaitTask(LocalDb::upsertSessionRow(
            {{"session_id", id}, {"type", "group"}, {"updated_at", 1766300000000}}))))
      return false;
  return true;
}

// Names the plan reads rows from that are no table: co-routines and materialized sub-selects.
QStringList derivedNames(const QStringList& plan) {
  // Cuts the name out of the plan line up to the next space: "MATERIALIZE x" gives "x". The caller
  // permits a scan of these names only, since reading a sub-select's own result from its start is
  // no table scan.
  QStringList names;
  for (const QString& line : plan)
    for (const char* kind : {"CO-ROUTINE ", "MATERIALIZE "})
      if (line.startsWith(QLatin1String(kind)))
        names << line.mid(int(qstrlen(kind))).section(QLatin1Char(' '), 0, 0);
  return names;
}

} // namespace

class LocalDbQueryPlanTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // init() runs before every data row and raises this, so each operation gets a newly filled
  // database ("plans_1", "plans_2"...) and the deletes and updates of one row can't change what
  // the next one sees.
  int next_ = 0;
  // SQLite keeps a raw pointer to this log while the trace is installed, so it is a member and not
  // a local of statementsOf.
  StatementLog log_;

  // The statements one operation steps, in order, each once.
  QStringList statementsOf(const Operation& operation) {
    {
      // The lock has its own scope because onStatement takes the same mutex during the operation;
      // holding it across that call would block the callback.
      std::lock_guard lock(log_.mutex);
      log_.sql.clear();
    }
    StatementLog* log = &log_;
    auto install = [log](SqliteDatabase& db) {
      // A trace belongs to one connection, so the log gets only what is run on the handle
      // withDatabase passes in.
      sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, onStatement, log);
    };
    if (!succeeded(awaitTask(LocalDb::withDatabase(QStringLiteral("trace"), install)))) return {};
    // The result is kept and looked at only after the trace is removed. Returning at once on
    // failure would leave the callback installed.
    const bool ran = operation();
    auto remove = [](SqliteDatabase& db) { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); };
    awaitTask(LocalDb::withDatabase(QStringLiteral("untrace"), remove));
    if (!ran) return {};
    QStringList out;
    std::lock_guard lock(log_.mutex);
    // A statement stepped several times is explained once, at the place of its first run. Trimming
    // matters too: the caller's pattern is anchored at the start of the text, and leading blanks
    // would hide a SELECT from it.
    for (const std::string& sql : log_.sql) {
      const QString text = QString::fromStdString(sql).trimmed();
      if (!out.contains(text)) out << text;
    }
    return out;
  }

  static QStringList planOf(const QString& sql) {
    auto explain = [sql](SqliteDatabase& db) {
      QStringList lines;
      // EXPLAIN QUERY PLAN compiles the statement without running it, so a logged DELETE or UPDATE
      // changes nothing here and its placeholders can stay unbound.
      SqliteStatement st = db.prepare("EXPLAIN QUERY PLAN " + sql.toStdString());
      // Column 3 is the readable text of a plan row; the columns before it only hold numbers that
      // link the rows into a tree.
      while (st.step())
        lines << st.columnQString(3);
      return lines;
    };
    const auto out = awaitTask(LocalDb::withDatabase(QStringLiteral("explain"), explain));
    if (!out || !out->ok() || !out->value()) return {QStringLiteral("<no plan>")};
    return *out->value();
  }

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  void init() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("plans_%1").arg(++next_))));
    QVERIFY(fillFixture());
  }
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  // `seek` is what one of the operation's plans must show: the index and the constraint it seeks
  // with (a keyset page seeks to its bound, not only to its session).
  void perSessionStatementsSeek_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("seek");
    // The closing bracket is part of what is looked for: "(session_id=? AND created_at<?)" doesn't
    // contain this text, so these rows expect a seek on the session alone.
    const QString byTime = "idx_msg_session_created_msg (session_id=?)";
    // SQLite gives this name to the index it makes itself for the primary key of `sessions`. It
    // would not exist if that key became an INTEGER PRIMARY KEY.
    const QString sessionRow = "sqlite_autoindex_sessions_1 (session_id=?)";
    // Two entries name no index: for them a seek on the given constraint is enough, whichever
    // index serves it. loadLatestPreviewMessages has to seek past a session id with > instead of
    // matching one.
    const QList<std::pair<const char*, QString>> rows = {
        {"getLatestServerMessageId", "idx_msg_session_server_id (session_id=?)"},
        {"getLatestMessageRecords", byTime},
        {"queryMessagesBefore", "idx_msg_session_created_msg (session_id=? AND created_at<?)"},
        {"queryMessagesAfter", "idx_msg_session_created_msg (session_id=? AND created_at>?)"},
        {"getLatestMessages", byTime},
        {"getRecentMessageRows", byTime},
        {"getLatestPreviewableMessage", byTime},
        {"findSessionsWithUnreadMentions", byTime},
        {"loadLatestPreviewMessages", "(session_id>?)"},
        {"deleteSessionWithMessages", "(session_id=?)"},
        {"getSessionRecord", sessionRow},
        {"clearSessionUnread", sessionRow},
        {"setUnreadCount", sessionRow},
        {"incrementUnread", sessionRow},
        {"bumpSessionActivity", sessionRow},
        {"upsertSessionForMessage", sessionRow},
        {"batchApplySessionDeltas", sessionRow},
        {"upsertSessionRow", sessionRow},
        {"updateSessionPeerIdentity", sessionRow},
        {"upsertSessionHeaderRow", sessionRow},
        {"setSessionMutedRow", sessionRow},
        {"setSessionPinnedRow", sessionRow},
        {"deleteSessionRow", sessionRow},
    };
    for (const auto& [operation, seek] : rows)
      QTest::newRow(operation) << QString::fromLatin1(operation) << seek;
  }

  // Holds each explained statement to the ban on temporary sorts and table scans, but asks for
  // `seek` only once in all the plans of the operation, as an operation may run helper statements
  // with other plans.
  void perSessionStatementsSeek() {
    QFETCH(QString, operation);
    QFETCH(QString, seek);
    const auto found = operations().find(operation);
    QVERIFY2(found != operations().end(), qPrintable(operation));
    const QStringList statements = statementsOf(found->second);
    QVERIFY2(!statements.isEmpty(), "the operation ran no statement");
    bool sought = false;
    for (const QString& sql : statements) {
      if (!sql.contains(QRegularExpression("^(SELECT|WITH|UPDATE|DELETE)\\b"))) continue;
      const QStringList plan = planOf(sql);
      const QString shown = sql + QStringLiteral("\n  ") + plan.join(QStringLiteral("\n  "));
      const QStringList derived = derivedNames(plan);
      for (const QString& line : plan) {
        QVERIFY2(!line.contains(QLatin1String("TEMP B-TREE")), qPrintable(shown));
        // "SCAN x" passes only if x is a derived name of this same plan. A line with " USING "
        // fails even then, because "SCAN messages USING INDEX ..." walks a whole index. "SCAN
        // CONSTANT ROW" fails as well, since "CONSTANT" is no derived name.
        if (line.startsWith(QLatin1String("SCAN ")))
          QVERIFY2(derived.contains(line.mid(5).section(QLatin1Char(' '), 0, 0)) &&
                       !line.contains(QLatin1String(" USING ")),
                   qPrintable(shown));
        if (line.contains(seek)) sought = true;
      }
    }
    QVERIFY2(sought, qPrintable(QStringLiteral("no plan seeks with ") + seek +
                                QStringLiteral(":\n") + statements.join(QLatin1Char('\n'))));
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code is included below
// it, where the full definition is visible.
YORB_TEST(LocalDbQueryPlanTest)
#include "LocalDbQueryPlanTest.moc"
