// The inbox cursor: its resolution at sign-in, the bootstrap from the service's newest number, the
// advances and the coalescing of pull_sync requests.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/connection/ImInboxCursor.h"

#include <QSettings>
#include <QtTest/QtTest>

#include <limits>

using namespace yorb::test;

// The tests compare up to three views of one number: the cursor in memory, its stored preference
// and the last_inbox_seq that a pull_sync frame carries. Sign-in loads the cursor, may set a floor
// from the acknowledgement and sends the first pull; later pulls are held back for 2000 ms from
// the one before. That interval runs on the harness clock, which moves only when a test advances
// it, while sending needs real event loop turns. Hence the pattern of advancing the clock and then
// waiting.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Both keys end in the user id that the acknowledgement carries, so each user has a cursor and a
// floor of their own.
const QString kCursorKey = QStringLiteral("inbox_seq_cursor_1001");
const QString kFloorKey = QStringLiteral("bootstrap_inbox_seq_floor_1001");

// The pull_sync frames of the newest socket, once `count` of them were sent.
[[nodiscard]] bool awaitPulls(ImHarness& h, size_t count) {
  // Measures real time, as the harness clock stands still here; the wait ends after 10 s at the
  // latest.
  QElapsedTimer waited;
  waited.start();
  while (h.record().sent("pull_sync").size() < count && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Equality, so that one pull too many fails as well as one too few.
  return h.record().sent("pull_sync").size() == count;
}

QString lastPullSince(ImHarness& h) {
  // Needs at least one pull on the newest socket, since back() on an empty list is undefined. The
  // number travels as text, and get<std::string> throws if it does not.
  return QString::fromStdString(
      h.record().sent("pull_sync").back()["payload"]["last_inbox_seq"].get<std::string>());
}

std::optional<qint64> storedInt(ImHarness& h, const QString& key) {
  return h.im->preferences()->getInt(key);
}

} // namespace

class ImInboxCursorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { yorb::core::Preferences::resetForTesting(); }

  void resolution_data() {
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<qint64>("localMax");
    QTest::addColumn<qint64>("messages");
    QTest::addColumn<qint64>("persisted");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<bool>("reset");
    // With no floor, no messages and no local maximum, a stored 800 would skip everything the
    // emptied store has lost, so the cursor goes back to 0.
    QTest::newRow("store emptied, cursor stored") << 0ll << 0ll << 0ll << 800ll << 0ll << true;
    // The largest of 90, 120 and 100 wins.
    QTest::newRow("store ahead of the stored cursor")
        << 90ll << 120ll << 5ll << 100ll << 120ll << false;
    // An empty store alone is no reason to reset: the floor of 500 accounts for the stored 500.
    QTest::newRow("floor over an empty store") << 500ll << 0ll << 0ll << 500ll << 500ll << false;
    // Three messages show that the store was not emptied, so 800 stands although the local maximum
    // is 0.
    QTest::newRow("messages without sequence numbers")
        << 0ll << 0ll << 3ll << 800ll << 800ll << false;
    QTest::newRow("nothing anywhere") << 0ll << 0ll << 0ll << 0ll << 0ll << false;
    // Saved by a client that still took any number from the service.
    QTest::newRow("stored cursor no sequence can have")
        << 0ll << 120ll << 5ll << std::numeric_limits<qint64>::max() << 120ll << false;
  }

  void resolution() {
    QFETCH(qint64, floor);
    QFETCH(qint64, localMax);
    QFETCH(qint64, messages);
    QFETCH(qint64, persisted);
    QFETCH(qint64, cursor);
    QFETCH(bool, reset);
    LogCapture log;
    // All four arguments are plain qint64 values in the order floor, local maximum, message count,
    // stored cursor; swapping two would still compile.
    QCOMPARE(yorb::im::resolveInboxCursor(floor, localMax, messages, persisted), cursor);
    QCOMPARE(log.count(QStringLiteral("ImService inbox cursor reset: local message store is "
                                      "empty but persisted cursor=%1")
                           .arg(persisted)),
             reset ? 1 : 0);
  }

  // The store of these tests is empty (no user database is open).
  void firstPullAfterSignIn_data() {
    QTest::addColumn<qint64>("persisted"); // -1: none
    QTest::addColumn<qint64>("floor");     // -1: none
    QTest::addColumn<Json>("latest");
    QTest::addColumn<QString>("since");
    QTest::addColumn<qint64>("storedFloor"); // -1: none
    // Nothing is stored, so the service's 500 becomes both floor and cursor, and the first pull
    // skips the older history.
    QTest::newRow("fresh store, history on the service")
        << -1ll << -1ll << Json(500) << "500" << 500ll;
    // The floor is set once: 600 does not raise it, and the pull starts at 500 so that what came
    // in between is fetched.
    QTest::newRow("restart, store still empty") << 500ll << 500ll << Json(600) << "500" << 500ll;
    QTest::newRow("store emptied under a stored cursor") << 800ll << -1ll << Json() << "0" << -1ll;
    QTest::newRow("latest as text") << -1ll << -1ll << Json(" 42 ") << "42" << 42ll;
    QTest::newRow("service has nothing") << -1ll << -1ll << Json(0) << "0" << -1ll;
  }

  void firstPullAfterSignIn() {
    QFETCH(qint64, persisted);
    QFETCH(qint64, floor);
    QFETCH(Json, latest);
    QFETCH(QString, since);
    QFETCH(qint64, storedFloor);
    ImHarness h;
    // Must be written before the sign-in, which reads them. For -1 the key stays absent, which is
    // a different case from a stored 0.
    if (persisted >= 0) h.im->preferences()->setInt(kCursorKey, persisted);
    if (floor >= 0) h.im->preferences()->setInt(kFloorKey, floor);
    Json ack{{"code", 0}, {"user_id", "1001"}};
    if (!latest.is_null()) ack["latest_inbox_seq"] = latest;
    QVERIFY(h.connectAndAuthenticate(ack));
    QVERIFY(awaitPulls(h, 1));
    // No sequence number on pull_sync.
    QCOMPARE(h.record().sent("pull_sync")[0],
             Json({{"cmd", "pull_sync"}, {"payload", {{"last_inbox_seq", since.toStdString()}}}}));
    QCOMPARE(h.im->inboxSeqCursor(), since.toLongLong());
    // The resolved value is written back even when it is 0, which replaces the 800 of the emptied
    // store.
    QCOMPARE(storedInt(h, kCursorKey), std::optional(since.toLongLong()));
    QCOMPARE(storedInt(h, kFloorKey),
             storedFloor < 0 ? std::nullopt : std::optional<qint64>(storedFloor));

    // Sign-out forgets the floor and keeps the cursor.
    h.im->clearBootstrapInboxFloor();
    QCOMPARE(storedInt(h, kFloorKey), std::nullopt);
    QCOMPARE(storedInt(h, kCursorKey), std::optional(since.toLongLong()));
  }

  void cursorOnlyGrowsAndIsStoredOnceLoaded() {
    ImHarness h;
    // Before the load the cursor moves in memory only; the load then decides.
    h.im->advanceInboxSeq(50);
    QCOMPARE(h.im->inboxSeqCursor(), 50ll);
    QCOMPARE(storedInt(h, kCursorKey), std::nullopt);
    h.im->preferences()->setInt(kFloorKey, 70);
    QVERIFY(awaitDone(h.im->loadInboxSeqCursor()));
    QCOMPARE(h.im->inboxSeqCursor(), 70ll);
    QCOMPARE(storedInt(h, kCursorKey), std::optional<qint64>(70));

    // Lower, negative, not a number and null: none of them may move the cursor or count as an
    // error.
    for (const Json& ignored : {Json(60), Json(-5), Json("x"), Json()})
      h.im->advanceInboxSeq(ignored);
    QCOMPARE(h.im->inboxSeqCursor(), 70ll);
    h.im->advanceInboxSeq(" 90 ");
    QCOMPARE(storedInt(h, kCursorKey), std::optional<qint64>(90));
    // Returns the cursor that results, not the argument: asking for 80 at cursor 90 gives 90.
    QCOMPARE(h.im->advanceInboxSeqAtLeast(80), 90ll);
    QCOMPARE(h.im->advanceInboxSeqAtLeast(95), 95ll);
    QCOMPARE(storedInt(h, kCursorKey), std::optional<qint64>(95));

    // Another user's state starts from that user's keys.
    h.im->resetRuntimeState();
    QCOMPARE(h.im->inboxSeqCursor(), 0ll);
    // With the flag down, an advance stays in memory again until the next load, so it cannot
    // overwrite a stored cursor that was not read yet.
    QVERIFY(!h.im->state().inbox.inboxCursorLoaded);
  }

  // The cursor moves with every message; the preference file is not rewritten each time.
  void cursorWritesAreBatched() {
    ImHarness h;
    // Without the load the advances would not reach the preferences at all, and the unchanged file
    // would prove nothing.
    QVERIFY(awaitDone(h.im->loadInboxSeqCursor()));
    const QString file = h.im->preferences()->filePath();
    const auto onDisk = [&file] {
      return QSettings(file, QSettings::IniFormat).value(kCursorKey).toString();
    };
    const QString before = onDisk();
    for (qint64 seq = 1; seq <= 50; ++seq)
      h.im->advanceInboxSeq(seq);
    QCOMPARE(onDisk(), before);
    // The preferences already answer 50 while the file still holds the old text; the write follows
    // later, as the next line waits for.
    QCOMPARE(storedInt(h, kCursorKey), std::optional<qint64>(50));
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), QStringLiteral("i:50"), 10000);
  }

  void pullsAreCoalesced() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    QVERIFY(awaitPulls(h, 1));
    h.im->advanceInboxSeq(300);
    h.im->schedulePullSync(40);
    h.im->schedulePullSync(35);
    // 38 comes after 35 but does not replace it: the smallest requested number is kept, so one
    // pull covers all three requests.
    h.im->schedulePullSync(38);
    h.clock->advance(1999);
    // One millisecond short of the interval. The event loop gets its turn, so a timer that fired
    // too early would be noticed.
    QTest::qWait(50);
    QCOMPARE(h.record().sent("pull_sync").size(), size_t(1));
    h.clock->advance(1);
    QVERIFY(awaitPulls(h, 2));
    // The requested 35 wins over the cursor of 300, otherwise the range asked for again would be
    // skipped.
    QCOMPARE(lastPullSince(h), QStringLiteral("35"));
    QCOMPARE(h.im->state().inbox.pendingPullSinceSeq, 0ll);

    // 2000 ms after the last pull one goes at once, from the cursor.
    h.clock->advance(2000);
    h.im->schedulePullSync();
    QVERIFY(awaitPulls(h, 3));
    QCOMPARE(lastPullSince(h), QStringLiteral("300"));
  }

  void pullWhileDisconnectedWaitsForTheNextAuthentication() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    QVERIFY(awaitPulls(h, 1));
    h.im->disconnect();
    h.im->schedulePullSync(12); // armed: the last pull was just now
    h.clock->advance(2000);
    // The first timer has run out without a connection and left 12 pending. This request neither
    // raises it to 20 nor arms a new timer.
    h.im->schedulePullSync(20);
    QCOMPARE(h.im->state().inbox.pendingPullSinceSeq, 12ll);
    QVERIFY(!h.im->state().inbox.pullSyncTimer.isPending());

    QVERIFY(h.connectAndAuthenticate());
    // The new socket has a record of its own, so the count starts again at one.
    QVERIFY(awaitPulls(h, 1));
    QCOMPARE(lastPullSince(h), QStringLiteral("12"));
    QCOMPARE(h.im->state().inbox.pendingPullSinceSeq, 0ll);
    // The first socket got its sign-in pull and nothing after the disconnect.
    QCOMPARE(h.records.front()->sent("pull_sync").size(), size_t(1));
  }

  void preferenceMaps() {
    ImHarness h;
    const QString key = QStringLiteral("pending_read_states_1001");
    QVERIFY(awaitDone(h.im->savePreferenceMap(key, Json{{"s1", {{"msg_id", "9"}}}})));
    QCOMPARE(h.im->preferences()->getString(key),
             std::optional<QString>(R"({"s1":{"msg_id":"9"}})"));
    // An empty map removes the key instead of storing "{}".
    QVERIFY(awaitDone(h.im->savePreferenceMap(key, Json::object())));
    QVERIFY(!h.im->preferences()->contains(key));
  }
};

YORB_TEST(ImInboxCursorTest)
#include "ImInboxCursorTest.moc"
