// Pages of pull_sync_resp over a scripted socket: what is stored and where the cursor goes,
// revokes at once and after the insert, unread increments against the store's maximum and the
// snapshot of the last page, asking for the next page, a failed insert, and the pacing of the
// session-list rebuild between pages.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "im/connection/ImPullSyncPages.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/StreamingTextStore.h"
#include "store/SqliteDatabase.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::LocalMessageChange;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

// Lets Json serve as a column type for QTest::addColumn and QFETCH; the payloadExtra column of
// unreadCounts_data() needs it.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Gives JSON null both for a row that does not exist and for a read that failed or brought no
// result, so is_null() alone does not tell these apart. Calling value() with a key on that null
// throws, so a test that expects a row stops there instead of comparing a default.
Json storedMessage(const QString& id) {
  const auto out = awaitTask(LocalDb::getMessageByMsgId(id));
  if (!out || !out->ok() || !out->value()) return nullptr;
  return *out->value();
}

// A message of bob's in session `session` as a page carries it (time in seconds).
Json pulled(const std::string& id, qint64 seq, const std::string& session = "s",
            const std::string& content = "hello", const std::string& sender = "1002") {
  // created_at grows by one second per sequence number, so within a session the message with the
  // highest inbox_seq is also the newest. With seq 12 it lies 12 seconds after kT0.
  return Json{{"msg_id", id},       {"session_id", session},
              {"session_type", 1},  {"sender_id", sender},
              {"sender_type", 1},   {"msg_type", 1},
              {"content", content}, {"created_at", kT0 / 1000 + seq},
              {"inbox_seq", seq}};
}

Json page(const Json& messages, bool hasMore = false) {
  return Json{{"messages", messages}, {"has_more", hasMore}};
}

// Every later write to the messages table fails.
bool breakMessagesTable() {
  // Runs inside the store on its own database handle, so a later insert meets a real SQL error.
  // init() runs before each test and each data row and asks for a new user database, so the loss
  // does not carry over.
  auto drop = [](yorb::store::SqliteDatabase& db) {
    db.exec("DROP TABLE messages");
    return true;
  };
  const auto out = awaitTask(LocalDb::withDatabase(QStringLiteral("drop(test)"), drop));
  return out && out->ok();
}

// Answers -1 for a session without a row and for a row without the field, which keeps "no row"
// distinct from a count of 0. The uCount column of unreadCounts() relies on it.
qint64 unreadOf(const QString& sessionId) {
  const Json row = storedSession(sessionId);
  return row.is_object() ? row.value("unread_count", qint64(-1)) : qint64(-1);
}

} // namespace

// Each test begins as user 1001 with the cursor at 10 and a stored session "s" without unread
// messages. Sequence 11 is therefore the next one expected, and any pull that repeats the old
// position asks from "10".
class ImPullSyncPagesTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;
  // Filled by the callback that init() registers, in the order in which the bus reports;
  // changeLog() turns it into text for comparison.
  std::vector<LocalMessageChange> changes_;
  yorb::im::LocalMessageSubscription listening_;

  yorb::im::ImService& im() { return *h_->im; }
  qint64 cursor() { return im().inboxSeqCursor(); }
  // Sets the loaded flag together with the value, so that the state reads as a cursor already
  // loaded and not as one still to be fetched.
  void setCursor(qint64 value) {
    im().state().inbox.inboxSeqCursor = value;
    im().state().inbox.inboxCursorLoaded = true;
  }
  // Waits until the main lane has finished the frame, so the checks that follow see the stored
  // rows, the cursor and the bus events. Wrap the call in QVERIFY, as the result says whether the
  // lane settled.
  bool deliver(const Json& payload) {
    h_->channel().deliver(Json{{"cmd", "pull_sync_resp"}, {"payload", payload}});
    return h_->settleMainLane();
  }
  // Lists the last_inbox_seq of every pull recorded so far, including any sent while connecting.
  // Callers take the size first and compare what follows it. The values are compared as text, "12"
  // and not 12.
  QStringList pullsSince() {
    QStringList out;
    for (const Json& f : h_->record().sent("pull_sync"))
      out << QString::fromStdString(f["payload"].value("last_inbox_seq", ""));
    return out;
  }
  // The bus events in order, as "inserted:<session>:<ids>", "updated:<id>" or "revoked:<id>".
  QStringList changeLog() const {
    QStringList out;
    for (const LocalMessageChange& c : changes_) {
      if (const auto* i = std::get_if<yorb::im::LocalMessagesInserted>(&c))
        out << QStringLiteral("inserted:") + i->sid + u':' + i->msgIds.join(u',');
      else if (const auto* u = std::get_if<yorb::im::LocalMessageUpdated>(&c))
        out << QStringLiteral("updated:") + u->msgId;
      else if (const auto* r = std::get_if<yorb::im::LocalMessageRevoked>(&c))
        out << QStringLiteral("revoked:") + r->msgId;
    }
    return out;
  }
  // The row is dated 10 ms before kT0 with the text "old", so a later message has to replace its
  // summary. A QVERIFY that fails in here leaves this helper alone; the calling test is not ended
  // by it.
  void storeSessionRow(const std::string& id, qint64 unread) {
    QVERIFY(storeSession(Json{{"session_id", id},
                              {"type", "private"},
                              {"updated_at", kT0 - 10},
                              {"last_message", "old"},
                              {"last_message_time", kT0 - 10},
                              {"unread_count", unread}}));
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    yorb::i18n::setTranslationTable({});
    // "1001" is the signed-in user, which is why the row with that sender in unreadCounts_data()
    // counts as the user's own messages.
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    // The scheduler is set by a static call and so outlasts the harness; cleanup() has to put
    // nullptr back.
    StreamingTextStore::setScheduler(h_->clock);
    QVERIFY(h_->connectAndAuthenticate());
    // No pong ever comes from the scripted socket: keep the silence check from closing it.
    h_->connection().lastPongAtMs = 0;
    setCursor(10);
    // Emptied and subscribed after the connection is up, so that changeLog() holds nothing from
    // the sign-in.
    changes_.clear();
    listening_ = yorb::im::LocalMessageChangeBus::instance().listen(
        [this](const LocalMessageChange& change) { changes_.push_back(change); });
    storeSessionRow("s", 0);
  }
  void cleanup() {
    // Cancelled first, because the callback captures this and writes to changes_; nothing reported
    // during the teardown can then reach it.
    listening_.cancel();
    h_.reset();
    StreamingTextStore::setScheduler(nullptr);
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void aPageIsStoredAndTheCursorTakesItsHighestSequence() {
    // 1766300000 is taken as seconds and stored as 1766300000000, while 10000000000 is taken as
    // milliseconds already and stored unchanged. The two values fix the sides of the border
    // between the units.
    Json seconds = pulled("601", 12);
    seconds["created_at"] = 1766300000;
    Json millis = pulled("602", 13);
    millis["created_at"] = 10000000000;
    // Carries the highest number of the page, 17, but cannot be filed without a session. The
    // cursor has to end at 17 and not at 13, or the same message would come back with the next
    // pull.
    Json noSession = pulled("603", 17);
    noSession.erase("session_id");
    // The plain string at the end is no object; it is passed over without costing the page its
    // other messages.
    QVERIFY(deliver(page(Json::array({seconds, millis, noSession, "not a message"}))));
    QCOMPARE(storedMessage("601").value("created_at", qint64(0)), qint64(1766300000000));
    QCOMPARE(storedMessage("602").value("created_at", qint64(0)), qint64(10000000000));
    QVERIFY(storedMessage("603").is_null());
    QCOMPARE(cursor(), qint64(17));
    QCOMPARE(changeLog(), QStringList{QStringLiteral("inserted:s:601,602")});
    // The session's summary follows the newest message of the page.
    const Json row = storedSession(QStringLiteral("s"));
    QCOMPARE(row.value("last_message", ""), std::string("hello"));
    QCOMPARE(row.value("unread_count", 0), 2);
    QCOMPARE(im().findSession(QStringLiteral("s"))->unreadCount, qint64(2));

    // A page of messages that all lack a session still moves the cursor.
    noSession["inbox_seq"] = 30;
    QVERIFY(deliver(page(Json::array({noSession}))));
    QCOMPARE(cursor(), qint64(30));
  }

  void revokesGoAtOnceOrAfterTheInsert() {
    QVERIFY(storeMessages({message("701", "s", kT0, "first"), message("702", "s", kT0 + 1, "next"),
                           message("703", "r", kT0, "only one")}));
    storeSessionRow("r", 0);
    // The three revokes carry the flag as true, 1 and "true". All count as revoked, but the first
    // goes before the insert and the other two after it, as the expected log below shows.
    Json atOnce = pulled("701", 11);
    atOnce["is_revoked"] = true;
    Json afterInsert = pulled("702", 12);
    afterInsert["is_revoked"] = 1;
    Json onlyOne = pulled("703", 13, "r");
    onlyOne["is_revoked"] = "true";
    Json edit = pulled("704", 14, "s", "edited text");
    // The blanks around the word must not matter: 704 is reported as updated and is missing from
    // the inserted ids. It has no row beforehand, so the edit also has to store it.
    edit["sync_event"] = " edit ";
    QVERIFY(deliver(page(Json::array({atOnce, afterInsert, onlyOne, edit, pulled("705", 15)}))));
    QVERIFY(storedMessage("701").is_null());
    QVERIFY(storedMessage("702").is_null());
    QVERIFY(storedMessage("703").is_null());
    QCOMPARE(storedMessage("704").value("content", ""), std::string("edited text"));
    // The order is the point of this check: 701 leaves before the insert, then come the one new
    // message and the edit, and the remaining revokes close the page.
    QCOMPARE(changeLog(), (QStringList{"revoked:701", "inserted:s:705", "updated:704",
                                       "revoked:702", "revoked:703"}));
    QCOMPARE(cursor(), qint64(15));
    // The session that lost its only message shows none; the other its newest.
    QCOMPARE(storedSession(QStringLiteral("r")).value("last_message", "x"), std::string(""));
    QCOMPARE(storedSession(QStringLiteral("s")).value("last_message", ""), std::string("hello"));
  }

  void unreadCounts_data() {
    QTest::addColumn<Json>("payloadExtra");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<qint64>("sCount");
    QTest::addColumn<qint64>("tCount");
    QTest::addColumn<qint64>("uCount"); // -1: no row
    // Session "t" has a stored count of 4 but no entry here, and "u" has an entry but no row. A
    // snapshot that is applied must therefore set "t" to 0 and create "u" with 3.
    const Json snapshot{{"s", 7}, {"u", 3}, {"zero", 0}};
    QTest::newRow("increments past the stored maximum")
        << Json::object() << false << QStringLiteral("1002") << qint64(2) << qint64(4)
        << qint64(-1);
    QTest::newRow("the open session counts nothing")
        << Json::object() << true << QStringLiteral("1002") << qint64(0) << qint64(4) << qint64(-1);
    QTest::newRow("own messages count nothing") << Json::object() << false << QStringLiteral("1001")
                                                << qint64(0) << qint64(4) << qint64(-1);
    // "s" stays at 0 although two new messages arrive: with a snapshot in the payload the messages
    // are not counted one by one, and the snapshot itself waits for the last page.
    QTest::newRow("a snapshot with more pages changes nothing")
        << Json{{"unread_snapshot", snapshot}, {"has_more", true}} << false
        << QStringLiteral("1002") << qint64(0) << qint64(4) << qint64(-1);
    QTest::newRow("the last page's snapshot replaces every count")
        << Json{{"unread_snapshot", snapshot}} << false << QStringLiteral("1002") << qint64(7)
        << qint64(0) << qint64(3);
  }
  void unreadCounts() {
    QFETCH(Json, payloadExtra);
    QFETCH(bool, open);
    QFETCH(QString, sender);
    QFETCH(qint64, sCount);
    QFETCH(qint64, tCount);
    QFETCH(qint64, uCount);
    storeSessionRow("t", 4);
    // The store already holds up to sequence 20.
    Json stored = pulled("800", 20);
    // In milliseconds, as the store keeps it, and earlier than every message of the page, so the
    // summary has to move on to "c".
    stored["created_at"] = kT0;
    QVERIFY(storeMessages({stored}));
    // Being the current session is what makes "s" count as open; its messages are then stored
    // without raising the count.
    if (open) im().state().messages.currentSessionId = QStringLiteral("s");
    // The page brings 19, 21 and 22 against a stored maximum of 20. 801 with 19 is stored but not
    // counted as unread, so the count rises by 2 and not by 3.
    const std::string from = sender.toStdString();
    Json payload =
        page(Json::array({pulled("801", 19, "s", "a", from), pulled("802", 21, "s", "b", from),
                          pulled("803", 22, "s", "c", from)}));
    // Written over the finished page, so a has_more in the row replaces the false that page() put
    // there.
    for (const auto& [key, value] : payloadExtra.items())
      payload[key] = value;
    QVERIFY(deliver(payload));
    QCOMPARE(unreadOf(QStringLiteral("s")), sCount);
    QCOMPARE(unreadOf(QStringLiteral("t")), tCount);
    QCOMPARE(unreadOf(QStringLiteral("u")), uCount);
    QCOMPARE(storedSession(QStringLiteral("s")).value("last_message", ""), std::string("c"));
    // The list shows what the store holds.
    QCOMPARE(im().findSession(QStringLiteral("s"))->unreadCount, sCount);
  }

  void paging_data() {
    QTest::addColumn<bool>("hasMore");
    QTest::addColumn<bool>("withMessages");
    QTest::addColumn<bool>("breakStore");
    QTest::addColumn<QStringList>("pullsAtOnce");
    QTest::addColumn<qint64>("cursorAfter");
    QTest::newRow("more pages") << true << true << false << QStringList{"12"} << qint64(12);
    // Asking again from an unmoved cursor could only bring the same empty answer, so has_more
    // without messages must not lead to a pull.
    QTest::newRow("more, but an empty page")
        << true << false << false << QStringList{} << qint64(10);
    QTest::newRow("the last page") << false << true << false << QStringList{} << qint64(12);
    // The cursor stays at 10 because the page was not stored, and has_more is not followed up at
    // once: a pull from 12 would skip what was lost.
    QTest::newRow("a failed insert") << true << true << true << QStringList{} << qint64(10);
  }
  void paging() {
    QFETCH(bool, hasMore);
    QFETCH(bool, withMessages);
    QFETCH(bool, breakStore);
    QFETCH(QStringList, pullsAtOnce);
    QFETCH(qint64, cursorAfter);
    if (breakStore) QVERIFY(breakMessagesTable());
    // A pull went out just now: a retry has to wait for the coalescing.
    im().state().inbox.lastPullSyncAtMs = h_->clock->monotonicMs();
    // Pulls sent before the page, for instance while connecting, are cut off by this count.
    const qsizetype before = pullsSince().size();
    LogCapture log;
    const Json messages =
        withMessages ? Json::array({pulled("901", 11), pulled("902", 12)}) : Json::array();
    QVERIFY(deliver(page(messages, hasMore)));
    // In the first row the pull from "12" goes out although the last one was only just noted, so
    // asking for the next page does not wait for the coalescing that holds back the retry.
    QCOMPARE(pullsSince().mid(before), pullsAtOnce);
    QCOMPARE(cursor(), cursorAfter);
    if (!breakStore) return;
    QCOMPARE(log.count("⚠️ DB write error op=batchInsertMessages(pull_sync_resp)"), 1);
    // The page is pulled again from the cursor once the coalescing allows.
    h_->clock->advance(2000);
    // The test clock is moved by hand, but the pull is sent asynchronously, so this polls in real
    // time. The list must hold exactly one pull, from the unmoved cursor.
    QTRY_COMPARE_WITH_TIMEOUT(pullsSince().mid(before), QStringList{"10"}, 5000);
  }

  void theListIsRebuiltAtMostEvery1500MsBetweenPages() {
    const auto rebuilds = [this] { return im().sessionListVersion(); };
    // Opens the 1500 ms window now. The pages then arrive at 0, 1499 and 1500 ms, where the third
    // is the first to rebuild; the fourth falls at 0 ms of the new window.
    im().setLastSessionResyncAt(h_->clock->nowMs());
    qint64 seq = 10;
    // Takes the next number on each call, giving ids 1011 to 1015 for 11 to 15, so that each page
    // brings one message that still counts as unread.
    const auto next = [&seq](bool more) {
      seq += 1;
      return page(Json::array({pulled(std::to_string(1000 + seq), seq)}), more);
    };
    const qint64 start = rebuilds();
    const qsizetype pullsBefore = pullsSince().size();
    QVERIFY(deliver(next(true)));
    QCOMPARE(rebuilds(), start);
    h_->clock->advance(1499);
    QVERIFY(deliver(next(true)));
    QCOMPARE(rebuilds(), start);
    h_->clock->advance(1);
    QVERIFY(deliver(next(true)));
    QCOMPARE(rebuilds(), start + 1);
    QVERIFY(deliver(next(true)));
    QCOMPARE(rebuilds(), start + 1);
    // The last page always rebuilds.
    QVERIFY(deliver(next(false)));
    QCOMPARE(rebuilds(), start + 2);
    // Two rebuilds for five pages lose no count: the last one shows what the pages without a
    // rebuild had added.
    QCOMPARE(im().findSession(QStringLiteral("s"))->unreadCount, qint64(5));
    // Every page but the last asked for the next one.
    QCOMPARE(pullsSince().size() - pullsBefore, 4);
  }

  void aPulledMessageEndsTheOpenSessionsStream() {
    im().state().messages.currentSessionId = QStringLiteral("s");
    const QString streamed = QStringLiteral("what the agent streamed");
    im().state().messages.streamingMessageIds.insert(QStringLiteral("950"));
    StreamingTextStore::recordDelta(QStringLiteral("950"), streamed);
    // Taken before the page arrives, so that the test still holds the live text when the message
    // ends it and can see it closed.
    const auto live = StreamingTextStore::liveText(QStringLiteral("950"));
    // The empty content is what makes the streamed text count: the stored row has to take it over
    // and must not end up blank.
    Json reply = pulled("950", 11, "s", "");
    reply["sender_type"] = 2;
    reply["sender_id"] = "a_writer";
    QVERIFY(deliver(page(Json::array({reply}))));
    QCOMPARE(QString::fromStdString(storedMessage("950").value("content", "")), streamed);
    QVERIFY(live->isClosed());
    QVERIFY(!im().state().messages.streamingMessageIds.contains(QStringLiteral("950")));
  }

  void voiceCallsThatAreNoListLeaveTheRestOfThePage() {
    // Compared at the end with start + 1: the page is the last one and has to rebuild the list in
    // spite of the unreadable field.
    const qint64 start = im().sessionListVersion();
    LogCapture log;
    Json payload = page(Json::array({pulled("960", 11)}));
    payload["active_voice_calls"] = "v1";
    QVERIFY(deliver(payload));
    QCOMPARE(cursor(), qint64(11));
    QCOMPARE(log.count("⚠️ pull_sync_resp active_voice_calls is string, not a list; ignored"),
             1);
    // The wrong type is reported as a warning about one field and does not surface as a failure of
    // the whole frame.
    QCOMPARE(log.count("the handler failed"), 0);
    QCOMPARE(im().sessionListVersion(), start + 1);
  }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in a source file
// and not in a header.
YORB_TEST(ImPullSyncPagesTest)
#include "ImPullSyncPagesTest.moc"
