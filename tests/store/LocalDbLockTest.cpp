/*
 * Drives the store's job queue through real SQLite files in a temporary folder: the order of jobs,
 * the refusal of nested ones, the guards' time limit and fallbacks, switching users, and where
 * files are placed. The active user and the guard limit are shared by the whole process, so a test
 * first switches to a user id of its own where it needs a file, and cleanup() puts both back
 * afterwards. Results come back through awaitTask(), whose empty answer is checked apart from a
 * job's own error. Log lines caught by LogCapture count as part of the behaviour.
 */
#include "TestRegistry.h"

#include "StoreTestSupport.h"
#include "core/profile/AppProfile.h"
#include "core/profile/ProfileDirectories.h"
#include "store/DbGuards.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yorb::store;
using namespace yorb::store::test;
using yorb::core::Task;

namespace {

// Gives -1 when no user is active, because readOr() then returns its fallback without running the
// query. The table name is pasted into the SQL, so pass only literals.
Task<yorb::core::Outcome<qint64>> countRows(const char* table) {
  const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
  // The text is captured by value: the job may run after this function has returned.
  return LocalDb::readOr(
      "countRows(test)", [sql](SqliteDatabase& db) { return *db.queryInt(sql); }, qint64(-1));
}

// Every file below the folder, without SQLite's write-ahead companions (they come and go with
// the connection).
QStringList filesBelow(const QString& root) {
  QStringList out;
  // Folders and hidden entries are listed too, so a stray folder or dot file also shows up as a
  // difference.
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.endsWith("-wal") && !path.endsWith("-shm")) out << path;
  }
  // QDirIterator promises no order, and userIds() compares two listings for equality.
  out.sort();
  return out;
}

// Keeps three cases apart: a real count, -1 when no user is active, and -2 when no answer came or
// the query failed.
qint64 countNow(const char* table) {
  const auto out = awaitTask(countRows(table));
  return out && out->ok() ? out->value() : -2;
}

} // namespace

class LocalDbLockTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  // QtTest runs this after each test and each data row, also after a failed one, so the 50 ms
  // limit of the timeout test cannot leak into the next.
  void cleanup() {
    setDbGuardLimitMs(kDbGuardLimitMs);
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // Jobs run in call order, one at a time; a failing job does not stop the next, which sees what
  // the failed one left.
  void failedJobDoesNotStopTheQueue() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_a"))));
    std::vector<int> order;
    // Jobs run off the test's thread, so the shared vector needs a lock.
    std::mutex orderMutex;
    auto mark = [&](int n) {
      std::lock_guard lock(orderMutex);
      order.push_back(n);
    };
    // The lambda holds references to locals of this test. Both tasks are awaited before the first
    // check, since a failing QVERIFY returns at once.
    auto a = LocalDb::withDatabase("jobA(test)", [&](SqliteDatabase& db) -> int {
      mark(1);
      // Written before the throw and not rolled back: job B counts exactly this row.
      db.exec("INSERT INTO sessions (session_id) VALUES ('left_by_a')");
      throw DbError(std::string("job A broke"));
    });
    // Queued before job A is awaited, so the two really stand in the queue together.
    auto b = LocalDb::withDatabase("jobB(test)", [&](SqliteDatabase& db) {
      mark(2);
      return *db.queryInt("SELECT COUNT(*) FROM sessions WHERE session_id = 'left_by_a'");
    });
    const auto ra = awaitTask(a);
    const auto rb = awaitTask(b);
    QVERIFY(ra && rb);
    QVERIFY(!ra->ok());
    QCOMPARE(ra->error().message, QStringLiteral("job A broke"));
    QVERIFY2(rb->ok(), qPrintable(rb->error().message));
    // withDatabase() wraps the job's value in an optional, which is empty when no user was active;
    // here it holds job B's count.
    QCOMPARE(rb->value(), std::optional<qint64>(1));
    QCOMPARE(order, (std::vector<int>{1, 2}));
  }

  // A store action that queues another store job would wait for its own end; it is refused.
  void nestedJobIsRefused() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_nested"))));
    bool innerEnded = false;
    bool innerFailed = false;
    const auto outer = awaitTask(LocalDb::withDatabase("outer(test)", [&](SqliteDatabase&) {
      auto inner = LocalDb::tableCounts();
      // Read inside the outer job: the refusal has to be there as soon as the call returns.
      // Looking after the outer job ended would not tell a refusal from a job that ran later.
      innerEnded = inner.isFinished();
      // result() is only touched once the task has finished, hence the short circuit.
      innerFailed = innerEnded && !inner.result()->ok();
    }));
    QVERIFY(outer && outer->ok());
    QVERIFY(innerEnded);
    QVERIFY(innerFailed);
  }

  void guardLimitDefaultsToSixSeconds() {
    QCOMPARE(dbGuardLimitMs(), 6000);
    QCOMPARE(dbGuardLimitText(dbGuardLimitMs()), QStringLiteral("6s"));
  }

  // The caller gets the fallback at the limit with one log line; the job keeps its place, ends
  // later and its write lands.
  void timeoutGivesFallbackAndWriteStillLands() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_slow"))));
    // Far below the 400 ms the job sleeps, so the limit passes first: 50 ms reads as "0.05s" in
    // the log lines below.
    setDbGuardLimitMs(50);
    LogCapture log;
    std::atomic<bool> jobEnded{false};
    auto slowWrite = [&jobEnded](SqliteDatabase& db) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      // A random id for each run, so that the two runs leave two separate rows for the count at
      // the end.
      db.exec("INSERT INTO sessions (session_id) VALUES (hex(randomblob(8)))");
      jobEnded = true;
      return qint64(1);
    };
    const auto value = awaitTask(runDbOp(LocalDb::withDatabase("slowWrite(test)", slowWrite),
                                         "slowWrite(test)", std::optional<qint64>(-7)));
    QVERIFY(value);
    QCOMPARE(*value, std::optional<qint64>(-7));
    // The fallback came while the job was still asleep, so the guard gave up waiting and did not
    // stop the job.
    QVERIFY(!jobEnded);
    QCOMPARE(log.count("⚠️ DB timeout op=slowWrite(test) after 0.05s"), 1);

    // Queued while the first job still sleeps. The limit covers the wait in the queue as well:
    // this write times out before its own job has even begun.
    const auto written = awaitTask(
        runDbWrite(LocalDb::withDatabase("slowWrite(push_msg)", slowWrite), "slowWrite(push_msg)"));
    QVERIFY(written);
    QCOMPARE(*written, false);
    QCOMPARE(log.count("⚠️ DB write timeout op=slowWrite(push_msg) after 0.05s"), 1);

    // Queued behind both: it sees both writes.
    QCOMPARE(countNow("sessions"), qint64(2));
    QVERIFY(jobEnded);
    // The write guard's line says "DB write timeout" and does not match this text, so only the
    // first operation counts, and its late end added no second line.
    QCOMPARE(log.count("DB timeout"), 1);
  }

  void guardsTurnFailuresIntoFallbacks() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_fail"))));
    LogCapture log;
    // The table does not exist, so the query throws before there is a result to dereference.
    auto broken = [](SqliteDatabase& db) { return *db.queryInt("SELECT COUNT(*) FROM nowhere"); };
    const auto value = awaitTask(
        runDbOp(LocalDb::readOr("broken(test)", broken, qint64(0)), "broken(test)", qint64(-1)));
    // The two fallbacks differ on purpose: 0 would be readOr()'s answer without a user, -1 is the
    // guard's answer to an error.
    QCOMPARE(value, std::optional<qint64>(-1));
    QCOMPARE(log.count("⚠️ DB error op=broken(test) err=no such table: nowhere"), 1);
    const auto written =
        awaitTask(runDbWrite(LocalDb::readOr("broken(w)", broken, qint64(0)), "broken(w)"));
    QCOMPARE(written, std::optional<bool>(false));
    QCOMPARE(log.count("⚠️ DB write error op=broken(w) err=no such table: nowhere"), 1);
    // A write guard reports only success: a count of 0 rows still gives true.
    const auto fine = awaitTask(runDbWrite(countRows("sessions"), "count(w)"));
    QCOMPARE(fine, std::optional<bool>(true));
  }

  // The same id neither closes nor reopens the file (a temporary table, which lives as long as
  // the connection, survives) and logs nothing.
  void switchToSameUserKeepsConnection() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_same"))));
    QVERIFY(awaitTask(LocalDb::withDatabase(
        "temp(test)", [](SqliteDatabase& db) { db.exec("CREATE TEMP TABLE marker (x)"); })));
    LogCapture log;
    const auto again = awaitTask(LocalDb::switchUser(QStringLiteral("lock_same")));
    QVERIFY(again && again->ok());
    // False means that nothing was switched, which is no error.
    QCOMPARE(again->value(), false);
    QCOMPARE(log.all(), QStringList());
    const auto marker = awaitTask(LocalDb::readOr(
        "marker(test)",
        [](SqliteDatabase& db) {
          return *db.queryInt("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'marker'");
        },
        qint64(-1)));
    QVERIFY(marker && marker->ok());
    QCOMPARE(marker->value(), qint64(1));

    // Another user closes it: the marker is gone when the first user comes back.
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_other"))));
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_same"))));
    const auto gone = awaitTask(LocalDb::readOr(
        "marker(test)",
        [](SqliteDatabase& db) {
          return *db.queryInt("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'marker'");
        },
        qint64(-1)));
    QCOMPARE(gone->value(), qint64(0));
  }

  void noUserRunsNothing() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_none"))));
    LogCapture log;
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
    QCOMPARE(log.count("✅ LocalDb cleared active user namespace"), 1);
    bool ran = false;
    const auto with =
        awaitTask(LocalDb::withDatabase("none(test)", [&](SqliteDatabase&) { ran = true; }));
    QVERIFY(with && with->ok());
    // An empty optional inside a successful outcome: having no user is not a failure, but the
    // caller can tell that the job did not run.
    QCOMPARE(with->value(), std::optional<bool>());
    QVERIFY(!ran);
    QCOMPARE(awaitTask(countRows("sessions"))->value(), qint64(-1));
    const auto counts = awaitTask(LocalDb::tableCounts());
    QVERIFY(counts && counts->ok());
    QCOMPARE(counts->value(), LocalDbCounts{});
  }

  // A job bound to a user who is no longer active is dropped: user A's write never reaches B's
  // file (nor A's, which is closed).
  void jobForPreviousUserIsDropped() {
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_drop_a"))));
    // Taken while A is active and handed to the batch below, which binds that job to A although B
    // is active when it is queued.
    const std::optional<QString> userA = LocalDb::activeUserId();
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_drop_b"))));
    LogCapture log;
    const auto stored = awaitTask(LocalDb::batchInsertMessages(
        std::vector<nlohmann::json>{
            nlohmann::json{{"msg_id", "1"}, {"session_id", "s"}, {"created_at", 1000}}},
        "batchInsertMessages(push_msg)", userA));
    QVERIFY(stored && stored->ok());
    // A dropped job ends as a success with 0 rows; only the log line tells it from an empty batch.
    QCOMPARE(stored->value(), 0);
    QCOMPARE(log.count("ℹ️ LocalDb dropped op=batchInsertMessages(push_msg)"), 1);
    QCOMPARE(countNow("messages"), qint64(0));
    // Back to A's file, to see that the write was not kept for later either.
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_drop_a"))));
    QCOMPARE(countNow("messages"), qint64(0));
  }

  void userIds_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("opened"); // the id in use afterwards, empty when refused
    QTest::newRow("parent path") << "../x"
                                 << "";
    QTest::newRow("separator") << "a/b"
                               << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
    // The explicit length of 5 keeps the text going past the NUL; without it the id would end
    // there as "ab", which is a valid one.
    QTest::newRow("nul byte") << QString::fromUtf16(u"ab\u0000cd", 5) << "";
    QTest::newRow("backslash") << "a\\b"
                               << "";
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << "";
    // The longest id accepted; the row above is one character over.
    QTest::newRow("64 characters")
        << QString(64, QLatin1Char('z')) << QString(64, QLatin1Char('z'));
    QTest::newRow("letters digits - _") << "Ab9_-x"
                                        << "Ab9_-x";
    QTest::newRow("trimmed first") << " u42 "
                                   << "u42";
  }

  // A refused id reaches no file name and leaves nobody active (the previous user's file is
  // closed), so the new account's data cannot land in the old account's file.
  void userIds() {
    QFETCH(QString, id);
    QFETCH(QString, opened);
    // Makes somebody active first, so that a refusal has a user to clear and a file to close.
    QVERIFY(awaitTask(LocalDb::switchUser(QStringLiteral("lock_before"))));
    const QStringList before = filesBelow(dir_.path());
    const auto out = awaitTask(LocalDb::switchUser(id));
    QVERIFY(out);
    if (opened.isEmpty()) {
      QVERIFY(!out->ok());
      QCOMPARE(LocalDb::activeUserId(), std::optional<QString>());
      QCOMPARE(countNow("sessions"), qint64(-1));
      // No new file or folder appeared. The listing leaves out the write-ahead companions because
      // closing the previous file may remove them.
      QCOMPARE(filesBelow(dir_.path()), before);
    } else {
      QVERIFY2(out->ok(), qPrintable(out->error().message));
      QCOMPARE(LocalDb::activeUserId(), std::optional<QString>(opened));
      QVERIFY(QFileInfo::exists(filePathFor(opened)));
    }
  }

  void databasesFolderPerProfile() {
    const QString appData = yorb::core::applicationSupportDirectory().path;
    QVERIFY(!appData.isEmpty());
    QCOMPARE(LocalDb::resolveDatabasesFolder().value(), appData + "/databases");
    yorb::core::AppProfile::setCurrent("work");
    const auto work = LocalDb::resolveDatabasesFolder();
    // Set back before any check: the profile is process-wide, and a failing check would return
    // with "work" still set for the tests that follow.
    yorb::core::AppProfile::setCurrent("default");
    QVERIFY(work.ok());
    QCOMPARE(work.value(), appData + "/profiles/work/databases");
    QVERIFY(QFileInfo(work.value()).isDir());
    QCOMPARE(filePathFor("u1"), LocalDb::databaseFactory().value() + "/yorb_user_u1.db");
  }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a .cpp file.
YORB_TEST(LocalDbLockTest)
#include "LocalDbLockTest.moc"
