// The streamed text store (chunk order, the 80 ms flush, completion, remembered texts, moving a
// key) and the chat service's chunk gap tracker.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/messages/StreamingTextStore.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using Store = yorb::im::StreamingTextStore;

namespace {

// Keys unique to each test function: the store is process-wide.
QString key(const char* name) {
  // The data tag keeps the rows of one table apart as well. A test without a table has a null tag,
  // which adds nothing between the two dashes.
  return QStringLiteral("sts-") + QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
         QString::fromLatin1(QTest::currentDataTag()) + u'-' + QString::fromLatin1(name);
}

} // namespace

// Drives the store through its static calls on a fake clock, so no flush happens until a test
// advances the time. Two views are compared throughout: textOf reads the buffer at once, while the
// live text follows only when a flush fires.
class StreamingTextStoreTest : public QObject {
  Q_OBJECT

  std::shared_ptr<FakeImScheduler> clock_ = std::make_shared<FakeImScheduler>();

  // Lets every pending flush fire.
  void flush() { clock_->advance(Store::kFlushMs); }

private Q_SLOTS:
  // Must happen before the first delta is recorded; flush() moves only clock_, so timers on
  // another scheduler would not fire in step with it.
  void initTestCase() { Store::setScheduler(clock_); }
  void cleanupTestCase() { Store::setScheduler(nullptr); }

  void deltasGoInChunkOrder_data() {
    QTest::addColumn<QList<int>>("numbers"); // 0: no number
    QTest::addColumn<QStringList>("deltas");
    QTest::addColumn<QStringList>("shown"); // the text after each delta and its flush
    // Chunk 3 arrives while 2 is missing, so it is held back and the text stays "a". Chunk 2 then
    // lets both through, giving "abc".
    QTest::newRow("1, 3, 2") << QList<int>{1, 3, 2} << QStringList{"a", "c", "b"}
                             << QStringList{"a", "a", "abc"};
    // The second 1 is already past, so "x" is dropped. The second 3 meets a held chunk of that
    // number; the first one wins, so "c" appears and not "y".
    QTest::newRow("late and repeated numbers are ignored")
        << QList<int>{1, 1, 3, 3, 2} << QStringList{"a", "x", "c", "y", "b"}
        << QStringList{"a", "a", "a", "a", "abc"};
    QTest::newRow("unnumbered deltas append at once")
        << QList<int>{0, 0, 0} << QStringList{"a", "b", "c"} << QStringList{"a", "ab", "abc"};
    QTest::newRow("an empty delta changes nothing")
        << QList<int>{1, 2} << QStringList{"a", ""} << QStringList{"a", "a"};
  }
  void deltasGoInChunkOrder() {
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, deltas);
    QFETCH(QStringList, shown);
    const QString k = key("r");
    for (qsizetype i = 0; i < numbers.size(); ++i) {
      // The table writes 0 for a missing number, which is passed on as nullopt; the store never
      // sees a chunk 0 here.
      Store::recordDelta(k, deltas.at(i),
                         numbers.at(i) ? std::optional<qint64>(numbers.at(i)) : std::nullopt);
      flush();
      QCOMPARE(Store::liveText(k)->value(), shown.at(i));
    }
    // Still true after the last flush: it tells that the key holds streamed text, not that a flush
    // is due. Releasing the key clears it.
    QCOMPARE(Store::hasPendingText(k), true);
    Store::release(k);
    QCOMPARE(Store::hasPendingText(k), false);
  }

  // The first delta starts the 80 ms and later ones do not restart it. "a" comes at 0 and "b" at
  // 40, and both appear at 40 + 39 + 1 = 80.
  void theLiveTextChangesAtMostOncePer80ms() {
    const QString k = key("r");
    const auto live = Store::liveText(k);
    QSignalSpy changes(live.get(), &yorb::im::StreamingLiveText::valueChanged);
    Store::appendText(k, QStringLiteral("a"));
    clock_->advance(40);
    Store::appendText(k, QStringLiteral("b"));
    QCOMPARE(Store::textOf(k), QStringLiteral("ab")); // the buffer, before the flush
    clock_->advance(39);
    QCOMPARE(changes.count(), 0);
    clock_->advance(1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(live->value(), QStringLiteral("ab"));
    // The next burst flushes 80 ms after its own first delta.
    Store::appendText(k, QStringLiteral("c"));
    Store::appendText(k, QStringLiteral("d"));
    // The second burst begins at 80, so nothing changes up to 159 and the flush comes at 160, with
    // "c" and "d" in one change.
    clock_->advance(79);
    QCOMPARE(changes.count(), 1);
    clock_->advance(1);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(live->value(), QStringLiteral("abcd"));
    Store::release(k);
    // The test's own pointer keeps the object alive after the release, so its closed state can
    // still be read.
    QVERIFY(live->isClosed());
  }

  void completeRemembersAndCloses_data() {
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("empty final keeps the received text") << QString() << "partial";
    QTest::newRow("final text") << "the whole reply"
                                << "the whole reply";
  }
  // The first change is the flushed "part"; the second is the final text, sent by complete itself
  // before it closes the live text. With an empty final the display text is still "partial", so
  // the unflushed "ial" is not lost.
  void completeRemembersAndCloses() {
    QFETCH(QString, final);
    QFETCH(QString, remembered);
    const QString k = key("r");
    const auto live = Store::liveText(k);
    QSignalSpy changes(live.get(), &yorb::im::StreamingLiveText::valueChanged);
    QSignalSpy closed(live.get(), &yorb::im::StreamingLiveText::closed);
    Store::appendText(k, QStringLiteral("part"));
    flush();
    Store::appendText(k, QStringLiteral("ial")); // still buffered
    Store::complete(k, final);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.last().first().toString(), final); // "" before closing, for an empty final
    QCOMPARE(closed.count(), 1);
    QVERIFY(!Store::hasPendingText(k));
    // The buffer is gone after completion, so displayText now answers from the remembered texts.
    QCOMPARE(Store::textOf(k), QString());
    QCOMPARE(Store::displayText(k), remembered);
    flush(); // the cancelled flush never fires
    QCOMPARE(changes.count(), 2);
    // A new live text starts empty.
    QCOMPARE(Store::liveText(k)->value(), QString());
    // Releasing a key forgets its remembered text too, not only its buffer and live text.
    Store::release(k);
    QCOMPARE(Store::displayText(k), QString());
  }

  // Keys 0 to 255 fill the 256 places, as the blank text takes none. Storing key 0 again leaves
  // key 1 as the oldest, so key 256 pushes out key 1 and key 2 survives.
  void the257thRememberedKeyDropsTheOldest() {
    const QString first = key("0");
    Store::rememberText(first, QStringLiteral("t0"));
    Store::rememberText(key("1"), QStringLiteral("t1"));
    Store::rememberText(key("blank"), QStringLiteral("  ")); // not remembered
    for (int i = 2; i < Store::kRememberedKeys; ++i)
      Store::rememberText(key(QByteArray::number(i).constData()), QStringLiteral("t"));
    // Remembering again makes the first key the newest.
    Store::rememberText(first, QStringLiteral("t0 again"));
    Store::rememberText(key("256"), QStringLiteral("t"));
    QCOMPARE(Store::displayText(first), QStringLiteral("t0 again"));
    QCOMPARE(Store::displayText(key("1")), QString());
    QCOMPARE(Store::displayText(key("2")), QStringLiteral("t"));
    QCOMPARE(Store::displayText(key("blank")), QString());
  }

  void moveKeyContinuesUnderTheNewKey() {
    const QString temp = key("temp");
    const QString final = key("final");
    // Held across the move to see that the old live text is closed; whoever watches it has to
    // fetch a new one under the new key.
    const auto oldLive = Store::liveText(temp);
    Store::recordDelta(temp, QStringLiteral("Hel"), 1);
    // No flush runs before the move, so "Hello" exists only in the buffer at this point.
    Store::recordDelta(temp, QStringLiteral("lo"), 2);
    Store::moveKey(temp, final);
    QVERIFY(oldLive->isClosed());
    QVERIFY(!Store::hasPendingText(temp));
    QCOMPARE(Store::displayText(temp), QString());
    const auto live = Store::liveText(final);
    QCOMPARE(live->value(), QStringLiteral("Hello")); // at once, buffered text included
    // The chunk numbers go on where the old key stopped.
    Store::recordDelta(final, QStringLiteral("x"), 2);
    // Chunks 1 and 2 were counted under the old key, so the new one expects 3: the "x" numbered 2
    // is dropped and " you" is appended.
    Store::recordDelta(final, QStringLiteral(" you"), 3);
    flush();
    QCOMPARE(live->value(), QStringLiteral("Hello you"));
    QCOMPARE(Store::displayText(final), QStringLiteral("Hello you"));
    Store::release(final);
  }

  void movedDeltasStartFromTheSmallestNumber() {
    const QString temp = key("temp");
    const QString target = key("target");
    // The number comes before the text here, the other way round from recordDelta.
    Store::recordOrderedDelta(temp, 3, QStringLiteral("c"));
    Store::recordOrderedDelta(temp, 4, QStringLiteral("d"));
    // Chunks 3 and 4 wait for 1 and 2, yet held chunks already count as pending text.
    QVERIFY(Store::hasPendingText(temp));
    // The old key's next number (1) is carried over after the deltas were drained from 3 on.
    Store::moveKey(temp, target);
    flush();
    QCOMPARE(Store::textOf(target), QStringLiteral("cd"));
    // Chunk 1 is still the expected number, so "a" is accepted and lands after the moved text:
    // "cd" becomes "cda".
    Store::recordDelta(target, QStringLiteral("a"), 1);
    flush();
    QCOMPARE(Store::textOf(target), QStringLiteral("cda"));
    Store::release(target);
    Store::moveKey(target, target); // the same key: nothing
    Store::moveKey(QString(), target);
  }
};

// The chunk gap tracker of the chat service: pull-syncs while a gap stays open.
class ImStreamChunkGapTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;
  yorb::im::ImService& im() { return *h_->im; }

  // Advances the clock second by second: when (from now) a pull-sync started.
  QList<qint64> pullsWithin(int seconds) {
    const qint64 start = h_->clock->nowMs();
    // Read before the clock moves, so a pull made while connecting is not counted. A pull is
    // noticed by its changed time stamp, at one-second resolution.
    qint64 last = im().state().inbox.lastPullSyncAtMs;
    QList<qint64> at;
    for (int i = 0; i < seconds; ++i) {
      h_->clock->advance(1000);
      const qint64 t = im().state().inbox.lastPullSyncAtMs;
      if (t != last) at << t - start;
      last = t;
    }
    return at;
  }

private Q_SLOTS:
  // Runs before each test, so each one gets a fresh, authenticated service. "m1" has to be in the
  // streaming set, because the gap checks stop for a message that is not there.
  void init() {
    h_ = std::make_unique<ImHarness>();
    QVERIFY(h_->connectAndAuthenticate());
    im().state().messages.streamingMessageIds.insert(QStringLiteral("m1"));
  }
  void cleanup() { h_.reset(); }

  void anOpenGapPullsThreeTimes() {
    // Set before any pull starts, as the request carries this cursor, written as the text "42".
    im().state().inbox.inboxSeqCursor = 42;
    im().trackStreamChunkSeq(1, QStringLiteral("m1"));
    im().trackStreamChunkSeq(3, QStringLiteral("m1"));
    // Chunk 2 never comes, so the check pulls after 2, 4 and 6 seconds and then gives up; the last
    // four seconds stay quiet.
    QCOMPARE(pullsWithin(10), (QList<qint64>{2000, 4000, 6000}));
    // From the inbox cursor.
    QTRY_VERIFY_WITH_TIMEOUT(
        !h_->record().sent("pull_sync").empty() &&
            h_->record().sent("pull_sync").back()["payload"].value("last_inbox_seq", "") == "42",
        5000);
  }

  void theMissingChunkCancelsTheCheck() {
    // A stream that starts at chunk 2 has a gap as well, since chunk 1 is expected first.
    im().trackStreamChunkSeq(2, QStringLiteral("m1"));
    QCOMPARE(pullsWithin(2), (QList<qint64>{2000}));
    // The padded id must reach the same stream as "m1"; otherwise the gap would stay open and pull
    // again after 2 more seconds.
    im().trackStreamChunkSeq(1, QStringLiteral(" m1 "));
    QCOMPARE(pullsWithin(10), QList<qint64>());
    // In order now: the next chunk opens no gap, a repeated one is ignored.
    im().trackStreamChunkSeq(3, QStringLiteral("m1"));
    im().trackStreamChunkSeq(2, QStringLiteral("m1"));
    QCOMPARE(pullsWithin(10), QList<qint64>());
  }

  void aStreamThatEndedStopsTheChecks() {
    im().trackStreamChunkSeq(5, QStringLiteral("m1"));
    // The stream ends before the first check at 2 seconds, so not even one pull starts.
    im().state().messages.streamingMessageIds.clear();
    QCOMPARE(pullsWithin(10), QList<qint64>());
    // Its tracking went with it: chunk 1 alone leaves no gap behind.
    im().state().messages.streamingMessageIds.insert(QStringLiteral("m1"));
    // If chunk 5 were still remembered, chunks 2 to 4 would be missing now and the checks would
    // pull again.
    im().trackStreamChunkSeq(1, QStringLiteral("m1"));
    QCOMPARE(pullsWithin(10), QList<qint64>());
  }

  void activeAgentsCancelDeferredDeliveryTimeouts() {
    // Has to exist before the cancel call to catch its log lines.
    LogCapture log;
    int fired = 0;
    auto& deferred = im().state().messages.deferredDeliveryTimeouts;
    const std::pair<const char*, const char*> entries[] = {{"d1", "s"}, {"d2", "t"}, {"d3", "s"}};
    for (const auto& [msgId, session] : entries)
      deferred.append({QString::fromLatin1(msgId), QString::fromLatin1(session),
                       h_->clock->start(20000, false, [&fired] { ++fired; })});
    // The padded " s " matches the entries d1 and d3. Only the timer of d2 fires, and its entry
    // stays in the list because this callback just counts.
    im().cancelAgentDeliveryTimeouts(QStringLiteral(" s "));
    // Runs the remaining timer while fired still exists; the callbacks hold a reference to this
    // local variable.
    h_->clock->advance(20000);
    QCOMPARE(fired, 1);
    QCOMPARE(deferred.size(), 1);
    QCOMPARE(log.matching(QStringLiteral("timeout cancelled (agent active)")),
             QStringList({"⏭️ agent_delivery_status timeout cancelled (agent active) msg_id=d1 "
                          "session=s",
                          "⏭️ agent_delivery_status timeout cancelled (agent active) msg_id=d3 "
                          "session=s"}));
  }
};

// Both classes use Q_OBJECT inside a .cpp file, so the .moc include has to follow their
// definitions.
YORB_TEST(StreamingTextStoreTest)
YORB_TEST(ImStreamChunkGapTest)
#include "StreamingTextStoreTest.moc"
