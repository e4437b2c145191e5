// Loading, merging and syncing the session list: the rebuild from the store, the service's
// sessions written to the store, full reads with pruning and paging, coalescing, further pages,
// the change read and its cursor, and the peer backfill. Against the local service, on the test's
// clock, with alice's database.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/json/JsonReaders.h"
#include "im/sessions/SessionApi.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::SessionSnapshot;
using yorb::store::LocalDb;

namespace {

// A service session with just an id and an update time; a test sets only the further fields it
// checks. An updatedAt of 0 stands for a session that came without a time.
SessionSnapshot snapshot(const char* id, qint64 updatedAt = 1000) {
  SessionSnapshot s;
  s.sessionId = QString::fromLatin1(id);
  s.updatedAt = updatedAt;
  return s;
}

// A row in the store's column names. The keys of extra are assigned last, so they add columns or
// replace the defaults: {"type", "group"} turns the private row into a group one.
Json row(const std::string& id, qint64 updatedAt, const Json& extra = Json::object()) {
  Json r{{"session_id", id}, {"type", "private"}, {"updated_at", updatedAt}};
  for (const auto& [key, value] : extra.items())
    r[key] = value;
  return r;
}

// The ids are the prefix plus an index, so pages built with different prefixes never share a
// session and the stored count equals the sum of the page sizes.
Json wireList(const std::string& prefix, int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(wireSession(prefix + std::to_string(i), 1766300000000 + i));
  return list;
}

} // namespace

// Each test starts from an empty user database and a new harness. Replies queued with answer() are
// used up in request order; a list request without one gets the service's own single session,
// s_alice_bob. Most tests check both the stored rows and the published list, because the two can
// rightly differ.
class ImSessionSyncTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Made in init() and dropped in cleanup(), so the helpers below may use it only while a test
  // runs.
  std::unique_ptr<SessionHarness> h_;

  yorb::im::ImService& im() { return h_->im(); }
  yorb::im::ImSessionState& sessions() { return im().state().sessions; }

  // The ids of the list in memory, in display order. storedSessionIds() reads the table instead: a
  // session known only by its messages is listed here but has no row there.
  QStringList listed() {
    QStringList ids;
    for (const auto& s : im().sessionList().items())
      ids << s.sessionId;
    return ids;
  }
  // True only when the task gave a result and that result is a success, so a task that never
  // finished fails the test too.
  bool ok(const yorb::core::Task<yorb::core::Outcome<void>>& task) {
    const auto out = awaitTask(task);
    return out && out->ok();
  }
  // The key ends in the id of the user opened by init(). An empty result means the cursor was
  // never written, which the tests tell apart from a stored number.
  std::optional<qint64> storedCursor() {
    return im().preferences()->getInt(QStringLiteral("session_sync_cursor_1001"));
  }
  // Runs the event loop, letting each 120 ms pause of the detail queue pass on the test's clock.
  void drainDetails(int expectedRequests) {
    // The limit is measured in real time, since the test's clock moves only when advanced. Running
    // out of it is no failure here; the caller's comparisons then show what is absent.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
      // Time moves only while a timer is waiting, one gap per turn, so the queue's next request
      // goes out and the event loop gets to handle it before the clock moves again.
      if (h_->clock().pendingTimers() > 0) h_->clock().advance(yorb::im::kDetailRequestGapMs);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      // The request count alone is not enough: it is reached when the last request arrives, while
      // its reply may still have to be handled. The running flag covers that remainder.
      if (h_->requestCount(QStringLiteral("/sessions/detail")) >= expectedRequests &&
          h_->clock().pendingTimers() == 0 && !sessions().peerBackfillRunning)
        return;
    }
  }

  // Waits for one detail read in the way drainDetails() does, since such a read may sit behind a
  // pause of the queue. The result is read only once the task has finished.
  bool settle(const yorb::core::Task<yorb::im::SessionDetailResult>& task) {
    QElapsedTimer waited;
    waited.start();
    while (!task.isFinished() && waited.elapsed() < 10000) {
      if (h_->clock().pendingTimers() > 0) h_->clock().advance(yorb::im::kDetailRequestGapMs);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return task.isFinished() && task.result()->succeeded();
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // The sync cursor is kept in preferences and not in the user's database, so a new database
    // alone would not give a test its start without a cursor.
    yorb::core::Preferences::resetForTesting();
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY2(h_->ready(), qPrintable(h_->service.errorString()));
    // The tests set the deletion and revocation marks in memory: they count as read already.
    sessions().deletedSessionsLoaded = true;
    sessions().revokedSessionsLoaded = true;
  }
  void cleanup() {
    // The harness is destroyed while its user's database is still the current one; only then is
    // the user switched away.
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void rebuildMergesRowsAndNewestMessages() {
    sessions().deletedSessions.insert(QStringLiteral("gone"), 1);
    sessions().revokedSessions.insert(QStringLiteral("revoked"), 1);
    im().state().messages.currentSessionId = QStringLiteral("open");
    QVERIFY(storeSession(row("gone", kT0 + 10)));
    QVERIFY(storeSession(row("revoked", kT0 + 10)));
    QVERIFY(storeSession(row("open", kT0 + 10, {{"title", " open "}, {"unread_count", 5}})));
    QVERIFY(
        storeSession(row("fresh", kT0 + 100,
                         {{"last_message", "service text"}, {"last_message_time", kT0 + 3000}})));
    QVERIFY(storeSession(
        row("stale", kT0 + 100, {{"last_message", "old"}, {"last_message_time", kT0 + 2000}})));
    QVERIFY(storeSession(
        row("pin", kT0 + 1, {{"is_pinned", 1}, {"pinned_at", kT0 + 5}, {"unread_count", -3}})));
    QVERIFY(storeMessages(
        {message("g1", "gone", kT0 + 900, "bye"), message("r1", "revoked", kT0 + 900, "x"),
         message("f1", "fresh", kT0 + 2500, "local"), message("s1", "stale", kT0 + 2000, "newer"),
         message("o1", "orphan", kT0 + 5000, "hello"),
         message("o2", "orphan", kT0 + 6000, "[Card](yorb://card/agent_status?d=1)"),
         message("o3", "orphan", kT0 + 7000, "…", 4)}));
    const qint64 version = im().sessionListVersion();

    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // A rise of exactly one shows that the merge publishes once, however many rows and messages it
    // takes in.
    QCOMPARE(im().sessionListVersion(), version + 1);
    // The pinned session leads in spite of its early time, kT0 + 1. The others follow by falling
    // updatedAt: orphan 5000, fresh 2500, stale 2000 and open 10 after kT0, where message times
    // have raised the first three.
    QCOMPARE(listed(), (QStringList{"pin", "orphan", "fresh", "stale", "open"}));
    // Deleted: row and messages; revoked: only the row.
    QCOMPARE(storedSessionIds(), (QStringList{"fresh", "open", "pin", "stale"}));
    QCOMPARE(storedMessageCount(QStringLiteral("gone")), 0);
    QCOMPARE(storedMessageCount(QStringLiteral("revoked")), 1);
    // A placeholder from the newest previewable message (not the card link, not the placeholder).
    const auto orphan = im().findSession(QStringLiteral("orphan"));
    QCOMPARE(orphan->lastMessage, QStringLiteral("hello"));
    // The placeholder takes its times from the message it previews, at kT0 + 5000, and not from
    // the later ones at 6000 and 7000 that cannot be previewed.
    QCOMPARE(orphan->updatedAt, kT0 + 5000);
    QCOMPARE(orphan->lastMessageTime, kT0 + 5000);
    // A stored preview newer than the newest local message stays; an equal one is replaced.
    QCOMPARE(im().findSession(QStringLiteral("fresh"))->lastMessage,
             QStringLiteral("service text"));
    // Preview and order are settled apart. The text stays because its time, 3000, is later than
    // the local message's 2500, yet updatedAt rises from 100 only to 2500, the time of the local
    // message.
    QCOMPARE(im().findSession(QStringLiteral("fresh"))->updatedAt, kT0 + 2500);
    QCOMPARE(im().findSession(QStringLiteral("stale"))->lastMessage, QStringLiteral("newer"));
    // The stored title " open " equals the session's id once trimmed, and a title that only
    // repeats the id counts as none.
    QCOMPARE(im().findSession(QStringLiteral("open"))->title, QString());
    // The session on screen counts as read, so its stored 5 shows as 0. The pinned one shows 0 for
    // another reason: its stored -3 is raised to zero.
    QCOMPARE(im().findSession(QStringLiteral("open"))->unreadCount, 0);
    QCOMPARE(im().findSession(QStringLiteral("pin"))->unreadCount, 0);
  }

  void malformedRowKeepsTheList() {
    QVERIFY(storeSession(row("a", 10)));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    const qint64 version = im().sessionListVersion();
    const auto broken = awaitTask(
        LocalDb::withDatabase(QStringLiteral("exec(test)"), [](yorb::store::SqliteDatabase& db) {
          // SQLite keeps text in an integer column when it cannot convert it, so this update
          // succeeds and the wrong type is met only when the rebuild reads the row.
          db.exec("UPDATE sessions SET unread_count = 'many'");
        }));
    QVERIFY(broken && broken->ok());
    // Captured from here on, so that only the second rebuild's error line is counted.
    LogCapture log;
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QCOMPARE(log.count(QStringLiteral(
                 "Load sessions error: sessions.unread_count must be integer number")),
             1);
    // The failed rebuild publishes nothing: the list of the first one stays, and its version with
    // it.
    QCOMPARE(listed(), QStringList{"a"});
    QCOMPARE(im().sessionListVersion(), version);
  }

  void serviceSessionsAreStored() {
    // The test's clock stands still unless advanced, so the time given to the session that came
    // with updatedAt 0 can be compared exactly.
    const qint64 now = h_->clock().nowMs();
    sessions().revokedSessions.insert(QStringLiteral("back"), 1);
    sessions().sessionRemovalReasons.insert(QStringLiteral("back"), QStringLiteral("revoked"));
    sessions().deletedSessions.insert(QStringLiteral("del"), 1);
    // A local unread count wins over the service's: 7 is stored for this session although the
    // service says 2.
    sessions().unreadOverrides.insert(QStringLiteral("over"), {7});
    // Two local pins the service has yet to confirm. For "same" it reports the identical state and
    // time, so the pending entry is dropped. For "mine" it reports no pin, so the local one is
    // written to the row with its own time, kT0 + 500, and goes on waiting.
    sessions().pendingPins.insert(QStringLiteral("same"), {true, kT0 + 100});
    sessions().pendingPins.insert(QStringLiteral("mine"), {true, kT0 + 500});
    SessionSnapshot undated = snapshot("undated", 0);
    undated.lastMessage = QStringLiteral("from the service");
    // Equal to the id once trimmed, so it is stored as no title.
    undated.title = QStringLiteral(" undated ");
    SessionSnapshot same = snapshot("same");
    same.isPinned = true;
    same.pinnedAt = kT0 + 100;
    SessionSnapshot mine = snapshot("mine");
    SessionSnapshot visitor = snapshot("visitor");
    visitor.type = QStringLiteral("group");
    visitor.isVisitor = true;
    SessionSnapshot over = snapshot("over");
    over.unread = 2;
    SessionSnapshot del = snapshot("del");
    // Marked as a visitor's group on purpose: were the deletion mark ignored, the id would turn up
    // in the type and visitor sets checked at the end.
    del.isVisitor = true;
    del.type = QStringLiteral("group");
    QVERIFY(ok(im().applyServerSessions(
        {undated, same, mine, visitor, over, del, snapshot("back"), snapshot(" ")})));

    const Json u = storedSession(QStringLiteral("undated"));
    QCOMPARE(u["updated_at"], Json(now));
    QCOMPARE(yorb::json::trimmedOrEmpty(u["title"]), QString());
    QCOMPARE(u["last_message"], Json("from the service"));
    // The service's text is stored with time 0, so the local message added below, dated only 10,
    // is already newer and replaces it in the rebuild.
    QCOMPARE(u["last_message_time"], Json(0));
    QVERIFY(!sessions().pendingPins.contains(QStringLiteral("same")));
    QCOMPARE(storedSession(QStringLiteral("mine"))["is_pinned"], Json(1));
    QCOMPARE(storedSession(QStringLiteral("mine"))["pinned_at"], Json(kT0 + 500));
    QVERIFY(sessions().pendingPins.contains(QStringLiteral("mine")));
    QCOMPARE(sessions().knownSessionTypes.value(QStringLiteral("visitor")),
             QStringLiteral("group"));
    QVERIFY(sessions().visitorSessionIds.contains(QStringLiteral("visitor")));
    QCOMPARE(storedSession(QStringLiteral("over"))["unread_count"], Json(7));
    // Being listed by the service again lifts a revocation, along with the reason noted for it. A
    // deletion mark is not lifted that way, as "del" shows.
    QVERIFY(!sessions().revokedSessions.contains(QStringLiteral("back")));
    QVERIFY(!sessions().sessionRemovalReasons.contains(QStringLiteral("back")));
    QVERIFY(!storedSession(QStringLiteral("back")).is_null());
    // A deleted session is ignored entirely.
    QVERIFY(storedSession(QStringLiteral("del")).is_null());
    QVERIFY(!sessions().knownSessionTypes.contains(QStringLiteral("del")));
    QVERIFY(!sessions().visitorSessionIds.contains(QStringLiteral("del")));

    // The service's text shows only while the session has no local message.
    QVERIFY(storeMessages({message("u1", "undated", 10, "local")}));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QCOMPARE(im().findSession(QStringLiteral("undated"))->lastMessage, QStringLiteral("local"));
    QVERIFY(im().findSession(QStringLiteral("visitor"))->isVisitor);
  }

  // A chat stored and listed while a rebuild reads the store is in the list the rebuild publishes.
  void aSessionListedDuringARebuildStays() {
    QVERIFY(storeSession(row("a", 10)));
    // Started and not awaited, so the new chat is written while the rebuild is under way.
    // Publishing only the rows read so far could drop that chat from the list.
    const auto rebuilding = im().loadAndMergeSessions(false);
    QVERIFY(awaitDone(im().upsertSessionHeader(QStringLiteral("s_new"), QStringLiteral("Writer"),
                                               QStringLiteral("private"),
                                               QStringLiteral("a_writer"), 2)));
    QVERIFY(awaitDone(rebuilding));
    QCOMPARE(listed(), (QStringList{"s_new", "a"}));
    QCOMPARE(im().findSession(QStringLiteral("s_new"))->title, QStringLiteral("Writer"));
  }

  // The service lists most private chats without a title: the name the chat was given when it was
  // made stays; a title the service does name replaces it, and a group's is the service's.
  void serviceTitleOverAStoredOne_data() {
    QTest::addColumn<QString>("type");
    // The title the service sends, followed by the one expected afterwards. The chat is always
    // stored as "Writer" first.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("private, untitled") << "private"
                                       << ""
                                       << "Writer";
    // A private chat titled with its own session id, s_w, is treated as untitled and keeps its
    // stored name.
    QTest::newRow("private, titled as its id") << "private"
                                               << "s_w"
                                               << "Writer";
    QTest::newRow("private, renamed") << "private"
                                      << "Scribe"
                                      << "Scribe";
    QTest::newRow("group, untitled") << "group"
                                     << ""
                                     << "";
  }
  void serviceTitleOverAStoredOne() {
    QFETCH(QString, type);
    // Hides the helper listed() within this method; here the name means the service's title.
    QFETCH(QString, listed);
    QFETCH(QString, kept);
    QVERIFY(awaitDone(im().upsertSessionHeader(QStringLiteral("s_w"), QStringLiteral("Writer"),
                                               type, QStringLiteral("a_writer"), 2)));
    SessionSnapshot listing = snapshot("s_w");
    listing.type = type;
    listing.title = listed;
    QVERIFY(ok(im().applyServerSessions({listing})));
    QCOMPARE(yorb::json::trimmedOrEmpty(storedSession(QStringLiteral("s_w"))["title"]), kept);
    // The stored title is checked first, then the one a rebuild makes of it, so neither step may
    // lose or revive a name.
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QCOMPARE(im().findSession(QStringLiteral("s_w"))->title, kept);
  }

  void fullReads_data() {
    QTest::addColumn<bool>("prune");
    // The number of sessions on each page the service returns, in order.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("lastHasMore");
    QTest::addColumn<bool>("complete");
    // The offset and the flag that loadMoreSessions() goes on from. Without pruning the offset is
    // the number of sessions read, 2 or 5 x 200 = 1000; in the pruning rows it stays 0.
    QTest::addColumn<qint64>("pageOffset");
    QTest::addColumn<bool>("pagesHaveMore");
    QTest::newRow("complete, pruning")
        << true << QList<int>{2} << false << true << qint64(0) << false;
    QTest::newRow("complete") << false << QList<int>{2} << false << true << qint64(2) << false;
    QTest::newRow("complete and empty, pruning")
        << true << QList<int>{0} << false << true << qint64(0) << false;
    // An empty page ends the read even though it claims more. The list may then be partial, so
    // nothing is pruned and no cursor is kept.
    QTest::newRow("an empty page that says more, pruning")
        << true << QList<int>{200, 0} << true << false << qint64(0) << false;
    // One read takes at most five pages. As the fifth still says more, the read is incomplete, and
    // the rest is left to loadMoreSessions() from offset 1000.
    QTest::newRow("five full pages and more")
        << false << QList<int>{200, 200, 200, 200, 200} << true << false << qint64(1000) << true;
  }
  void fullReads() {
    QFETCH(bool, prune);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, lastHasMore);
    QFETCH(bool, complete);
    QFETCH(qint64, pageOffset);
    QFETCH(bool, pagesHaveMore);
    // On none of the pages, so whether its row survives tells whether the read pruned.
    QVERIFY(storeSession(row("old", 10)));
    QVERIFY(storeMessages({message("m1", "old", 10, "kept")}));
    int total = 0;
    for (int i = 0; i < sizes.size(); ++i) {
      QVERIFY(h_->answer(QStringLiteral("/sessions/list"),
                         listReply(wireList("p" + std::to_string(i) + "_", sizes[i]),
                                   i + 1 < sizes.size() || lastHasMore, 9)));
      total += sizes[i];
    }
    QVERIFY(ok(im().requestSessionSync(true, prune)));
    // Pruning needs a complete read: a session absent from a partial list may simply be on a page
    // not read.
    const bool pruned = complete && prune;
    QCOMPARE(storedSessionIds().size(), total + (pruned ? 0 : 1));
    QCOMPARE(storedSessionIds().contains(QStringLiteral("old")), !pruned);
    QCOMPARE(storedMessageCount(QStringLiteral("old")), 1);
    // A pruned session's messages stay, so the rebuild lists it again from them.
    QCOMPARE(listed().size(), total + 1);
    QCOMPARE(im().findSession(QStringLiteral("old"))->lastMessage, QStringLiteral("kept"));
    QCOMPARE(sessions().lastCompleteSessionSyncAt > 0, complete);
    // The cursor 9 is taken only from a complete read. Kept after a partial one, it would make the
    // next change read start beyond sessions that were never fetched.
    QCOMPARE(sessions().sessionSyncCursor, complete ? 9 : 0);
    QCOMPARE(storedCursor().has_value(), complete);
    QCOMPARE(sessions().nextSessionPageOffset, pageOffset);
    QCOMPARE(sessions().sessionPagesHaveMore, pagesHaveMore);
  }

  void syncsAreCoalescedAndSkippedWhenFresh() {
    QVERIFY(storeSession(row("old", 10)));
    // A pruning request that meets a running non-pruning sync runs a pruning one after it.
    QVERIFY(h_->service.failNext(QStringLiteral("/sessions/list"), Json{{"delay_ms", 300}}));
    // All three are made while the delayed reply holds the first sync open. The second asks for
    // nothing the running sync lacks and shares it; the third needs pruning and gets a read of its
    // own, which makes two requests in all.
    auto plain = im().requestSessionSync(true, false);
    auto joined = im().requestSessionSync(false, false);
    auto pruning = im().requestSessionSync(true, true);
    QVERIFY(ok(pruning));
    // Waiting for the pruning task is enough, since it ends after the sync the other two share.
    QVERIFY(joined.isFinished() && plain.isFinished());
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 2);
    QCOMPARE(storedSessionIds(), QStringList{"s_alice_bob"});
    QVERIFY(!sessions().sessionSyncInFlight.isValid());

    // Within 120 s of a complete sync an unforced one does nothing; a forced one runs.
    h_->clock().advance(119999);
    // At 119999 ms the last complete sync is still fresh by 1 ms, so the task succeeds without a
    // request.
    QVERIFY(ok(im().requestSessionSync(false, false)));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 2);
    QVERIFY(ok(im().requestSessionSync(true, false)));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 3);
    // Counted from the forced sync just completed; a sync exactly 120000 ms old is no longer
    // fresh.
    h_->clock().advance(120000);
    QVERIFY(ok(im().requestSessionSync(false, false)));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 4);
  }

  void storeFailureEndsTheSync() {
    // A row the store cannot take: the sync fails, and the coalescing fields are cleared.
    QVERIFY(h_->answer(QStringLiteral("/sessions/list"),
                       listReply(Json::array({wireSession("a", 5)}))));
    const auto gone = awaitTask(
        LocalDb::withDatabase(QStringLiteral("exec(test)"), [](yorb::store::SqliteDatabase& db) {
          db.exec("DROP TABLE sessions");
        }));
    QVERIFY(gone && gone->ok());
    const auto out = awaitTask(im().requestSessionSync(true, true));
    QVERIFY(out && !out->ok());
    // A task left here after the failure would be joined by later requests, which would then never
    // start a sync of their own.
    QVERIFY(!sessions().sessionSyncInFlight.isValid());
    QVERIFY(!sessions().sessionSyncInFlightPrunes);
  }

  void morePagesArePaced_data() {
    QTest::addColumn<int>("status");
    // How long after an attempt with this status loadMoreSessions() stays quiet: 1.2 s after a
    // page, 12 s after a failure, 60 s when rate limited.
    QTest::addColumn<qint64>("waitMs");
    QTest::newRow("page merged") << 200 << qint64(1200);
    QTest::newRow("failed") << 500 << qint64(12000);
    QTest::newRow("rate limited") << 429 << qint64(60000);
  }
  void morePagesArePaced() {
    QFETCH(int, status);
    QFETCH(qint64, waitMs);
    QVERIFY(!awaitTask(im().loadMoreSessions()).value_or(true)); // no more pages known yet
    // Set by hand to the state an incomplete full read leaves behind; the offset 40 must turn up
    // in the query.
    sessions().sessionPagesHaveMore = true;
    sessions().nextSessionPageOffset = 40;
    const Json page = listReply(Json::array({wireSession("more", 5)}), true);
    QVERIFY(h_->answer(QStringLiteral("/sessions/list"),
                       status == 200 ? page : Json{{"code", 50001}}, status));
    QCOMPARE(awaitTask(im().loadMoreSessions()).value_or(false), status == 200);
    QCOMPARE(h_->service.requests(QStringLiteral("/sessions/list")).at(0)["query"],
             Json("limit=40&offset=40"));
    if (status == 200) {
      // The offset grows by the sessions received and not by the limit asked for: 40 + 1 = 41.
      QCOMPARE(sessions().nextSessionPageOffset, 41);
      QVERIFY(im().findSession(QStringLiteral("more")));
    }
    // One millisecond before the pause ends the call gives false and sends nothing; on the exact
    // millisecond it asks again.
    h_->clock().advance(waitMs - 1);
    QVERIFY(!awaitTask(im().loadMoreSessions()).value_or(true));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 1);
    h_->clock().advance(1);
    // Only that the call finishes is checked, because no reply was queued for it; the request
    // count shows that it was sent.
    QVERIFY(awaitTask(im().loadMoreSessions()));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")), 2);
  }

  void changeReadFollowsTheCursor() {
    // No cursor yet: a full pruning read instead.
    QVERIFY(storeSession(row("old", 10)));
    QVERIFY(ok(im().syncSessionsIncrementally()));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/sync")), 0);
    QCOMPARE(storedSessionIds(), QStringList{"s_alice_bob"});
    // The full read left the cursor from the service's reply, and the change read below starts
    // from it with since=1.
    QCOMPARE(sessions().sessionSyncCursor, 1);

    // One reply adds x and deletes s_alice_bob. The deleted id carries spaces, so it must be
    // trimmed before it can match the stored row.
    QVERIFY(h_->answer(QStringLiteral("/sessions/sync"),
                       Json{{"code", 0},
                            {"data",
                             {{"list", Json::array({wireSession("x", 5)})},
                              {"deleted_session_ids", Json::array({" s_alice_bob "})},
                              {"cursor", 5},
                              {"has_more", true}}}}));
    QVERIFY(ok(im().syncSessionsIncrementally()));
    const Json sent = h_->service.requests(QStringLiteral("/sessions/sync"));
    QCOMPARE(sent.size(), 1u); // has_more is not followed
    QCOMPARE(sent[0]["query"], Json("since=1&limit=200"));
    QCOMPARE(storedSessionIds(), QStringList{"x"});
    QCOMPARE(listed(), QStringList{"x"});
    QCOMPARE(sessions().sessionSyncCursor, 5);
    QCOMPARE(storedCursor(), std::optional<qint64>(5));

    // A failed read changes nothing.
    QVERIFY(h_->answer(QStringLiteral("/sessions/sync"), Json{{"code", 1}}, 500));
    // The caller sees success even though the service answered 500; the cursor stays at 5, so the
    // same changes can be asked for again.
    QVERIFY(ok(im().syncSessionsIncrementally()));
    QCOMPARE(sessions().sessionSyncCursor, 5);
    QCOMPARE(listed(), QStringList{"x"});
  }

  void cursorOnlyGrows() {
    im().preferences()->setInt(QStringLiteral("session_sync_cursor_1001"), 7);
    // Before it was read, an advance lives in memory only.
    im().advanceSessionSyncCursor(9);
    QCOMPARE(storedCursor(), std::optional<qint64>(7));
    QVERIFY(awaitDone(im().loadSessionSyncCursor()));
    // Loading replaces the 9 held in memory with the stored 7, so the rule that the cursor only
    // grows holds from the load onwards.
    QCOMPARE(sessions().sessionSyncCursor, 7);
    // An equal or lower value is ignored; only 12, further down, moves the cursor, and now that it
    // has been loaded the advance is written to preferences too.
    im().advanceSessionSyncCursor(7);
    im().advanceSessionSyncCursor(3);
    QCOMPARE(sessions().sessionSyncCursor, 7);
    im().advanceSessionSyncCursor(12);
    QCOMPARE(storedCursor(), std::optional<qint64>(12));
    // A reset forgets it until it is read again.
    im().resetRuntimeState();
    // Only the copy in memory goes back to 0. The stored 12 stays, and the next load brings it
    // back.
    QCOMPARE(sessions().sessionSyncCursor, 0);
    QVERIFY(awaitDone(im().loadSessionSyncCursor()));
    QCOMPARE(sessions().sessionSyncCursor, 12);
  }

  void backfillFillsMissingPeers() {
    const auto unread = Json{{"unread_count", 2}};
    // The falling update times, 90, 80 and 70, set the order in which the sessions are asked
    // about, so the replies queued below reach a, mine and lost in turn.
    QVERIFY(storeSession(row("a", 90, unread)));
    QVERIFY(storeSession(row("mine", 80, unread)));
    QVERIFY(storeSession(row("lost", 70, unread)));
    // This row and the three after it must not be asked about: a group, a chat whose peer is
    // known, one with nothing unread, and a visitor's.
    QVERIFY(storeSession(row("group", 60, {{"type", "group"}, {"unread_count", 2}})));
    QVERIFY(storeSession(row("peer", 50, {{"peer_id", "p"}, {"unread_count", 2}})));
    QVERIFY(storeSession(row("read", 40)));
    QVERIFY(storeSession(row("visitor", 30, unread)));
    sessions().visitorSessionIds.insert(QStringLiteral("visitor"));
    // The user's own entry, with the id of the opened user; it must never be taken for the peer.
    const Json me{{"member_id", "1001"}, {"member_type", 1}, {"nickname", "Alice"}};
    const auto detail = [](const Json& members) {
      return Json{{"code", 0}, {"data", {{"session_type", 1}, {"members", members}}}};
    };
    // The first reply names a second member, whose id " p1 " is stored trimmed. The next lists
    // only the user and the last is a 404, so neither gives a peer.
    QVERIFY(
        h_->answer(QStringLiteral("/sessions/detail"),
                   detail(Json::array(
                       {me, {{"member_id", " p1 "}, {"member_type", 2}, {"nickname", "Bot"}}}))));
    QVERIFY(h_->answer(QStringLiteral("/sessions/detail"), detail(Json::array({me}))));
    QVERIFY(h_->answer(QStringLiteral("/sessions/detail"), Json::object(), 404));

    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // The rebuild's task ends before the backfill does, so the three paced detail reads have to be
    // driven to their end here.
    drainDetails(3);
    QStringList asked;
    for (const Json& r : h_->service.requests(QStringLiteral("/sessions/detail")))
      asked << QString::fromStdString(r["query"]);
    QCOMPARE(asked, (QStringList{"session_id=a", "session_id=mine", "session_id=lost"}));
    const Json a = storedSession(QStringLiteral("a"));
    QCOMPARE(a["peer_id"], Json("p1"));
    QCOMPARE(a["peer_type"], Json(2));
    QCOMPARE(a["peer_nickname"], Json("Bot"));
    // The peer shows in the published list without another rebuild by the test.
    QCOMPARE(im().findSession(QStringLiteral("a"))->peerId, QStringLiteral("p1"));
    QCOMPARE(im().findSession(QStringLiteral("mine"))->peerId, QString());

    // Each was answered for good: the next rebuild asks nobody.
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    h_->clock().advance(200000);
    // Real time for the event loop, so that a request sent by mistake would have reached the
    // service before the count is taken.
    QTest::qWait(100);
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 3);
  }

  void userChangeForgetsPinsAndDetails() {
    sessions().pendingPins.insert(QStringLiteral("s"), {true, 1});
    sessions().knownSessionTypes.insert(QStringLiteral("s"), QStringLiteral("group"));
    QVERIFY(storeSession(row("s", 1)));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // Fills the detail cache, so that the request after the reset can show whether the cache was
    // emptied.
    QVERIFY(settle(h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"))));
    // The user change is played by the reset alone; the database is not switched.
    im().resetRuntimeState();
    QVERIFY(sessions().pendingPins.isEmpty());
    QVERIFY(sessions().knownSessionTypes.isEmpty());
    QVERIFY(im().sessionList().isEmpty());
    auto again = h_->sessions->getSessionDetail(QStringLiteral("s_alice_bob"));
    QVERIFY(!again.isFinished()); // asked again, not served from the cache
    QVERIFY(settle(again));
    // One request before the reset and one after it.
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 2);
  }
};

// Q_OBJECT in a source file needs the .moc file included after the class, as is done below.
YORB_TEST(ImSessionSyncTest)
#include "ImSessionSyncTest.moc"
