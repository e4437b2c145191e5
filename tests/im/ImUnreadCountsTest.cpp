// Unread counts: which count wins between the service's pushes and the user's own actions, the
// read positions of other members, the pull-sync snapshot, the totals and the badge.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "im/sessions/ImUnreadCounts.h"
#include "records/UnreadCountBounds.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <limits>

using namespace yorb::test;
using yorb::im::PendingReadState;
using yorb::im::SessionModel;
using yorb::store::LocalDb;

namespace {

// The count goes in as given, so a test can store one far outside the bound. Every row carries the
// same updated_at, so the rows differ just in id, count and muting.
Json row(const std::string& id, qint64 unread, bool muted = false) {
  return Json{{"session_id", id},
              {"type", "group"},
              {"updated_at", kT0},
              {"unread_count", unread},
              {"is_muted", muted}};
}

// Builds a list entry in memory without a store row behind it, which lets a test list a count such
// as -3 that no reading step has corrected.
SessionModel listed(const char* id, qint64 unread, bool muted = false) {
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.unreadCount = unread;
  s.isMuted = muted;
  return s;
}

} // namespace

// Each test gets an empty database for user 1001 and a new harness. That id matters:
// readPositionsOfMembers relies on "1001" being the user's own reader id.
class ImUnreadCountsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  yorb::im::ImSessionState& sessions() { return im().state().sessions; }
  // Listed counts come from the store, so rows written with storeSession appear in findSession
  // after this has finished.
  bool reload() { return awaitDone(im().loadAndMergeSessions(false)); }
  Json stored(const char* id) { return storedSession(QString::fromLatin1(id))["unread_count"]; }
  // -100 stands for a session that is not listed. No test expects it, so a missing entry fails the
  // comparison instead of passing for a count of 0.
  qint64 listedCount(const char* id) {
    const auto e = im().findSession(QString::fromLatin1(id));
    return e ? e->unreadCount : -100;
  }
  // -1 stands for no override, because 0 is a real one: it holds the count of a session the user
  // has opened at 0.
  qint64 overrideOf(const char* id) {
    const auto it = sessions().unreadOverrides.constFind(QString::fromLatin1(id));
    return it == sessions().unreadOverrides.cend() ? -1 : it->count;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
  }
  // The service goes first, while its user's database is still open; then the database is left
  // without a user.
  void cleanup() {
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  // The rows set a user action (an override or an open session) against pushed counts. The pending
  // read state ends with a push that reads as 0 and outlives the others.
  void pushedCountsAndOverrides_data() {
    QTest::addColumn<qint64>("override"); // -1: none
    QTest::addColumn<bool>("open");
    QTest::addColumn<Json>("counts"); // one unread_sync each; null: no unread_count
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("overrideAfter");
    QTest::addColumn<bool>("pendingAfter");
    // The service still reports 7 although the user has read the session, so override 0 wins and
    // both it and the pending read state stay for later pushes.
    QTest::newRow("opened earlier: 7 stores 0")
        << qint64(0) << false << Json{7} << qint64(0) << qint64(0) << true;
    // Traced: 7 is stored as 0 under the override; the pushed 0 agrees with it and removes both
    // override and pending state; 2 then meets no override and is stored as 2.
    QTest::newRow("0 ends the override, then 2 stores 2")
        << qint64(0) << false << Json{7, 0, 2} << qint64(2) << qint64(-1) << false;
    QTest::newRow("marked unread keeps 1 through 4")
        << qint64(1) << false << Json{4} << qint64(1) << qint64(1) << true;
    // Being open is enough to hold the count at 0 without an override. The pending state stays,
    // since the service itself said 5 and not 0.
    QTest::newRow("the open session stays 0")
        << qint64(-1) << true << Json{5} << qint64(0) << qint64(-1) << true;
    // A frame without unread_count acts as a pushed 0, so it even ends a marked-unread override of
    // 1.
    QTest::newRow("no count is 0")
        << qint64(1) << false << Json{nullptr} << qint64(0) << qint64(-1) << false;
    // The count comes as text: "-3" is read as a number, raised to 0, and then ends the pending
    // state as a real 0 would.
    QTest::newRow("a negative count is 0")
        << qint64(-1) << false << Json{"-3"} << qint64(0) << qint64(-1) << false;
    QTest::newRow("plain push") << qint64(-1) << false << Json{6} << qint64(6) << qint64(-1)
                                << true;
  }
  void pushedCountsAndOverrides() {
    QFETCH(qint64, override);
    QFETCH(bool, open);
    QFETCH(Json, counts);
    QFETCH(qint64, count);
    QFETCH(qint64, overrideAfter);
    QFETCH(bool, pendingAfter);
    // The stored count starts at 3, which no data row expects, so a push that was not applied
    // cannot pass. Session t is the bystander and has to keep its 9.
    QVERIFY(storeSession(row("s", 3)));
    QVERIFY(storeSession(row("t", 9)));
    QVERIFY(reload());
    if (override >= 0) sessions().unreadOverrides.insert("s", {override});
    if (open) im().state().messages.currentSessionId = QStringLiteral("s");
    // The stored pending states are loaded before one is put in by hand, so the entry looked for
    // at the end is the test's own.
    QVERIFY(awaitDone(im().loadPendingReadStates()));
    sessions().pendingReadStates.insert("s", PendingReadState{"5", 1, 0, "5"});
    for (const Json& n : counts) {
      // The blanks around the id have to be trimmed, or the push would miss session s.
      Json payload{{"session_id", " s "}};
      if (!n.is_null()) payload["unread_count"] = n;
      im().applyUnreadSync(payload);
    }
    QCOMPARE(stored("s"), Json(count));
    QCOMPARE(listedCount("s"), count);
    QCOMPARE(overrideOf("s"), overrideAfter);
    QCOMPARE(sessions().pendingReadStates.contains("s"), pendingAfter);
    QCOMPARE(stored("t"), Json(9));
  }

  void readPositionsOfMembers() {
    QVERIFY(storeSession(row("s", 3)));
    QVERIFY(reload());
    // Returns the session's read revision after the frame. A step of one means the position was
    // accepted; an unchanged number means the frame was ignored.
    const auto sync = [&](const char* reader, const Json& last, const Json& unread = nullptr) {
      Json payload{{"session_id", "s"}, {"reader_id", reader}, {"last_read_msg_id", last}};
      if (!unread.is_null()) payload["unread_count"] = unread;
      im().applySessionReadSync(payload);
      return im().readRevisions().value("s");
    };
    QCOMPARE(sync("1002", "10", 0), qint64(1)); // another reader: no count
    QCOMPARE(stored("s"), Json(3));
    QCOMPARE(sync("1002", " 10 "), qint64(1)); // not newer
    // Positions compare as numbers: 9 is below 10, while as text "9" would come after "10" and
    // move the reader back.
    QCOMPARE(sync("1002", 9), qint64(1));
    QCOMPARE(sync("1002", "abc"), qint64(1));
    // A position without a reader is dropped even though 20 is newer than 10.
    QCOMPARE(sync("", "20"), qint64(1));
    QCOMPARE(sync("1002", 100), qint64(2)); // 100 follows 10 as a number
    // The position came as the number 100 and is kept as text.
    QCOMPARE(sessions().readerPositions.value("s").value("1002"), QStringLiteral("100"));
    // The revision counts per session and not per reader, so the user's own first position takes
    // it from 2 to 3. Without a count in the frame the stored 3 stays.
    QCOMPARE(sync("1001", "11"), qint64(3)); // own, without a count
    QCOMPARE(stored("s"), Json(3));
    // A count is taken over when the reader is the user: the same 0 from reader 1002 above left
    // the stored 3 alone.
    QCOMPARE(sync("1001", "12", 0), qint64(4));
    QCOMPARE(stored("s"), Json(0));
    QCOMPARE(listedCount("s"), qint64(0));
  }

  // Covers which page's snapshot counts, and how sessions that are missing, open, overridden or
  // new come out of it.
  void pullSnapshotReplacesCountsOnItsLastPage() {
    const std::pair<const char*, int> rows[] = {{"a", 3}, {"b", 2}, {"o", 2}, {"s", 0}, {"t", 5}};
    for (const auto& [id, n] : rows)
      QVERIFY(storeSession(row(id, n)));
    // Session s was marked unread and t was opened earlier; both overrides have to outlast the
    // snapshot.
    sessions().unreadOverrides.insert("s", {1});
    sessions().unreadOverrides.insert("t", {0});
    im().state().messages.currentSessionId = QStringLiteral("o");

    // Session b is left out on purpose. The entries "x", " " and "z" have a negative count, a
    // blank id and an unreadable count, and none of them may create a row.
    const Json snapshot{{"a", 4}, {"o", 6}, {"t", 2}, {"new", 3}, {"x", -1}, {" ", 2}, {"z", "?"}};
    QVERIFY(
        awaitDone(im().applyUnreadSnapshot({{"unread_snapshot", snapshot}, {"has_more", true}})));
    // The last page brings no snapshot of its own. The one on the earlier page was not kept for
    // it, so a still has 3.
    QVERIFY(awaitDone(im().applyUnreadSnapshot({{"has_more", false}})));
    QCOMPARE(stored("a"), Json(3));

    // A page without has_more counts as the last. Now a goes from 3 to 4, b is missing and drops
    // to 0, o is open and takes 0 instead of 6, s keeps its override of 1, t keeps 0 against 2,
    // and "new" gets a row with 3.
    QVERIFY(awaitDone(im().applyUnreadSnapshot({{"unread_snapshot", snapshot}})));
    QCOMPARE(stored("a"), Json(4));
    QCOMPARE(stored("b"), Json(0));
    QCOMPARE(stored("o"), Json(0));
    QCOMPARE(stored("s"), Json(1));
    QCOMPARE(stored("t"), Json(0));
    QCOMPARE(stored("new"), Json(3));
    QVERIFY(storedSession("x").is_null());
    QCOMPARE(storedSessionIds(), (QStringList{"a", "b", "new", "o", "s", "t"}));

    // An empty snapshot is still a snapshot: every session is missing from it and falls to 0,
    // except s, which its override holds at 1.
    QVERIFY(awaitDone(im().applyUnreadSnapshot({{"unread_snapshot", Json::object()}})));
    for (const char* id : {"a", "b", "new", "o", "t"})
      QCOMPARE(stored(id), Json(0));
    QCOMPARE(stored("s"), Json(1));
  }

  void localCounts() {
    QVERIFY(storeSession(row("s", 3)));
    QVERIFY(storeSession(row("o", 3)));
    QVERIFY(reload());
    QVERIFY(awaitDone(im().setUnreadCount(" s ", 5)));
    QCOMPARE(stored("s"), Json(5));
    QCOMPARE(listedCount("s"), qint64(5));
    // This call is not awaited, so the list and the override are compared here, and the stored 1
    // after the next awaited write.
    im().markSessionUnread("s");
    QCOMPARE(listedCount("s"), qint64(1));
    QCOMPARE(overrideOf("s"), qint64(1));
    // The override also beats a count set locally: 8 is asked for and 1 is stored.
    QVERIFY(awaitDone(im().setUnreadCount("s", 8)));
    QCOMPARE(stored("s"), Json(1));
    im().state().messages.currentSessionId = QStringLiteral("o");
    QVERIFY(awaitDone(im().setUnreadCount("o", 4)));
    QCOMPARE(stored("o"), Json(0));
    QCOMPARE(listedCount("o"), qint64(0));
  }

  // Counts from the service are outside input: whatever arrives, each stored and listed count
  // stays within the bound and the totals never wrap below zero.
  void hostileCountsThroughTheFrames_data() {
    QTest::addColumn<QString>("cmd");    // unread_sync: one frame per count; else one pull snapshot
    QTest::addColumn<QString>("counts"); // JSON text: the exact numbers as they come
    QTest::addColumn<Json>("expected");  // session -> stored and listed count
    QTest::addColumn<qint64>("total");   // unmuted
    // The expected values are written in terms of the bound, so the cases follow it if it changes.
    constexpr qint64 max = yorb::im::kMaxUnreadCount;
    const QString sync = QStringLiteral("unread_sync");
    const QString pull = QStringLiteral("pull_sync_resp");
    // Added as plain 64-bit numbers these two would wrap to -2, so the total needs a limit of its
    // own besides the one on each count.
    const QString twoMaxima = R"({"a": 9223372036854775807, "b": 9223372036854775807})";
    QTest::newRow("two 64-bit maxima") << sync << twoMaxima << Json{{"a", max}, {"b", max}} << max;
    QTest::newRow("two 64-bit maxima, snapshot")
        << pull << twoMaxima << Json{{"a", max}, {"b", max}} << max;
    // Three ways past the signed range: the largest unsigned 64-bit integer, a floating-point
    // number and digits in a string. Session m is muted, so it is missing from the expected total.
    const QString wide = R"({"a": 18446744073709551615, "b": 1e30, "m": "9223372036854775807"})";
    QTest::newRow("beyond 64 bits")
        << sync << wide << Json{{"a", max}, {"b", max}, {"m", max}} << max;
    QTest::newRow("beyond 64 bits, snapshot")
        << pull << wide << Json{{"a", max}, {"b", max}, {"m", max}} << max;
    // The first number is the lowest signed 64-bit value. The total stays 0 although m has 4,
    // because m is muted.
    const QString negative = R"({"a": -9223372036854775808, "b": -1, "m": 4})";
    QTest::newRow("negative") << sync << negative << Json{{"a", 0}, {"b", 0}, {"m", 4}}
                              << qint64(0);
    QTest::newRow("negative, snapshot")
        << pull << negative << Json{{"a", 0}, {"b", 0}, {"m", 4}} << qint64(0);
    // a and b add up to exactly the bound, (max - 1) + 1, which must pass uncut, while m is one
    // above it and is cut to max.
    const QString atBound =
        QStringLiteral(R"({"a": %1, "b": %2, "m": %3})").arg(max - 1).arg(1).arg(max + 1);
    QTest::newRow("a sum at the bound")
        << sync << atBound << Json{{"a", max - 1}, {"b", 1}, {"m", max}} << max;
    // Each count is within the bound, but (max - 1) + 2 is one past it, so here the sum is what
    // gets cut.
    const QString above = QStringLiteral(R"({"a": %1, "b": 2, "m": 3})").arg(max - 1);
    QTest::newRow("a sum past the bound, snapshot")
        << pull << above << Json{{"a", max - 1}, {"b", 2}, {"m", 3}} << max;
  }
  void hostileCountsThroughTheFrames() {
    QFETCH(QString, cmd);
    QFETCH(QString, counts);
    QFETCH(Json, expected);
    QFETCH(qint64, total);
    for (const char* id : {"a", "b"})
      QVERIFY(storeSession(row(id, 0)));
    QVERIFY(storeSession(row("m", 0, true)));
    QVERIFY(reload());
    QVERIFY(h_->connectAndAuthenticate());
    // Parsed here from text, so numbers too wide for a qint64 reach the frame in the form the JSON
    // parser gives them.
    const Json given = Json::parse(counts.toStdString());
    if (cmd == u"unread_sync") {
      for (const auto& [id, n] : given.items())
        h_->channel().deliver(
            Json{{"cmd", "unread_sync"}, {"payload", {{"session_id", id}, {"unread_count", n}}}});
    } else {
      h_->channel().deliver(
          Json{{"cmd", "pull_sync_resp"},
               {"payload", {{"messages", Json::array()}, {"unread_snapshot", given}}}});
    }
    // The frames' work has to finish before the reload, which then lists the counts from the store
    // instead of those the frames left in memory.
    QVERIFY(h_->settleMainLane());
    QVERIFY(reload());
    for (const auto& [id, n] : expected.items()) {
      QCOMPARE(stored(id.c_str()), n);
      QCOMPARE(listedCount(id.c_str()), n.get<qint64>());
    }
    QCOMPARE(im().totalUnreadCount(), total);
    // With muted sessions included the sum can only be equal or larger; a wrapped one would come
    // out below the total.
    QVERIFY(im().sumUnreadCounts(true) >= total);
  }

  // A count an earlier version stored too large is read within the bound, and a new message on
  // it neither wraps nor leaves an integer column holding something else.
  void hostileCountsInTheStore() {
    constexpr qint64 max = yorb::im::kMaxUnreadCount;
    QVERIFY(storeSession(row("a", std::numeric_limits<qint64>::max())));
    QVERIFY(storeSession(row("b", std::numeric_limits<qint64>::max())));
    // Exactly at the bound, so the increment below would take it one past if it were not held.
    QVERIFY(storeSession(row("c", max)));
    QVERIFY(reload());
    // Reading alone brings the listed count within the bound; a has had no new message.
    QCOMPARE(listedCount("a"), max);
    QCOMPARE(im().totalUnreadCount(), max);
    QVERIFY(awaitTask(LocalDb::incrementUnread(QStringLiteral("b"))));
    QVERIFY(awaitTask(LocalDb::incrementUnread(QStringLiteral("c"))));
    // The increment also repairs the stored value: b drops from the 64-bit maximum to the bound.
    QCOMPARE(stored("b"), Json(max));
    QCOMPARE(stored("c"), Json(max));
    QVERIFY(reload());
    QCOMPARE(listedCount("b"), max);
    QCOMPARE(im().sumUnreadCounts(true), max);
  }

  // Only a counts toward the total of 2: m is muted, o is open, n is negative and taken as 0, and
  // z is 0. Including muted sessions adds m's 5 and gives 7.
  void totalsAndBadge() {
    im().sessionList().assign(
        {listed("a", 2), listed("m", 5, true), listed("o", 4), listed("n", -3), listed("z", 0)});
    im().state().messages.currentSessionId = QStringLiteral("o");
    QCOMPARE(im().totalUnreadCount(), qint64(2));
    QCOMPARE(im().sumUnreadCounts(true), qint64(7));

    // The signal carries the count and a flag, which is false for a plain refresh and true for the
    // forced one.
    QSignalSpy badge(&im(), &yorb::im::ImService::appBadgeRequested);
    im().refreshBadge();
    QCOMPARE(badge.size(), 1);
    QCOMPARE(badge.takeFirst(), (QVariantList{qint64(2), false}));
    // From here until syncBadgeIfDirty no plain refresh emits, neither the direct call nor the one
    // that follows the pushed count.
    im().markBadgeDirty();
    im().refreshBadge();
    im().applyUnreadSync({{"session_id", "a"}, {"unread_count", 1}});
    QCOMPARE(badge.size(), 0); // plain refreshes wait for the forced one
    // The forced refresh reports the count of now, 1, and clears the mark, so the second call has
    // nothing to send.
    QVERIFY(awaitDone(im().syncBadgeIfDirty()));
    QCOMPARE(badge.takeFirst(), (QVariantList{qint64(1), true}));
    QVERIFY(awaitDone(im().syncBadgeIfDirty()));
    QCOMPARE(badge.size(), 0);
    // With the mark gone, a pushed count refreshes the badge by itself again.
    im().applyUnreadSync({{"session_id", "a"}, {"unread_count", 3}});
    QCOMPARE(badge.takeFirst(), (QVariantList{qint64(3), false}));
  }
};

YORB_TEST(ImUnreadCountsTest)
#include "ImUnreadCountsTest.moc"
