/*
 * Checks how messages are written to the store and found again: single upserts, batches that
 * replace whole rows, the removal of pending stubs, the highest inbox number, and the text
 * searches over messages and sessions. init() switches to a fresh user before each test and data
 * row, so each starts with an empty database file and can reuse the same ids. Tests write through
 * LocalDb or with raw SQL from execNow(), then look at the stored columns through rowsWhere() or
 * at the hits a search returns.
 */
#include "TestRegistry.h"

#include "StoreTestSupport.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;
using Json = nlohmann::json;

// Lets QtTest carry a Json in a data column; Qt wants this at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// A failed read gives one marker entry instead of an empty list, so a test that expects no rows
// cannot pass because its query broke.
std::vector<Json> rowsWhere(const QString& sql) {
  const auto out = awaitTask(LocalDb::readOr(
      "rows(test)",
      [sql](SqliteDatabase& db) {
        std::vector<Json> rows;
        SqliteStatement st = db.prepare(sql.toStdString());
        while (st.step())
          rows.push_back(st.rowJson());
        return rows;
      },
      std::vector<Json>{}));
  return out && out->ok() ? out->value() : std::vector<Json>{{"error"}};
}

// Goes past the message mapping, so tests can store values the batch would refuse, such as text in
// inbox_seq. A failing QVERIFY here marks the test as failed but returns only from this helper,
// not from the test that called it.
void execNow(const std::string& sql) {
  const auto out =
      awaitTask(LocalDb::withDatabase("exec(test)", [sql](SqliteDatabase& db) { db.exec(sql); }));
  QVERIFY(out && out->ok());
}

// Keeps the order of the hits, so comparing the result also checks the sorting.
QStringList contents(const std::vector<LocalMessageHit>& hits) {
  QStringList out;
  for (const auto& h : hits)
    out << h.content;
  return out;
}

} // namespace

class LocalDbMessagesTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Counted up before use: the first user is messages_1, and every data row gets its own number.
  int next_ = 0;

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  void init() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("messages_%1").arg(++next_))));
  }
  // Closes the last user's file before the fixture and its temporary folder are destroyed.
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void upsertInsertsThenUpdatesInPlace() {
    // Without a usable msg_id there is no row to find or create: the upsert answers false, not an
    // error, and stores nothing. A blank id below counts as missing.
    const auto none = awaitTask(LocalDb::upsertMessage({{"session_id", "s"}, {"created_at", 5}}));
    QVERIFY(none && none->ok());
    QCOMPARE(none->value(), false);
    const auto blank = awaitTask(LocalDb::upsertMessage({{"msg_id", "  "}, {"created_at", 5}}));
    QCOMPARE(blank->value(), false);
    QCOMPARE(rowsWhere("SELECT * FROM messages").size(), std::size_t(0));

    // Covers the conversions on the way in: 1700000000 is taken as seconds and stored as
    // 1700000000000 milliseconds, and the object in extra becomes compact JSON text.
    const auto inserted = awaitTask(LocalDb::upsertMessage({{"msg_id", "42"},
                                                            {"session_id", "s"},
                                                            {"content", "first"},
                                                            {"created_at", 1700000000},
                                                            {"local_seq", "c-1"},
                                                            {"is_deleted", true},
                                                            {"extra", {{"k", 1}}}}));
    QVERIFY(inserted && inserted->ok());
    QCOMPARE(inserted->value(), true);
    // An edit carries only some columns: those change, the others stay.
    const auto updated = awaitTask(LocalDb::upsertMessage(
        {{"msg_id", "42"}, {"content", "edited"}, {"visible_to", {"u1", "u2"}}}));
    QVERIFY(updated && updated->ok());

    const auto rows = rowsWhere("SELECT * FROM messages");
    // Still one row: the second call found msg_id 42 and changed it in place.
    QCOMPARE(rows.size(), std::size_t(1));
    const Json& row = rows.front();
    QCOMPARE(row["content"], Json("edited"));
    QCOMPARE(row["session_id"], Json("s"));
    QCOMPARE(row["local_seq"], Json("c-1"));
    QCOMPARE(row["created_at"], Json(1700000000000LL));
    QCOMPARE(row["extra"], Json("{\"k\":1}"));
    QCOMPARE(row["visible_to"], Json("[\"u1\",\"u2\"]"));

    // A value of the wrong type fails the single upsert with an error that names the column, where
    // a batch skips such a message and goes on.
    const auto bad =
        awaitTask(LocalDb::upsertMessage({{"msg_id", "43"}, {"created_at", "yesterday"}}));
    QVERIFY(bad && !bad->ok());
    QCOMPARE(bad->error().message,
             QStringLiteral("messages.created_at expects integer number, got string"));
  }

  // A history row replaces the stored row whole: what it does not carry becomes empty.
  void batchReplacesRowsWhole() {
    const auto acked = awaitTask(LocalDb::batchInsertMessages(
        {Json{{"msg_id", "7"},
              {"session_id", "s"},
              {"created_at", 1000},
              {"status", "success"},
              {"agent_delivery_status", "queued"},
              {"local_seq", "c-7"},
              {"inbox_seq", 3}},
         Json{{"msg_id", "8"}, {"session_id", "s"}, {"created_at", 2000}}}));
    QVERIFY(acked && acked->ok());
    QCOMPARE(acked->value(), 2);
    // Carries no status, delivery status, local_seq or inbox_seq, which the stored row 7 has.
    const auto history = awaitTask(LocalDb::batchInsertMessages({Json{{"msg_id", "7"},
                                                                      {"session_id", "s"},
                                                                      {"content", "from history"},
                                                                      {"created_at", 1000},
                                                                      {"client_msg_id", "c-7"},
                                                                      {"is_revoked", false}}}));
    QVERIFY(history && history->ok());
    const auto rows = rowsWhere("SELECT * FROM messages WHERE msg_id = '7'");
    QCOMPARE(rows.size(), std::size_t(1));
    // local_seq is empty as well although the history row brought client_msg_id "c-7": that key
    // does not fill the column.
    for (const char* column : {"status", "agent_delivery_status", "local_seq", "inbox_seq"})
      QVERIFY2(rows[0][column].is_null(), column);
    QCOMPARE(rows[0]["content"], Json("from history"));
    // Row 8 was not in the second batch and stays.
    QCOMPARE(rowsWhere("SELECT * FROM messages").size(), std::size_t(2));
  }

  void batchSkipsMalformedMessage() {
    LogCapture log;
    // Messages 1 and 3 are good. Message 2 has a type that is no whole number, and the last map
    // has no key that is a column. Each bad one costs a log line under the given operation name,
    // not the batch.
    const auto out = awaitTask(LocalDb::batchInsertMessages(
        {Json{{"msg_id", "1"}, {"created_at", 1000}},
         Json{{"msg_id", "2"}, {"created_at", 1000}, {"msg_type", "2.5"}},
         Json{{"msg_id", "3"}, {"created_at", 1000}},
         Json{{"client_msg_id", "only a non-column key"}}},
        "batchInsertMessages(pull_sync_resp)"));
    QVERIFY(out && out->ok());
    // Counts the stored messages only: 2 of the 4 given.
    QCOMPARE(out->value(), 2);
    QCOMPARE(rowsWhere("SELECT msg_id FROM messages ORDER BY msg_id"),
             (std::vector<Json>{{{"msg_id", "1"}}, {{"msg_id", "3"}}}));
    QCOMPARE(log.count("⚠️ batchInsertMessages(pull_sync_resp) skipped a message: "
                       "messages.msg_type expects integer number, got string"),
             1);
    QCOMPARE(log.count("⚠️ batchInsertMessages(pull_sync_resp) skipped a message: "
                       "messages row has no column"),
             1);
  }

  // The service's copy of a message sent from here replaces the pending stub that holds its
  // trimmed client id in the same session; anything else leaves the stubs alone.
  void batchReplacesOwnStub_data() {
    QTest::addColumn<Json>("copy");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("left");
    using ids = QStringList;
    const Json copy{{"msg_id", "501"}, {"session_id", "s"}, {"created_at", 1000}};
    // Overlays the given fields on the base copy; a key present in both, such as session_id, takes
    // the new value.
    const auto with = [&copy](const Json& fields) {
      Json out = copy;
      out.update(fields);
      return out;
    };
    // Both stubs hold "c-1", but only the one in session s goes: the same client id in session t
    // belongs to another message.
    QTest::newRow("trimmed client id")
        << with({{"client_msg_id", " c-1 "}}) << 1 << ids({"501", "stub_t"});
    QTest::newRow("other session") << with({{"client_msg_id", "c-1"}, {"session_id", "u"}}) << 1
                                   << ids({"501", "stub_s", "stub_t"});
    QTest::newRow("blank client id")
        << with({{"client_msg_id", "  "}}) << 1 << ids({"501", "stub_s", "stub_t"});
    // A number is not taken as a client id, yet the message itself is still stored.
    QTest::newRow("client id no text")
        << with({{"client_msg_id", 7}}) << 1 << ids({"501", "stub_s", "stub_t"});
    // The copy has already replaced the stub under the same msg_id, so the clean-up must not
    // delete the row just written.
    QTest::newRow("the stub's own id")
        << with({{"client_msg_id", "c-1"}, {"msg_id", "stub_s"}}) << 1 << ids({"stub_s", "stub_t"});
    // Nothing was stored in the stub's place, so the stub has to stay; otherwise the pending
    // message would vanish.
    QTest::newRow("malformed copy")
        << with({{"client_msg_id", "c-1"}, {"msg_type", "2.5"}}) << 0 << ids({"stub_s", "stub_t"});
  }
  void batchReplacesOwnStub() {
    QFETCH(Json, copy);
    QFETCH(int, stored);
    QFETCH(QStringList, left);
    // Two stubs with one client id in different sessions. Raw SQL leaves created_at unset, which
    // these checks do not need.
    execNow("INSERT INTO messages (msg_id, session_id, local_seq, status) VALUES "
            "('stub_s', 's', 'c-1', 'sending'), ('stub_t', 't', 'c-1', 'sending')");
    const auto out = awaitTask(LocalDb::batchInsertMessages({copy}));
    QVERIFY(out && out->ok());
    QCOMPARE(out->value(), stored);
    QStringList ids;
    for (const Json& row : rowsWhere("SELECT msg_id FROM messages ORDER BY msg_id"))
      ids << QString::fromStdString(row.value("msg_id", ""));
    QCOMPARE(ids, left);
  }

  // A stub that the batch itself stored goes as well, even when the file held none when an earlier
  // copy of the batch looked for one.
  void batchReplacesStubStoredBeforeInIt() {
    // The first copy looks for a stub "c-0" and finds none in the empty file. The second map then
    // stores a stub, and the third must still find it, so "no stubs" may not be remembered for the
    // rest of a batch.
    const auto out = awaitTask(LocalDb::batchInsertMessages(
        {Json{{"msg_id", "500"}, {"session_id", "s"}, {"client_msg_id", "c-0"}},
         Json{{"msg_id", "stub_n"}, {"session_id", "s"}, {"local_seq", "c-2"}},
         Json{{"msg_id", "502"}, {"session_id", "s"}, {"client_msg_id", "c-2"}}}));
    QVERIFY(out && out->ok());
    // All three were stored, so the count is 3 although the stub is gone again and two rows
    // remain.
    QCOMPARE(out->value(), 3);
    QCOMPARE(rowsWhere("SELECT msg_id FROM messages ORDER BY msg_id"),
             (std::vector<Json>{{{"msg_id", "500"}}, {{"msg_id", "502"}}}));
  }

  // No terms, or only blank ones: done at once, without a job.
  void emptyInputDoesNoWork() {
    auto batch = LocalDb::batchInsertMessages({});
    auto sessions = LocalDb::searchSessions({" ", "\t", ""});
    auto messages = LocalDb::searchMessages({});
    auto rows = LocalDb::searchSessionRows({"  "});
    // Checked without awaitTask(): the task must be finished the moment the call returns. result()
    // is read only after isFinished() held.
    QVERIFY(batch.isFinished() && batch.result()->ok() && batch.result()->value() == 0);
    QVERIFY(sessions.isFinished() && sessions.result()->value().empty());
    QVERIFY(messages.isFinished() && messages.result()->value().empty());
    QVERIFY(rows.isFinished() && rows.result()->value().empty());
  }

  void maxInboxSeq() {
    // Gives -1 for a failed call, so an error cannot pass for the 0 that an empty table yields.
    auto highest = [] {
      const auto out = awaitTask(LocalDb::getMaxInboxSeq());
      return out && out->ok() ? out->value() : qint64(-1);
    };
    QCOMPARE(highest(), qint64(0));
    // SQL's MAX passes over NULL, so row c does not count and the answer is 120.
    execNow("INSERT INTO messages (msg_id, session_id, inbox_seq) VALUES "
            "('a', 's', 5), ('b', 's', 120), ('c', 's', NULL)");
    QCOMPARE(highest(), qint64(120));
    // Text sorts above every number in SQLite, so one bad row hides the others.
    LogCapture log;
    // MAX now yields 'x1' instead of 120. That does not read as a number, so the call logs the
    // parse error and answers 0 rather than failing.
    execNow("INSERT INTO messages (msg_id, session_id, inbox_seq) VALUES ('d', 's', 'x1')");
    QCOMPARE(highest(), qint64(0));
    QCOMPARE(log.count(QStringLiteral("LocalDb getMaxInboxSeq parse error: messages.max_seq "
                                      "expects integer number, got string")),
             1);
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    QCOMPARE(highest(), qint64(0));
  }

  void searchMessages_data() {
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("found");
    // Expected hits stand newest first: "needle untyped" at 3000 comes before "needle one" at
    // 1000. The streaming row at 2000 has type 4 and is left out.
    QTest::newRow("type 4 never, NULL type does")
        << QStringList{"needle"} << QStringList{"needle untyped", "needle one"};
    QTest::newRow("ASCII case does not matter")
        << QStringList{"NEEDLE"} << QStringList{"needle untyped", "needle one"};
    // SQLite folds ASCII letters only: the first form of a repeated term is the one searched.
    QTest::newRow("repeat in other case searched once")
        << QStringList{"Ärger", "ärger"} << QStringList{"Ärger upper"};
    // One matching term is enough, and terms are trimmed: " one " with its trailing space would
    // not occur in "needle one".
    QTest::newRow("any term") << QStringList{"upper", " one "}
                              << QStringList{"Ärger upper", "needle one"};
    // Terms match as typed: %, _ and the escape character are no wildcards.
    QTest::newRow("underscore matches only itself")
        << QStringList{"n_edle u", "a_b"} << QStringList{"a_b"};
    // As a wildcard the percent sign would also let "save 50 now" match.
    QTest::newRow("percent matches only itself") << QStringList{"50%"} << QStringList{"50% off"};
    QTest::newRow("backslash matches only itself") << QStringList{"\\d"} << QStringList{"C:\\dir"};
  }

  void searchMessages() {
    QFETCH(QStringList, terms);
    QFETCH(QStringList, found);
    // Stored anew for every data row, since init() gives each its own file. Some rows are there
    // only to be missed: "axb" would match "a_b" if the underscore were a wildcard, and "n_edle u"
    // would then find "needle untyped".
    const auto stored = awaitTask(LocalDb::batchInsertMessages(
        {Json{{"msg_id", "1"},
              {"session_id", "s1"},
              {"content", "needle one"},
              {"msg_type", 1},
              {"created_at", 1000}},
         Json{{"msg_id", "2"},
              {"session_id", "s1"},
              {"content", "needle streaming"},
              {"msg_type", 4},
              {"created_at", 2000}},
         Json{{"msg_id", "3"},
              {"session_id", "s2"},
              {"content", "needle untyped"},
              {"msg_type", nullptr},
              {"created_at", 3000}},
         Json{{"msg_id", "4"},
              {"session_id", "s2"},
              {"content", "Ärger upper"},
              {"created_at", 4000}},
         Json{{"msg_id", "5"},
              {"session_id", "s2"},
              {"content", "ärger lower"},
              {"created_at", 500}},
         Json{{"msg_id", "6"}, {"session_id", "s3"}, {"content", "50% off"}, {"created_at", 600}},
         Json{{"msg_id", "7"},
              {"session_id", "s3"},
              {"content", "save 50 now"},
              {"created_at", 700}},
         Json{{"msg_id", "8"}, {"session_id", "s3"}, {"content", "a_b"}, {"created_at", 800}},
         Json{{"msg_id", "9"}, {"session_id", "s3"}, {"content", "axb"}, {"created_at", 900}},
         Json{{"msg_id", "10"},
              {"session_id", "s3"},
              {"content", "C:\\dir"},
              {"created_at", 950}}}));
    QVERIFY(stored && stored->ok());
    const auto hits = awaitTask(LocalDb::searchMessages(terms));
    QVERIFY(hits && hits->ok());
    QCOMPARE(contents(hits->value()), found);
  }

  void searchMessagesKeepsTheNewest200() {
    std::vector<Json> maps;
    // 7919 and 300 share no factor, so i * 7919 % 300 takes each offset from 0 to 299 once, in
    // mixed order: message 1 gets 119, message 3 gets 57. Insertion order therefore cannot pass
    // for time order.
    for (int i = 0; i < 300; ++i)
      maps.push_back({{"msg_id", std::to_string(i)},
                      {"session_id", "s"},
                      {"content", "match " + std::to_string(i)},
                      {"created_at", 1'700'000'000'000LL + (i * 7919 % 300)}});
    QCOMPARE(awaitTask(LocalDb::batchInsertMessages(maps))->value(), 300);
    const auto hits = awaitTask(LocalDb::searchMessages({"match"}));
    QVERIFY(hits && hits->ok());
    QCOMPARE(hits->value().size(), std::size_t(200));
    // created_at offsets run 299 down to 100: message i has offset i*7919 % 300.
    auto offsetOf = [](const LocalMessageHit& h) { return h.content.mid(6).toInt() * 7919 % 300; };
    QCOMPARE(offsetOf(hits->value().front()), 299);
    // 200 rows kept out of offsets 0 to 299 end at 100; the older hundred is cut off.
    QCOMPARE(offsetOf(hits->value().back()), 100);
    // Strictly falling, so no message is returned twice.
    for (std::size_t i = 1; i < hits->value().size(); ++i)
      QVERIFY(offsetOf(hits->value()[i - 1]) > offsetOf(hits->value()[i]));
    QCOMPARE(hits->value().front().sessionId, QStringLiteral("s"));
  }

  void searchSessions() {
    // Each of the first three sessions matches through a different column: s1 by title, s2 by last
    // message, s3 by the peer's nickname. Their updated_at values differ from the insertion order,
    // so the sorting shows.
    execNow("INSERT INTO sessions (session_id, title, type, peer_nickname, last_message, "
            "updated_at) VALUES "
            "('s1', 'Project', 'group', NULL, 'nothing', 10),"
            "('s2', NULL, NULL, NULL, 'the project plan', 30),"
            "('s3', 'Other', 'private', 'Projector fan', NULL, 20),"
            "('s4', 'Unrelated', 'private', NULL, NULL, 40)");
    const auto hits = awaitTask(LocalDb::searchSessions({"PROJECT"}));
    QVERIFY(hits && hits->ok());
    // Newest first by updated_at: 30, 20, 10. A hit has no NULLs: the missing type of s2 reads as
    // "private", the other missing columns as empty text.
    const std::vector<LocalSessionHit> expected = {
        {"s2", "", "private", "", "", "the project plan"},
        {"s3", "Other", "private", "Projector fan", "", ""},
        {"s1", "Project", "group", "", "", "nothing"}};
    QCOMPARE(hits->value(), expected);

    const auto rows = awaitTask(LocalDb::searchSessionRows({"project", "unrelated"}));
    QVERIFY(rows && rows->ok());
    QCOMPARE(rows->value().size(), std::size_t(4));
    // "unrelated" brings in s4, which leads with updated_at 40.
    QCOMPARE(rows->value().front()["session_id"], Json("s4"));
    QCOMPARE(rows->value().front().size(), std::size_t(16));
    // Row searches hand back the columns as stored: s2 keeps its NULL type here, where the hit
    // above said "private".
    QVERIFY(rows->value()[1]["type"].is_null());

    // "t_e" would match "the project plan" if _ were a wildcard.
    const auto literal = awaitTask(LocalDb::searchSessions({"t_e", "%"}));
    QVERIFY(literal && literal->ok());
    // As a wildcard, "%" alone would have matched every session that has a title.
    QVERIFY(literal->value().empty());
  }

  void searchWithoutUserGivesNothing() {
    // Gives the session searches something to find, so their empty answers come from the missing
    // user and not from an empty table.
    execNow("INSERT INTO sessions (session_id, title) VALUES ('s', 'findme')");
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    const auto sessions = awaitTask(LocalDb::searchSessions({"findme"}));
    const auto rows = awaitTask(LocalDb::searchSessionRows({"findme"}));
    const auto messages = awaitTask(LocalDb::searchMessages({"findme"}));
    // Without a user a search succeeds with no hits, so callers need no special case for being
    // signed out.
    QVERIFY(sessions && sessions->ok() && sessions->value().empty());
    QVERIFY(rows && rows->ok() && rows->value().empty());
    QVERIFY(messages && messages->ok() && messages->value().empty());
  }
};

YORB_TEST(LocalDbMessagesTest)
#include "LocalDbMessagesTest.moc"
