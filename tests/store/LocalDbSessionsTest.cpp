/*
 * Checks how LocalDb stores session rows and which messages it reads back, by calling its
 * asynchronous functions and waiting for each with awaitTask. An answer has layers that the tests
 * unwrap in order: a result that arrived, whether it is ok, and the value inside, which may be
 * absent without being an error. The tests share one temporary directory, but each starts by
 * switching to a user with a new number, so the session ids they reuse belong to different users.
 */
#include "TestRegistry.h"

#include "StoreTestSupport.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;
using Json = nlohmann::json;

class LocalDbSessionsTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  int next_ = 0;

  // Gives null Json when the task, the result or the row is missing, so a caller can test
  // is_null() for absence but cannot tell these three cases apart.
  static Json record(const char* id) {
    const auto out = awaitTask(LocalDb::getSessionRecord(QString::fromLatin1(id)));
    return out && out->ok() && out->value() ? *out->value() : Json();
  }

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  void init() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("sessions_%1").arg(++next_))));
  }
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void upsertLaysValuesOverTheStoredRow() {
    const auto first = awaitTask(LocalDb::upsertSessionRow({{"session_id", " s "},
                                                            {"title", "T"},
                                                            {"updated_at", 1766300000},
                                                            {"is_pinned", true},
                                                            {"is_visitor", true},
                                                            {"unread_count", 4}}));
    QVERIFY(first && first->ok() && first->value());
    // The blanks around the first id must have been trimmed for this write to reach the same row.
    // It names only unread_count, so the title has to survive, and 0 must replace 4 rather than
    // count as not given.
    QVERIFY(awaitTask(LocalDb::upsertSessionRow({{"session_id", "s"}, {"unread_count", 0}})));
    const Json row = record("s");
    QCOMPARE(row["title"], Json("T"));
    QCOMPARE(row["updated_at"], Json(1766300000000)); // seconds scaled
    QCOMPARE(row["is_pinned"], Json(1));
    QCOMPARE(row["unread_count"], Json(0));
    // The first write passed this key, yet the stored record must not carry it.
    QVERIFY(!row.contains("is_visitor"));

    // An id of blanks only is a skipped write: ok, but with no value. A wrong type, as in the next
    // call, is an error.
    const auto blank = awaitTask(LocalDb::upsertSessionRow({{"session_id", "  "}}));
    QVERIFY(blank && blank->ok() && !blank->value());
    const auto bad =
        awaitTask(LocalDb::upsertSessionRow({{"session_id", "s"}, {"peer_type", "x"}}));
    QVERIFY(bad && !bad->ok());
    QCOMPARE(bad->error().message,
             QStringLiteral("sessions.peer_type expects integer number, got string"));
  }

  // A page of rows is one write that lays each over its stored row as the single write does; a
  // row that does not normalise stops the page there, with its error, after the rows before it.
  void pageUpsertWritesEachRowAsOneWouldAndStopsAtABadOne() {
    QVERIFY(awaitTask(LocalDb::upsertSessionRow({{"session_id", "a"}, {"title", "Kept"}})));
    const auto page = awaitTask(LocalDb::upsertSessionRows(
        {Json{{"session_id", "a"}, {"unread_count", 2}}, Json{{"session_id", " "}},
         Json{{"session_id", "b"}, {"title", "B"}}}));
    QVERIFY(page && page->ok());
    // Three rows go in and two are counted: the blank id is passed over without stopping the page,
    // so "b" after it is still written.
    QCOMPARE(page->value(), 2);
    QCOMPARE(record("a")["title"], Json("Kept"));
    QCOMPARE(record("a")["unread_count"], Json(2));
    QCOMPARE(record("b")["title"], Json("B"));

    const auto bad = awaitTask(LocalDb::upsertSessionRows(
        {Json{{"session_id", "c"}}, Json{{"session_id", "d"}, {"peer_type", "x"}},
         Json{{"session_id", "e"}}}));
    QVERIFY(bad && !bad->ok());
    QCOMPARE(bad->error().message,
             QStringLiteral("sessions.peer_type expects integer number, got string"));
    QVERIFY(!record("c").is_null());
    QVERIFY(record("d").is_null() && record("e").is_null());
  }

  void newestMessagesComeOldestFirst() {
    const auto row = [](const char* id, qint64 at, int type) {
      return Json{{"msg_id", id},
                  {"session_id", "s"},
                  {"msg_type", type},
                  {"content", "x"},
                  {"created_at", at}};
    };
    // Of these, d is the newest but has type 4 and must be left out. The limit of 2 then drops c,
    // the oldest. Since a and b share a time, their ids settle the order, a before b.
    std::vector<Json> rows{row("b", 1766300000002, 1), row("a", 1766300000002, 1),
                           row("c", 1766300000001, 1), row("d", 1766300000009, 4)};
    QVERIFY(awaitTask(LocalDb::batchInsertMessages(rows)));
    const auto latest = awaitTask(LocalDb::getLatestMessages(QStringLiteral("s"), 2));
    QVERIFY(latest && latest->ok());
    QStringList ids;
    for (const Json& r : latest->value())
      ids << QString::fromStdString(r["msg_id"]);
    QCOMPARE(ids, (QStringList{"a", "b"}));
    // Without a user nothing is read or written.
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    const auto none = awaitTask(LocalDb::loadSessionRows());
    QVERIFY(none && none->ok() && none->value().empty());
    const auto skipped = awaitTask(LocalDb::upsertSessionRow({{"session_id", "s"}}));
    QVERIFY(skipped && skipped->ok() && !skipped->value());
  }
};

YORB_TEST(LocalDbSessionsTest)
#include "LocalDbSessionsTest.moc"
