// Read receipts: what is queued, when it is sent and sent again, what an acknowledgement does,
// what survives a restart, and the reads that opening a session or a message in it cause.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/sessions/ImSessionReads.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::PendingReadState;
using yorb::store::LocalDb;

namespace {

// The key ends in the user id, which has to match the user that init() opens the database for.
const QString kPrefKey = QStringLiteral("pending_read_states_1001");

} // namespace

// Time is driven by the harness clock, so delays of minutes pass at once. Frames are read back
// from what the scripted sockets recorded.
class ImSessionReadsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  // The values in a PendingReadState are, in order, the id to report, the number of attempts, the
  // monotonic time in ms before which it is not sent again, and the id in flight. Writing to this
  // map directly skips both sending and saving.
  QMap<QString, PendingReadState>& pending() { return im().state().sessions.pendingReadStates; }
  yorb::im::ImSessionReads& reads() { return *im().part<yorb::im::ImSessionReads>(); }

  // The ids of the session_read frames sent so far, as "session=id".
  QStringList sentReads() const {
    // Goes through all the records and not just the current one, so frames written before a
    // reconnect are still counted.
    QStringList out;
    if (h_->records.empty()) return out;
    for (const auto& record : h_->records)
      for (const Json& f : record->sent("session_read"))
        out << QString::fromStdString(f["payload"]["session_id"].get<std::string>() + "=" +
                                      f["payload"]["last_read_msg_id"].get<std::string>());
    return out;
  }
  // Empties what was recorded but keeps the records, so the connection goes on and later checks
  // see only new frames.
  void forgetSent() {
    for (const auto& record : h_->records)
      record->written.clear();
  }
  QString storedPref() {
    return im().preferences()->getString(kPrefKey).value_or(QStringLiteral("<none>"));
  }
  void deliverAck(const Json& payload) {
    // Takes the way of a real acknowledgement, through the channel. The wait that follows lets the
    // handler finish before the caller looks at the state.
    h_->channel().deliver(Json{{"cmd", "session_read_ack"}, {"payload", payload}});
    QVERIFY(h_->settleMainLane());
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // The session already has 13 pending in all the rows, so an expected 13 means that the queued id
  // was ignored.
  void onlyANewerServerIdIsQueued_data() {
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("pendingAfter");
    QTest::newRow("a local id") << "temp_1"
                                << "13";
    QTest::newRow("empty") << ""
                           << "13";
    QTest::newRow("zero") << "0"
                          << "13";
    QTest::newRow("not a number") << "abc"
                                  << "13";
    QTest::newRow("older") << "12"
                           << "13";
    QTest::newRow("the same") << " 13 "
                              << "13";
    // As text "100" sorts before "13" and would be rejected as older.
    QTest::newRow("newer by number, not by text") << "100"
                                                  << "100";
  }
  void onlyANewerServerIdIsQueued() {
    QFETCH(QString, queued);
    QFETCH(QString, pendingAfter);
    // With the connection up, an accepted id is sent at once, so the frames show whether it was
    // accepted.
    QVERIFY(h_->connectAndAuthenticate());
    // The next try lies 5000 ms ahead and the clock stands still, so the timer cannot add frames
    // of its own to those checked below.
    pending().insert("s", PendingReadState{"13", 1, h_->clock->monotonicMs() + 5000, "13"});
    // A new id is compared with the pending one as a number: 100 is newer than 99 and 13.
    pending().insert("t", PendingReadState{"99", 1, h_->clock->monotonicMs() + 5000, "99"});
    QVERIFY(awaitDone(im().queueSessionRead("t", "100")));
    // Drops the frame for t, so that the final check sees only what queueing for s caused.
    forgetSent();
    QVERIFY(awaitDone(im().queueSessionRead(" s ", queued)));
    QCOMPARE(pending().value("s").lastReadMsgId, pendingAfter);
    QCOMPARE(pending().value("t").lastReadMsgId, QStringLiteral("100"));
    QCOMPARE(sentReads(), pendingAfter == u"13" ? QStringList() : QStringList{"s=" + pendingAfter});
  }

  void receiptsWaitForTheSocketWithoutSpinning() {
    // Not connected: the receipts stay due, and the timer never re-arms without a pause.
    QVERIFY(awaitDone(im().queueSessionRead("b", "7")));
    // Queued after b on purpose, so that the order a, b in the later check can't simply be the
    // order of queueing.
    QVERIFY(awaitDone(im().queueSessionRead("a", "5")));
    QVERIFY(reads().isReadFlushArmed());
    h_->clock->advance(999);
    QVERIFY(reads().isReadFlushArmed());
    h_->clock->advance(60000);
    // More than a minute passed without a socket, yet no attempt was counted. Otherwise the
    // receipts would start with a long pause once connected.
    QCOMPARE(pending().value("a").attempts, qint64(0));
    // The flush after authentication sends them in the order of their session ids.
    QVERIFY(h_->connectAndAuthenticate());
    QCOMPARE(sentReads(), (QStringList{"a=5", "b=7"}));
    QCOMPARE(pending().value("a").inFlightMsgId, QStringLiteral("5"));

    // A write that fails closes the socket; the receipt is kept and waits again.
    h_->record().failWrites = true;
    // No attempts, due at once and nothing in flight, so the flush below has to pick it up.
    pending().insert("c", PendingReadState{"9", 0, 0, {}});
    QVERIFY(awaitDone(im().flushPendingSessionReads()));
    QVERIFY(!im().isConnected());
    // The receipt is exactly as it was inserted: a failed write counts as no attempt and leaves no
    // id in flight.
    QCOMPARE(pending().value("c"), (PendingReadState{"9", 0, 0, {}}));
    h_->clock->advance(60000);
    QVERIFY(reads().isReadFlushArmed());
  }

  void unacknowledgedReceiptsBackOff() {
    QVERIFY(h_->connectAndAuthenticate());
    // No pong ever comes from the scripted socket: keep the silence check from closing it.
    h_->connection().lastPongAtMs = 0;
    // Sends the first frame at once. With no acknowledgement coming, the rest are repeats made by
    // the timer.
    QVERIFY(awaitDone(im().queueSessionRead("s", "42")));
    // Long enough for ten repeats and too short for an eleventh: the pauses add up to 181000 ms
    // and the jitter to less than 3000, while one more pause of 30000 would end after 211000.
    h_->clock->advance(200000);
    const auto frames = h_->record().sent("session_read");
    // The pause doubles from 1000 to 16000 and is then capped: 30000 instead of 32000.
    const qint64 expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000, 30000};
    QCOMPARE(frames.size(), std::size(expected) + 1);
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      // The frame's seq holds the clock's ms at sending, so the pauses can be measured from the
      // frames alone. A frame sent at 1000 with an expected pause of 2000 would be repeated after
      // 2100, since 1000 % 300 is 100.
      const qint64 sentAt = frames[i]["seq"].get<qint64>();
      const qint64 gap = frames[i + 1]["seq"].get<qint64>() - sentAt;
      // The jitter is the send time modulo 300.
      QCOMPARE(gap, expected[i] + sentAt % 300);
    }
    // The first sending counts as an attempt as well, so the number equals that of all frames, 11.
    QCOMPARE(pending().value("s").attempts, qint64(frames.size()));
  }

  // lastRead is the id still to be confirmed and inFlight the one last sent. They differ when a
  // newer message was read while a receipt was on its way.
  void acknowledgements_data() {
    QTest::addColumn<QString>("lastRead");
    QTest::addColumn<QString>("inFlight");
    QTest::addColumn<Json>("ack");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("sentAtOnce");
    QTest::newRow("code 0 without id acknowledges the one in flight")
        << "5"
        << "5" << Json{{"code", 0}} << false << QStringList();
    // The code comes as text and the id as a number, and both are understood. 7 covers the pending
    // 5, so nothing remains to be sent.
    QTest::newRow("code 0 for a newer id")
        << "5"
        << "5" << Json{{"code", "0"}, {"last_read_msg_id", 7}} << false << QStringList();
    // 10 is confirmed but 20 is still owed. Nothing is in flight any more, so 20 goes out without
    // waiting for its next try.
    QTest::newRow("older id was in flight: the newer goes at once")
        << "20"
        << "10" << Json{{"code", 0}, {"last_read_msg_id", " 10 "}} << true << QStringList{"s=20"};
    // 20 has already been sent and its own answer may still come, so a late answer for 10 causes
    // no second frame.
    QTest::newRow("older id, the newer in flight: it waits")
        << "20"
        << "20" << Json{{"code", 0}, {"last_read_msg_id", "10"}} << true << QStringList();
    QTest::newRow("4001 gives up") << "5"
                                   << "5" << Json{{"code", 4001}} << false << QStringList();
    // The id plays no part with this code: 1 is older than the pending 5 and nothing is in flight,
    // yet the receipt is dropped.
    QTest::newRow("4003 gives up")
        << "5"
        << "" << Json{{"code", 4003}, {"last_read_msg_id", "1"}} << false << QStringList();
    QTest::newRow("another code changes nothing")
        << "5"
        << "5" << Json{{"code", 5}, {"last_read_msg_id", "5"}} << true << QStringList();
  }
  void acknowledgements() {
    QFETCH(QString, lastRead);
    QFETCH(QString, inFlight);
    QFETCH(Json, ack);
    QFETCH(bool, kept);
    QFETCH(QStringList, sentAtOnce);
    QVERIFY(h_->connectAndAuthenticate());
    // The next try is 20000 ms away, so a frame seen after the acknowledgement was caused by it
    // and not by the timer.
    const PendingReadState before{lastRead, 3, h_->clock->monotonicMs() + 20000, inFlight};
    pending().insert("s", before);
    // The insert above bypassed the saving that queueSessionRead() does. Without this call the key
    // would be missing from the start, and its removal would prove nothing.
    im().persistPendingReadStates();
    // The override has to live as long as the receipt: it goes when the receipt is settled or
    // given up and stays while one is still owed.
    im().state().sessions.unreadOverrides.insert("s", {0});
    ack["session_id"] = " s ";
    deliverAck(ack);
    QCOMPARE(pending().contains("s"), kept);
    QCOMPARE(im().state().sessions.unreadOverrides.contains("s"), kept);
    QCOMPARE(sentReads(), sentAtOnce);
    // A receipt that waits is left untouched, including its 3 attempts and the time of its next
    // try.
    if (kept && sentAtOnce.isEmpty()) QCOMPARE(pending().value("s"), before);
    // The newer id starts its own count: the 3 attempts made before become 1.
    if (!sentAtOnce.isEmpty()) QCOMPARE(pending().value("s").attempts, qint64(1));
    // Only the session id and the message id are saved, as {"s":"20"} for example. With no receipt
    // left, the key itself is removed.
    QCOMPARE(storedPref(), kept ? QStringLiteral("{\"s\":\"%1\"}").arg(lastRead) : "<none>");
  }

  void receiptsSurviveARestart() {
    QVERIFY(awaitDone(im().queueSessionRead("b", "7")));
    QVERIFY(awaitDone(im().queueSessionRead("a", "5")));
    QCOMPARE(storedPref(), QStringLiteral("{\"a\":\"5\",\"b\":\"7\"}"));
    // Stands in for the restart: the state in memory is emptied, while the saved preference stays.
    im().resetRuntimeState();
    QVERIFY(pending().isEmpty());
    QVERIFY(awaitDone(im().loadPendingReadStates()));
    QCOMPARE(pending().keys(), (QStringList{"a", "b"}));
    // Attempts, next try and the id in flight are not saved, so a loaded receipt is due at once,
    // as if it had never been sent.
    QCOMPARE(pending().value("b"), (PendingReadState{"7", 0, 0, {}}));

    // Entries that are not receipts are skipped; unreadable text loads nothing.
    im().preferences()->setString(kPrefKey, R"({" c ": 12, "d": "x", " ": "3", "e": "0"})");
    im().resetRuntimeState();
    QVERIFY(awaitDone(im().loadPendingReadStates()));
    // The key " c " is trimmed and its number 12 is accepted as an id. The text "x", the blank
    // session id and the id "0" are skipped without spoiling the valid entry.
    QCOMPARE(pending().keys(), QStringList{"c"});
    QCOMPARE(pending().value("c").lastReadMsgId, QStringLiteral("12"));
    im().preferences()->setString(kPrefKey, QStringLiteral("{\"a\":"));
    im().resetRuntimeState();
    LogCapture log;
    QVERIFY(awaitDone(im().loadPendingReadStates()));
    QVERIFY(pending().isEmpty());
    // Loading still finishes normally; the failure shows only as one log line and an empty map.
    QCOMPARE(log.count(QStringLiteral("Load pending read states failed: ")), 1);

    // The last receipt gone, the key goes.
    QVERIFY(awaitDone(im().queueSessionRead("a", "5")));
    // The handler is called directly because this test never connects. Code 4003 drops the receipt
    // even with an empty id.
    im().onSessionReadAck("a", 4003, {});
    QCOMPARE(storedPref(), QStringLiteral("<none>"));
  }

  void openingAndReadingTheOpenSession() {
    QVERIFY(storeSession(
        Json{{"session_id", "s"}, {"type", "private"}, {"unread_count", 3}, {"updated_at", kT0}}));
    // Has the highest number of all, but it carries a local_seq. The expected report of 100 shows
    // that such a message does not count as the newest one to confirm.
    Json stub = message("5000", "s", kT0 + 4, "mine");
    stub["local_seq"] = "c-1";
    QVERIFY(storeMessages({message("99", "s", kT0 + 1, "a"), message("100", "s", kT0 + 2, "b"),
                           message("temp_1", "s", kT0 + 3, "c"), stub}));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QVERIFY(h_->connectAndAuthenticate());

    // Returns nothing to wait for, so the next check polls until the frame appears. Of the stored
    // ids 100 is reported: temp_1 is not a server id.
    im().clearSessionUnread(" s ");
    QTRY_COMPARE(sentReads(), QStringList{"s=100"});
    QCOMPARE(storedSession("s")["unread_count"], Json(0));
    QCOMPARE(im().findSession("s")->unreadCount, 0);
    QCOMPARE(im().state().sessions.unreadOverrides.value("s").count, 0);

    // A message from someone else in the open session is read at once; the user's own is not.
    im().state().messages.currentSessionId = QStringLiteral("s");
    QVERIFY(storeSession(Json{{"session_id", "s"}, {"unread_count", 2}}));
    // Neither call may do anything: the first message is the user's own, with the sender id
    // trimmed before the comparison, and the second belongs to a session that is not open. The
    // stored count of 2 shows it.
    im().autoMarkReadIfOpen("s", " 1001 ", "300");
    im().autoMarkReadIfOpen("other", "1002", "301");
    QCOMPARE(storedSession("s")["unread_count"], Json(2));
    // The given id is reported as it is, although no message 101 is in the store.
    im().autoMarkReadIfOpen("s", "1002", "101");
    QTRY_COMPARE(sentReads(), (QStringList{"s=100", "s=101"}));
    QCOMPARE(storedSession("s")["unread_count"], Json(0));
    // Without a server id the newest stored one is reported: not newer than 101, so nothing.
    im().autoMarkReadIfOpen("s", "1002", "temp_9");
    // Asks for the same report in a form that can be awaited. The newest stored id is still 100,
    // which is not newer than 101, so the number of frames stays at 2.
    QVERIFY(awaitDone(im().reportSessionRead("s")));
    QCOMPARE(sentReads().size(), 2);

    // The open list, once it exists, is asked first.
    im().state().sessions.openListMessageIds = [] {
      // 1000 is the expected choice: it is trimmed and compared as a number, while as text "7"
      // would rank higher. The other two are not server ids.
      return QStringList{"7", " 1000 ", "temp_2", "abc"};
    };
    auto open = awaitTask(im().latestReadableMessageId("s"));
    QCOMPARE(open.value_or("<none>"), QStringLiteral("1000"));
    // With no session open, the list's ids no longer speak for s. The function is still set, but
    // the answer comes from the store again: 100.
    im().state().messages.currentSessionId = QString();
    auto closed = awaitTask(im().latestReadableMessageId("s"));
    QCOMPARE(closed.value_or("<none>"), QStringLiteral("100"));
  }
};

YORB_TEST(ImSessionReadsTest)
#include "ImSessionReadsTest.moc"
