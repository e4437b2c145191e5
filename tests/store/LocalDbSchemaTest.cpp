/*
 * Writes SQLite files the way different schema versions would have left them, lets the store open
 * and upgrade them through LocalDb::switchUser, and then checks version, columns, indexes and
 * data. Every case takes a new user name from freshUser(), so it starts from its own file. The
 * order is fixed: the fixture goes into the file before switchUser opens it, and anything to be
 * compared with the old state is read before that too. Direct reads of the file come after the
 * store has let go of it. The last cases work on a database the store has open and check the reset
 * of the schema and the refusal of foreign identifiers.
 */
#include "TestRegistry.h"

#include "StoreTestSupport.h"
#include "records/MessageModel.h"
#include "store/LocalDbSchema.h"
#include "store/MarkdownRenderCacheTable.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;

namespace {

// Order counts, since whole lists are compared. This is the order of a newly created table; an
// upgraded file has its added columns at the end, which is why versions 10 and 13 have lists of
// their own. `is_muted` is tenth here and twelfth after an upgrade from version 10.
const QStringList kSessionColumns = {
    "session_id",       "title",         "type",          "peer_id",
    "peer_type",        "peer_nickname", "peer_username", "updated_at",
    "is_pinned",        "is_muted",      "pinned_at",     "friend_is_pinned",
    "friend_pinned_at", "unread_count",  "last_message",  "last_message_time"};
// Also holds for an upgraded version 13 file: the only column it lacks is `visible_to`, which
// comes last in both cases.
const QStringList kMessageColumns = {
    "msg_id",    "session_id", "sender_id",         "sender_type", "msg_type",
    "content",   "extra",      "quoted_message_id", "status",      "agent_delivery_status",
    "local_seq", "inbox_seq",  "created_at",        "visible_to"};
// Kept in alphabetical order because the tests compare it as a whole with what namesOf returns.
// The indexes SQLite makes itself for the primary keys are not listed.
const QStringList kIndexes = {"idx_markdown_render_cache_updated_at",
                              "idx_msg_local_seq",
                              "idx_msg_pending_outbound",
                              "idx_msg_session_created_msg",
                              "idx_msg_session_inbox_seq",
                              "idx_msg_session_server_id",
                              "idx_sessions_pin_order",
                              "idx_sessions_updated_at"};
// Checked one by one with contains(), so a file may hold further tables, as the version 17 fixture
// does.
const QStringList kTables = {"markdown_render_cache", "messages", "sessions", "users"};

// The fixtures must use this very string: everyOpenedDatabaseGetsTheCacheTable takes the table out
// of a fixture by comparing whole statements with it.
const QString kCacheTable = "CREATE TABLE markdown_render_cache (cache_key CHAR(64) PRIMARY KEY, "
                            "normalized_text TEXT NOT NULL, payload TEXT NOT NULL, "
                            "updated_at INTEGER NOT NULL)";

// Tables as a file of version 10 had them: no mute, preview or friend-pin columns, no
// `visible_to`, and the quoted id still called `reply_to_msg_id`.
QStringList version10(const QString& replyColumn) {
  // The column name goes into both the CREATE and the INSERT, so one builder gives a file with the
  // old name and one that already has the new name. Both hold '77' in that column, which shows
  // whether the value outlives the upgrade.
  return {"CREATE TABLE users (user_id VARCHAR(64) PRIMARY KEY, username VARCHAR(255), "
          "avatar_url VARCHAR(255))",
          "CREATE TABLE sessions (session_id VARCHAR(64) PRIMARY KEY, title VARCHAR(255), type "
          "VARCHAR(32), peer_id VARCHAR(64), peer_type INTEGER, peer_nickname VARCHAR(255), "
          "peer_username VARCHAR(255), updated_at INTEGER, unread_count INTEGER, is_pinned "
          "INTEGER NOT NULL DEFAULT 0, pinned_at INTEGER NOT NULL DEFAULT 0)",
          "CREATE TABLE messages (msg_id VARCHAR(64) PRIMARY KEY, session_id VARCHAR(64), "
          "sender_id VARCHAR(64), sender_type INTEGER DEFAULT 1, msg_type INTEGER, content TEXT, "
          "extra TEXT, " +
              replyColumn +
              " VARCHAR(64), status VARCHAR(32), agent_delivery_status VARCHAR(32), local_seq "
              "VARCHAR(36), inbox_seq INTEGER, created_at INTEGER)",
          kCacheTable,
          "INSERT INTO sessions (session_id, title, updated_at) VALUES ('s1', 'Kept', 5)",
          "INSERT INTO messages (msg_id, session_id, content, " + replyColumn +
              ", created_at) VALUES ('m1', 's1', 'hello', '77', 1000)",
          "PRAGMA user_version = 10"};
}

// The first eleven are the file's own columns in their old order. The other five are added by the
// upgrade, and ALTER TABLE can only append, so they stand in the order in which the steps add
// them.
const QStringList kVersion10Sessions = {
    "session_id",      "title",         "type",         "peer_id",           "peer_type",
    "peer_nickname",   "peer_username", "updated_at",   "unread_count",      "is_pinned",
    "pinned_at",       "is_muted",      "last_message", "last_message_time", "friend_is_pinned",
    "friend_pinned_at"};
// Comes out the same as kMessageColumns: renaming a column leaves it in its place, here the
// eighth, and `visible_to` is appended.
const QStringList kVersion10Messages = {
    "msg_id",    "session_id", "sender_id",         "sender_type", "msg_type",
    "content",   "extra",      "quoted_message_id", "status",      "agent_delivery_status",
    "local_seq", "inbox_seq",  "created_at",        "visible_to"};

// Already has the mute and preview columns and `quoted_message_id`, so an upgrade has only
// `visible_to` and the two friend-pin columns to add.
QStringList version13() {
  return {"CREATE TABLE users (user_id VARCHAR(64) PRIMARY KEY, username VARCHAR(255), "
          "avatar_url VARCHAR(255))",
          "CREATE TABLE sessions (session_id VARCHAR(64) PRIMARY KEY, title VARCHAR(255), type "
          "VARCHAR(32), peer_id VARCHAR(64), peer_type INTEGER, peer_nickname VARCHAR(255), "
          "peer_username VARCHAR(255), updated_at INTEGER, is_pinned INTEGER NOT NULL DEFAULT 0, "
          "is_muted INTEGER NOT NULL DEFAULT 0, pinned_at INTEGER NOT NULL DEFAULT 0, "
          "unread_count INTEGER, last_message TEXT, last_message_time INTEGER)",
          "CREATE TABLE messages (msg_id VARCHAR(64) PRIMARY KEY, session_id VARCHAR(64), "
          "sender_id VARCHAR(64), sender_type INTEGER DEFAULT 1, msg_type INTEGER, content TEXT, "
          "extra TEXT, quoted_message_id VARCHAR(64), status VARCHAR(32), agent_delivery_status "
          "VARCHAR(32), local_seq VARCHAR(36), inbox_seq INTEGER, created_at INTEGER)",
          kCacheTable,
          "INSERT INTO sessions (session_id, title, updated_at) VALUES ('s1', 'Kept', 5)",
          "INSERT INTO messages (msg_id, session_id, content, created_at) VALUES ('m1', 's1', "
          "'hello', 1000)",
          "PRAGMA user_version = 13"};
}

// The two friend-pin columns are appended as fifteenth and sixteenth, while a new file has them as
// twelfth and thirteenth.
const QStringList kVersion13Sessions = {
    "session_id",      "title",         "type",         "peer_id",           "peer_type",
    "peer_nickname",   "peer_username", "updated_at",   "is_pinned",         "is_muted",
    "pinned_at",       "unread_count",  "last_message", "last_message_time", "friend_is_pinned",
    "friend_pinned_at"};

// The current schema, written by the store itself, then given another version number.
QStringList currentStampedAs(int version) {
  // The column order must follow kSessionColumns and kMessageColumns, which the rows using this
  // fixture expect back unchanged. No index is created here, so an index found after opening was
  // made by the opening, unless the caller adds kVersion15Indexes.
  return {"CREATE TABLE users (user_id VARCHAR(64) PRIMARY KEY, username VARCHAR(255), "
          "avatar_url VARCHAR(255))",
          "CREATE TABLE sessions (session_id VARCHAR(64) PRIMARY KEY, title VARCHAR(255), type "
          "VARCHAR(32), peer_id VARCHAR(64), peer_type INTEGER, peer_nickname VARCHAR(255), "
          "peer_username VARCHAR(255), updated_at INTEGER, is_pinned INTEGER NOT NULL DEFAULT 0, "
          "is_muted INTEGER NOT NULL DEFAULT 0, pinned_at INTEGER NOT NULL DEFAULT 0, "
          "friend_is_pinned INTEGER NOT NULL DEFAULT 0, friend_pinned_at INTEGER NOT NULL "
          "DEFAULT 0, unread_count INTEGER, last_message TEXT, last_message_time INTEGER)",
          "CREATE TABLE messages (msg_id VARCHAR(64) PRIMARY KEY, session_id VARCHAR(64), "
          "sender_id VARCHAR(64), sender_type INTEGER DEFAULT 1, msg_type INTEGER, content TEXT, "
          "extra TEXT, quoted_message_id VARCHAR(64), status VARCHAR(32), agent_delivery_status "
          "VARCHAR(32), local_seq VARCHAR(36), inbox_seq INTEGER, created_at INTEGER, visible_to "
          "TEXT)",
          kCacheTable,
          "INSERT INTO sessions (session_id, title, updated_at) VALUES ('s1', 'Kept', 5)",
          "INSERT INTO messages (msg_id, session_id, content, created_at) VALUES ('m1', 's1', "
          "'hello', 1000)",
          QStringLiteral("PRAGMA user_version = %1").arg(version)};
}

// The indexes of a version-15 file.
const QStringList kVersion15Indexes = {
    "CREATE INDEX idx_msg_local_seq ON messages(local_seq) WHERE local_seq IS NOT NULL",
    "CREATE INDEX idx_msg_session_created_msg ON messages(session_id, created_at DESC, msg_id "
    "DESC)",
    "CREATE INDEX idx_msg_session_inbox_seq ON messages(session_id, inbox_seq)",
    "CREATE INDEX idx_msg_pending_outbound ON messages(status, created_at) WHERE local_seq IS NOT "
    "NULL",
    "CREATE INDEX idx_sessions_updated_at ON sessions(updated_at)",
    "CREATE INDEX idx_sessions_pin_order ON sessions(is_pinned, pinned_at, updated_at)",
    "CREATE INDEX idx_markdown_render_cache_updated_at ON markdown_render_cache(updated_at)"};

// Two conversations as a busy version-15 file holds them: ids in another order than time, some
// with leading zeros, local stubs holding large numeric ids, temporary ids, placeholders, and
// pairs of messages sharing a time.
void fillVersion15Conversations(const QString& path) {
  // All rows go in as one transaction through one prepared statement, so the file is synced once
  // and not 400 times.
  SqliteDatabase db(path);
  SqliteTransaction tx(db);
  SqliteStatement st = db.prepare(
      "INSERT INTO messages (msg_id, session_id, sender_id, msg_type, content, local_seq, "
      "inbox_seq, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (int n = 0; n < 400; ++n) {
    // 7919 and 400 have no common factor, so the 400 remainders all differ and no id repeats. They
    // also jump about while time goes up: n = 1 gives 100319 and n = 2 gives 100238.
    const std::string value = std::to_string(100000 + (n * 7919) % 400);
    // A leading zero makes text order and number order disagree: n = 4 gives "0100076", which
    // sorts before "100000" as text but is the larger number.
    std::string id = n % 11 == 4 ? "0" + value : value;
    if (n % 37 == 5) id = "temp_" + std::to_string(n);
    const bool stub = n % 29 == 3;
    // Stub ids such as 9000003 are above every other numeric id (at most 100399), so a search for
    // the latest server id that forgot to leave out stubs would return one. This line comes last
    // and wins over the temporary id: n = 264 meets both conditions and becomes "9000264".
    if (stub) id = std::to_string(9000000 + n);
    // Multiples of three go to "a", which gets 134 messages, and the other 266 go to "b".
    st.bind(1, id).bind(2, n % 3 ? "b" : "a").bind(3, std::to_string(n % 4));
    st.bind(4, std::int64_t(n % 41 == 2 ? 4 : 1));
    st.bind(5, n % 13 == 6 ? "see [card](yorb://card/x)" : "text " + std::to_string(n));
    // Resetting a statement keeps its bound values, so NULL has to be bound explicitly. Otherwise
    // the row after a stub would take over the stub's `local_seq`.
    if (stub)
      st.bind(6, "uuid-" + std::to_string(n));
    else
      st.bindNull(6);
    // The integer division gives two neighbours the same time. Rows 4 and 5 both get 1766300002000
    // and both are in "b", so there only the id decides their order.
    st.bind(7, std::int64_t(n + 1)).bind(8, std::int64_t(1766300000000 + (n / 2) * 1000));
    st.run();
    // A statement that has run must be reset before new values can be bound to it.
    st.reset();
  }
  tx.commit();
}

// Without `msgId` the statement has one placeholder, the session. With it there are three more:
// the time twice, once for the "earlier or later" test and once for the "same time" test, and then
// the id that decides between equal times.
QStringList idsOf(SqliteDatabase& db, const std::string& sql, const QString& session,
                  std::int64_t createdAt = 0, const QString& msgId = QString()) {
  SqliteStatement st = db.prepare(sql);
  st.bind(1, session);
  if (!msgId.isEmpty()) st.bind(2, createdAt).bind(3, createdAt).bind(4, msgId);
  QStringList ids;
  while (st.step())
    ids << st.columnQString(0);
  return ids;
}

// The statements for the window and for the page before a bound take the newest rows first so that
// LIMIT keeps those, while the store's results are expected oldest first.
QStringList reversed(QStringList list) {
  std::reverse(list.begin(), list.end());
  return list;
}

// Keeps the order of the records, so a comparison of two id lists checks the order as well as the
// content.
QStringList idsOf(const yorb::store::LocalDb::Records& records) {
  QStringList ids;
  for (const auto& m : records)
    ids << m.msgId;
  return ids;
}

} // namespace

class LocalDbSchemaTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Shared by all test functions of this object, so no two cases or data rows get the same name
  // and file.
  int next_ = 0;

  QString freshUser() { return QStringLiteral("schema_%1").arg(++next_); }

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  // Not every test ends by leaving its user, and a failed check returns early, so the last user is
  // always released here.
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  // Each row is a file as an older (or newer) version left it; opening it must end at version 16
  // with the indexes, the expected columns and the expected surviving data.
  void openMigrates_data() {
    // Each newRow below must stream its values in the order and with the exact types of these
    // columns.
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<QStringList>("sessions");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("checkSql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("indexes");

    // An empty fixture means that openMigrates writes nothing and the store itself has to create
    // the file.
    QTest::newRow("new file") << QStringList() << kSessionColumns << kMessageColumns
                              << "SELECT COUNT(*) FROM messages"
                              << "0" << kIndexes;
    // The old tables share only their names and keys with the current ones. They are expected to
    // be replaced and not converted, so the sum of both row counts must be 0.
    QTest::newRow("v8 loses its rows")
        << QStringList{"CREATE TABLE sessions (session_id TEXT PRIMARY KEY, title TEXT)",
                       "CREATE TABLE messages (msg_id TEXT PRIMARY KEY, body TEXT)",
                       "INSERT INTO sessions VALUES ('s1', 'Old')",
                       "INSERT INTO messages VALUES ('m1', 'old')", "PRAGMA user_version = 8"}
        << kSessionColumns << kMessageColumns
        << "SELECT (SELECT COUNT(*) FROM sessions) + (SELECT COUNT(*) FROM messages)"
        << "0" << kIndexes;
    // Getting '77' back proves a rename: a newly added `quoted_message_id` would be NULL.
    QTest::newRow("v10 renames reply_to_msg_id with its values")
        << version10("reply_to_msg_id") << kVersion10Sessions << kVersion10Messages
        << "SELECT quoted_message_id FROM messages WHERE msg_id = 'm1'"
        << "77" << kIndexes;
    // The file says version 10 but has no `reply_to_msg_id`, so the rename has to be left out
    // without failing the upgrade.
    QTest::newRow("v10 that already has quoted_message_id keeps it")
        << version10("quoted_message_id") << kVersion10Sessions << kVersion10Messages
        << "SELECT quoted_message_id FROM messages WHERE msg_id = 'm1'"
        << "77" << kIndexes;
    // The join has no condition, but with one session and one message it gives a single row,
    // "Kept:hello". If either row were lost, there would be no result row at all.
    QTest::newRow("v13 gets only visible_to and the friend pin")
        << version13() << kVersion13Sessions << kMessageColumns
        << "SELECT title || ':' || content FROM sessions, messages"
        << "Kept:hello" << kIndexes;
    // Every step runs and finds its columns present: nothing is added and nothing fails.
    QTest::newRow("v9 file that already has every column")
        << currentStampedAs(9) << kSessionColumns << kMessageColumns
        << "SELECT title || ':' || content FROM sessions, messages"
        << "Kept:hello" << kIndexes;
    // No upgrade runs on a newer file (its own indexes are its business); only the render-cache
    // index that every open ensures is added.
    QTest::newRow("v15 gains the server-id index")
        << currentStampedAs(15) << kSessionColumns << kMessageColumns
        << "SELECT title || ':' || content FROM sessions, messages"
        << "Kept:hello" << kIndexes;
    // The brackets around the fixture matter: inside them << appends a statement to the list,
    // outside it fills the next data column. Finding `later_table` afterwards shows that the file
    // was not rebuilt, and the single index shows that no upgrade step created the others.
    QTest::newRow("v17 opens unchanged")
        << (currentStampedAs(17) << "CREATE TABLE later_table (x INTEGER)") << kSessionColumns
        << kMessageColumns << "SELECT COUNT(*) FROM sqlite_master WHERE name = 'later_table'"
        << "1" << QStringList{"idx_markdown_render_cache_updated_at"};
  }

  // Writes the fixture, lets the store open the file once, releases it and checks the result
  // through a connection of its own.
  void openMigrates() {
    QFETCH(QStringList, fixture);
    QFETCH(QStringList, sessions);
    QFETCH(QStringList, messages);
    QFETCH(QString, checkSql);
    QFETCH(QString, expected);
    QFETCH(QStringList, indexes);

    const QString user = freshUser();
    // The fixture has to be at the very path the store will open for this user, or the store would
    // just create a new file and the old one would go untested.
    const QString path = filePathFor(user);
    QVERIFY(!path.isEmpty());
    if (!fixture.isEmpty()) execAll(path, fixture);

    const auto opened = awaitTask(LocalDb::switchUser(user));
    QVERIFY(opened);
    QVERIFY2(opened->ok(), qPrintable(opened->error().message));
    // With no active user, the checks below see what was written to the file and not something the
    // store still holds.
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));

    SqliteDatabase db(path);
    // Every row is held to 16, the one stamped 17 included.
    QCOMPARE(db.userVersion(), 16);
    QCOMPARE(columnsOf(db, "sessions"), sessions);
    QCOMPARE(columnsOf(db, "messages"), messages);
    // Compares the whole list, so an index too many fails just like a missing one.
    QCOMPARE(namesOf(db, "index"), indexes);
    for (const QString& table : kTables)
      QVERIFY2(namesOf(db, "table").contains(table), qPrintable(table));
    QCOMPARE(firstText(db, checkSql), expected);
    // WAL mode is recorded in the database file, so a later connection can read it back.
    QCOMPARE(firstText(db, "PRAGMA journal_mode"), QStringLiteral("wal"));
  }

  // A file of the previous version with conversations in it: after the upgrade every read of a
  // session gives what the same read gave on the file before (worked out here with that version's
  // statements, straight on the file).
  void previousVersionKeepsItsAnswers() {
    // The expected answers must be collected before switchUser, because opening the file upgrades
    // it.
    const QString user = freshUser();
    const QString path = filePathFor(user);
    execAll(path, currentStampedAs(15) + kVersion15Indexes);
    fillVersion15Conversations(path);

    // All lists are kept oldest first, as the store is expected to return them. For a session
    // without messages everything stays empty.
    struct Answers {
      QString latest;
      QStringList window, before, after;
    };
    QMap<QString, Answers> expected;
    QMap<QString, QString> previews;
    // Only sessions long enough to have a 61st message get an entry; the others are checked
    // without paging.
    QMap<QString, std::pair<std::int64_t, QString>> bounds;
    {
      // The scope closes this connection before the store opens the same file.
      SqliteDatabase db(path);
      // "none" has no rows at all and stands for the session the store knows nothing about.
      for (const QString session : {"a", "b", "none"}) {
        Answers& a = expected[session];
        // GLOB tests only the first character: it drops "temp_5" and keeps "0100076", which the
        // cast then counts as 100076. Stubs are left out by `local_seq`. If no row is left,
        // value(0) gives an empty string.
        a.latest = idsOf(db,
                         "SELECT msg_id FROM messages WHERE session_id = ? AND local_seq IS NULL "
                         "AND msg_id GLOB '[0-9]*' ORDER BY CAST(msg_id AS INTEGER) DESC LIMIT 1",
                         session)
                       .value(0);
        a.window = reversed(idsOf(db,
                                  "SELECT msg_id FROM messages WHERE session_id = ? AND (msg_type "
                                  "IS NULL OR msg_type != 4) ORDER BY created_at DESC, msg_id "
                                  "DESC LIMIT 121",
                                  session));
        // The 61st message in time order serves as the page bound. In "a" that is n = 180, with
        // the id "0100220" and the time 1766300090000, which leaves more than 40 messages on
        // either side, so both pages are cut off by their limit.
        SqliteStatement mid = db.prepare("SELECT created_at, msg_id FROM messages WHERE "
                                         "session_id = ? ORDER BY created_at, msg_id LIMIT 1 "
                                         "OFFSET 60");
        mid.bind(1, session);
        // Only "none" ends here; its latest id and window have been recorded by then.
        if (!mid.step()) continue;
        const auto bound = std::make_pair(std::int64_t(mid.columnInt(0)), mid.columnQString(1));
        bounds[session] = bound;
        const std::string rest = " AND (msg_type IS NULL OR msg_type != 4) ORDER BY created_at ";
        // The second half of the condition is for messages that share the bound's time. With rows
        // 4 and 5 of "b" and a bound at "temp_5", "0100076" has the same time but a smaller id and
        // belongs to this page; a test on time alone would drop it.
        a.before = reversed(idsOf(db,
                                  "SELECT msg_id FROM messages WHERE session_id = ? AND "
                                  "(created_at < ? OR (created_at = ? AND msg_id < ?))" +
                                      rest + "DESC, msg_id DESC LIMIT 40",
                                  session, bound.first, bound.second));
        // Already runs from old to new, so unlike the page before the bound it isn't reversed.
        a.after = idsOf(db,
                        "SELECT msg_id FROM messages WHERE session_id = ? AND "
                        "(created_at > ? OR (created_at = ? AND msg_id > ?))" +
                            rest + "ASC, msg_id ASC LIMIT 40",
                        session, bound.first, bound.second);
      }
      // For each session the inner select finds the newest message that is neither of type 4 nor
      // contains a card link, and the outer one looks up its session. "none" has no messages and
      // so gets no entry.
      SqliteStatement st = db.prepare(
          "SELECT m.session_id, m.msg_id FROM messages m WHERE m.msg_id IN (SELECT (SELECT "
          "x.msg_id FROM messages x WHERE x.session_id = s.session_id AND (x.msg_type IS NULL OR "
          "x.msg_type != 4) AND x.content NOT LIKE '%](yorb://card/%' ORDER BY x.created_at "
          "DESC, x.msg_id DESC LIMIT 1) FROM (SELECT DISTINCT session_id FROM messages) s)");
      while (st.step())
        previews.insert(st.columnQString(0), st.columnQString(1));
    }
    // Makes sure the comparison has substance: "a" has 134 messages, three of them (84, 207 and
    // 330) of type 4, and the limit cuts the remaining 131 to 121.
    QCOMPARE(expected["a"].window.size(), 121);
    QCOMPARE(expected["none"].latest, QString());

    const auto opened = awaitTask(LocalDb::switchUser(user));
    QVERIFY(opened);
    QVERIFY2(opened->ok(), qPrintable(opened->error().message));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
      const QString& session = it.key();
      const auto latest = awaitTask(LocalDb::getLatestServerMessageId(session));
      QVERIFY(latest && latest->ok());
      // For "none" this asks for a successful result with an empty id, not for an error.
      QCOMPARE(latest->value(), it->latest);
      const auto window = awaitTask(LocalDb::getLatestMessageRecords(session, 121));
      QVERIFY(window && window->ok());
      QCOMPARE(idsOf(window->value()), it->window);
      // Without a bound there is no page to ask for.
      if (!bounds.contains(session)) continue;
      const auto [createdAt, msgId] = bounds.value(session);
      const auto before = awaitTask(LocalDb::queryMessagesBefore(session, createdAt, msgId, 40));
      QVERIFY(before && before->ok());
      QCOMPARE(idsOf(before->value()), it->before);
      const auto after = awaitTask(LocalDb::queryMessagesAfter(session, createdAt, msgId, 40));
      QVERIFY(after && after->ok());
      QCOMPARE(idsOf(after->value()), it->after);
    }
    const auto latestPreviews = awaitTask(LocalDb::loadLatestPreviewMessages());
    QVERIFY(latestPreviews && latestPreviews->ok());
    QMap<QString, QString> previewIds;
    for (auto it = latestPreviews->value().cbegin(); it != latestPreviews->value().cend(); ++it)
      previewIds.insert(it.key(), QString::fromStdString(it.value()["msg_id"].get<std::string>()));
    // Whole maps are compared, so a session too many fails as well as a wrong message.
    QCOMPARE(previewIds, previews);
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));

    SqliteDatabase db(path);
    QCOMPARE(db.userVersion(), 16);
    // kVersion15Indexes holds seven of these; the eighth, idx_msg_session_server_id, has to come
    // from the upgrade.
    QCOMPARE(namesOf(db, "index"), kIndexes);
  }

  // A step that fails undoes the whole upgrade and reaches the caller; the user stays active
  // without a handle, and the next job opens the (repaired) file again. The render-cache table
  // that the failed step had created must be created again then.
  void failedUpgradeLeavesFileAndRetries() {
    const QString user = freshUser();
    const QString path = filePathFor(user);
    // Version 9 without the cache table, and without `local_seq`, which an index needs.
    execAll(path, {"CREATE TABLE users (user_id VARCHAR(64) PRIMARY KEY, username VARCHAR(255), "
                   "avatar_url VARCHAR(255))",
                   "CREATE TABLE sessions (session_id VARCHAR(64) PRIMARY KEY, title "
                   "VARCHAR(255), updated_at INTEGER)",
                   "CREATE TABLE messages (msg_id VARCHAR(64) PRIMARY KEY, session_id "
                   "VARCHAR(64), content TEXT, status VARCHAR(32), created_at INTEGER, "
                   "inbox_seq INTEGER)",
                   "INSERT INTO messages (msg_id, content) VALUES ('m1', 'keep me')",
                   "PRAGMA user_version = 9"});

    // Has to exist before switchUser, since it is asked below whether that call logged a success.
    LogCapture log;
    const auto opened = awaitTask(LocalDb::switchUser(user));
    QVERIFY(opened);
    QVERIFY(!opened->ok());
    // The message must name the column the fixture lacks, so a failure for some other cause
    // doesn't pass for the intended one.
    QVERIFY2(opened->error().message.contains("local_seq"), qPrintable(opened->error().message));
    QCOMPARE(log.count("✅ LocalDb switched"), 0);
    QCOMPARE(LocalDb::activeUserId(), std::optional<QString>(user));
    {
      // Looks at the file while the failed upgrade is its latest event: the old version number, no
      // added column, no cache table and the message still there show that no step was kept.
      SqliteDatabase db(path);
      QCOMPARE(db.userVersion(), 9);
      QVERIFY(!columnsOf(db, "sessions").contains("is_pinned"));
      QVERIFY(!namesOf(db, "table").contains("markdown_render_cache"));
      QCOMPARE(firstText(db, "SELECT content FROM messages"), QStringLiteral("keep me"));
      // Supplies just the column whose absence stopped the upgrade. The version is still 9, so the
      // next opening goes through all steps again.
      db.exec("ALTER TABLE messages ADD COLUMN local_seq VARCHAR(36)");
    }

    // This read is the next job and makes the store open the file. The fallback of -1 can't be
    // mistaken for a real count, so getting 1 means that the query ran and the old message is
    // still there.
    const auto count = awaitTask(LocalDb::readOr(
        "countMessages(test)",
        [](SqliteDatabase& db) { return *db.queryInt("SELECT COUNT(*) FROM messages"); },
        qint64(-1)));
    QVERIFY(count);
    QVERIFY2(count->ok(), qPrintable(count->error().message));
    QCOMPARE(count->value(), qint64(1));
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    SqliteDatabase db(path);
    QCOMPARE(db.userVersion(), 16);
    QVERIFY(namesOf(db, "table").contains("markdown_render_cache"));
  }

  // The render-cache table is ensured for every database that is opened, not once per process:
  // after another user's database was opened, an older file without the table that is upgraded
  // gets it (and the upgrade's indexes, one of which is on it, do not fail).
  void everyOpenedDatabaseGetsTheCacheTable_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("v9") << 9;
    QTest::newRow("v12") << 12;
  }
  void everyOpenedDatabaseGetsTheCacheTable() {
    QFETCH(int, version);
    // Opens a new database first so that the table counts as ensured before the older file is
    // opened. Without this the test would not notice a mark carried over from one database to the
    // next.
    QVERIFY(awaitTask(LocalDb::switchUser(freshUser())));
    QVERIFY(MarkdownRenderCacheTable::isEnsured());

    const QString user = freshUser();
    QStringList fixture = currentStampedAs(version);
    // Removes the statement by comparing whole strings, which works because currentStampedAs
    // inserts kCacheTable unchanged.
    fixture.removeAll(kCacheTable);
    execAll(filePathFor(user), fixture);
    const auto opened = awaitTask(LocalDb::switchUser(user));
    QVERIFY(opened);
    QVERIFY2(opened->ok(), qPrintable(opened->error().message));
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));

    SqliteDatabase db(filePathFor(user));
    QCOMPARE(db.userVersion(), 16);
    QVERIFY(namesOf(db, "table").contains("markdown_render_cache"));
    // Includes the index on the cache table, which can't be created unless that table exists
    // first.
    QCOMPARE(namesOf(db, "index"), kIndexes);
    QCOMPARE(firstText(db, "SELECT title FROM sessions"), QStringLiteral("Kept"));
  }

  // recreateSchema (the storage page's "clear local chat data") empties every table of the open
  // file and leaves the current schema.
  void recreateSchemaEmptiesTables() {
    const QString user = freshUser();
    QVERIFY(awaitTask(LocalDb::switchUser(user)));
    // Puts a row into three tables. The insert into the cache table names no columns, so its four
    // values depend on the order in kCacheTable.
    auto seeded = awaitTask(LocalDb::withDatabase("seed(test)", [](SqliteDatabase& db) {
      db.exec("INSERT INTO sessions (session_id) VALUES ('s')");
      db.exec("INSERT INTO users (user_id) VALUES ('u')");
      db.exec("INSERT INTO markdown_render_cache VALUES ('k', 'n', 'p', 1)");
    }));
    QVERIFY(seeded && seeded->ok());
    const auto cleared = awaitTask(LocalDb::recreateSchema());
    QVERIFY(cleared && cleared->ok() && cleared->value());
    const auto counts = awaitTask(LocalDb::tableCounts());
    QVERIFY(counts && counts->ok());
    QCOMPARE(counts->value(), LocalDbCounts{});
    const auto left = awaitTask(LocalDb::readOr(
        "cacheRows(test)",
        [](SqliteDatabase& db) {
          // Adds two numbers: the cache rows, which should be 0, and the schema's own indexes,
          // which should be 8 as in kIndexes. A cache row left behind would give 9. A new index in
          // the schema changes this sum as well as that list.
          return *db.queryInt("SELECT COUNT(*) FROM markdown_render_cache") +
                 *db.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name "
                              "LIKE 'idx_%'");
        },
        qint64(-1)));
    QVERIFY(left && left->ok());
    QCOMPARE(left->value(), qint64(8));
  }

  // Table and column names reach SQL text only from the schema's constants.
  void identifiersOutsideTheSchemaAreRefused() {
    const QString user = freshUser();
    QVERIFY(awaitTask(LocalDb::switchUser(user)));
    struct Case {
      const char* table;
      const char* column;
      const char* definition;
    };
    // The cases put the bad text in each of the three positions: an unknown table, with and
    // without a second statement behind it, then a column that is a list or has a capital letter,
    // then a definition that calls a function. In the last three the table is a real one, so the
    // refusal must come from the other parts.
    const Case cases[] = {{"sessions; DROP TABLE messages", "x", "TEXT"},
                          {"other_table", "x", "TEXT"},
                          {"sessions", "x TEXT, y", "TEXT"},
                          {"sessions", "Upper", "TEXT"},
                          {"sessions", "x", "TEXT DEFAULT (load_extension('a'))"}};
    for (const Case& c : cases) {
      // addColumnIfMissing takes the definition first and the table last. All three are plain
      // strings, so the compiler would not notice a swap.
      const auto out = awaitTask(LocalDb::withDatabase("addColumn(test)", [c](SqliteDatabase& db) {
        addColumnIfMissing(db, c.definition, c.column, c.table);
      }));
      QVERIFY(out);
      // Asking for "refused" rules out a case that merely failed as a syntax error in SQLite,
      // which would mean that the text had reached it.
      QVERIFY2(!out->ok() && out->error().message.contains("refused"), c.table);
    }
    const auto columns = awaitTask(LocalDb::readOr(
        "columns(test)", [](SqliteDatabase& db) { return columnsOf(db, "sessions"); },
        QStringList()));
    QVERIFY(columns && columns->ok());
    // No refused call may have added a column before it failed.
    QCOMPARE(columns->value(), kSessionColumns);
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
  }
};

// As the class is defined in this .cpp file, the generated moc code has to be included after it.
YORB_TEST(LocalDbSchemaTest)
#include "LocalDbSchemaTest.moc"
