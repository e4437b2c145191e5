// The chat service's friend side on a scripted socket: the friend event cursor (loaded once per
// user, only growing, stored per user), friend_sync and its pages, friend events handed to the
// friend service, and the member revision of group sessions.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "contacts/FriendService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::contacts::FriendService;

// Raw JSON frames go into the chat service through onInboundFrame or the harness channel, and the
// outcome is read from the frames recorded as sent, the service's state and the integer kept in
// the preferences. Frames are handled asynchronously, so the main lane is settled before their
// results are checked. A test that needs a starting cursor stores it before anything loads one,
// because a loaded cursor is not read again until resetRuntimeState. The metatype lets data rows
// carry JSON values.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Fixed prefix plus user id; 1001 is the user the harness signs in by default.
const QString kAliceKey = QStringLiteral("friend_event_seq_1001");

// An empty optional means nothing is stored under the key, which is not the same as a stored 0.
std::optional<qint64> stored(ImHarness& h, const QString& key = kAliceKey) {
  return h.im->preferences()->getInt(key);
}

void store(ImHarness& h, qint64 value, const QString& key = kAliceKey) {
  h.im->preferences()->setInt(key, value);
}

// The sequence number and username are JSON so that a test can send the wrong type, such as 44 for
// the username or "5" for the number.
Json friendAdded(const char* userId, Json seq, Json username = "u") {
  return Json{{"event", "friend_added"},
              {"event_seq", std::move(seq)},
              {"friend", {{"user_id", userId}, {"username", std::move(username)}}}};
}

QStringList friendIds(const FriendService& service) {
  QStringList out;
  for (const auto& f : service.friends.items())
    out << f.userId;
  return out;
}

} // namespace

class ImFriendSyncTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Without the reset, a cursor stored by one test would be the floor of the next.
  void init() { yorb::core::Preferences::resetForTesting(); }

  // The cursor stands at 7 (stored) when the value arrives in a pushed friend_event.
  void advance_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("smaller") << Json(5) << qint64(7) << qint64(7);
    QTest::newRow("equal") << Json("7") << qint64(7) << qint64(7);
    // Text is trimmed and then read as a number, so " 12 " moves the cursor from 7 to 12.
    QTest::newRow("text") << Json(" 12 ") << qint64(12) << qint64(12);
    // The fraction is cut off, not rounded: 12.9 gives 12.
    QTest::newRow("float") << Json(12.9) << qint64(12) << qint64(12);
    QTest::newRow("not a number") << Json("twelve") << qint64(7) << qint64(7);
    QTest::newRow("missing") << Json() << qint64(7) << qint64(7);
  }
  void advance() {
    QFETCH(Json, value);
    QFETCH(qint64, cursor);
    QFETCH(qint64, stored);
    ImHarness h;
    h.registry.put(new FriendService);
    store(h, 7);
    // Before any friend_sync of the sign-in: the stored cursor is the floor, never a 0.
    Json event = friendAdded("u1", value);
    // The null row stands for an absent field, so the key is removed instead of being sent as JSON
    // null.
    if (value.is_null()) event.erase("event_seq");
    h.im->onInboundFrame(
        QString::fromStdString(Json{{"cmd", "friend_event"}, {"payload", event}}.dump()));
    QVERIFY(h.settleMainLane());
    // The friend is added in each row: an old, unreadable or missing number holds back the cursor,
    // not the event.
    QCOMPARE(friendIds(*h.registry.find<FriendService>()), QStringList{"u1"});
    QCOMPARE(h.im->friendEventSeq(), cursor);
    // The fetched value hides the helper of the same name, so the call needs the global scope.
    QCOMPARE(::stored(h), std::optional(stored));
  }

  void aPageAppliesWhatItCanReadAndPagesOn() {
    ImHarness h;
    auto* friends = h.registry.put(new FriendService);
    QVERIFY(h.connectAndAuthenticate());
    // Nobody requests this sync here; authenticating on the socket sends it.
    QTRY_COMPARE_WITH_TIMEOUT(h.record().sent("friend_sync").size(), size_t(1), 10000);
    QVERIFY(h.im->state().friendSyncInFlight);

    LogCapture log;
    // Two of the four entries are usable: u4 has a number as username, the third is plain text,
    // and u5 passes although its sequence number is text.
    const Json events = Json::array(
        {friendAdded("u3", 3), friendAdded("u4", 4, 44), "not an event", friendAdded("u5", "5")});
    h.channel().deliver(
        Json{{"cmd", "friend_sync_resp"},
             {"payload", {{"events", events}, {"has_more", true}, {"max_event_seq", 9}}}});
    QVERIFY(h.settleMainLane());
    // A newly added friend goes to the front, so the later u5 stands before u3.
    QCOMPARE(friendIds(*friends), (QStringList{"u5", "u3"}));
    // Only u4 logs a parse error; the plain text entry is dropped without one.
    QCOMPARE(log.matching("❌ Parse error: "),
             QStringList{"❌ Parse error: Friend.username expects text, got integer\n    at "
                         "ImService.handleFriendEvent"});
    // The page's end mark decides: its events reach 5 at most, but max_event_seq lifts the cursor
    // to 9, and the next page is asked from there.
    QCOMPARE(h.im->friendEventSeq(), qint64(9));
    QCOMPARE(stored(h), std::optional<qint64>(9));
    auto asked = h.record().sent("friend_sync");
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked.back()["payload"], Json({{"last_event_seq", "9"}}));

    // has_more only as the boolean; a smaller end mark leaves the cursor.
    h.channel().deliver(Json{{"cmd", "friend_sync_resp"},
                             {"payload", {{"has_more", "true"}, {"max_event_seq", 4}}}});
    QVERIFY(h.settleMainLane());
    QCOMPARE(h.record().sent("friend_sync").size(), size_t(2));
    QVERIFY(!h.im->state().friendSyncInFlight);
    QCOMPARE(h.im->friendEventSeq(), qint64(9));
  }

  void oneSyncWaitsForItsReply() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    QTRY_COMPARE_WITH_TIMEOUT(h.record().sent("friend_sync").size(), size_t(1), 10000);
    // The first sync is still unanswered, so this request finishes without sending a second frame.
    QVERIFY(yorb::test::finish(h.im->requestFriendSync()));
    QCOMPARE(h.record().sent("friend_sync").size(), size_t(1));

    // A refused send clears the mark, so the next request goes out.
    h.im->clearFriendSyncInFlight();
    h.record().failWrites = true;
    QVERIFY(yorb::test::finish(h.im->requestFriendSync()));
    QVERIFY(!h.im->state().friendSyncInFlight);
  }

  void withoutASocketNothingIsSentButTheCursorLoads() {
    ImHarness h;
    store(h, 31);
    // The harness is never connected here. The cursor must load all the same, and the in-flight
    // mark must stay clear, or it would hold back the next request.
    QVERIFY(yorb::test::finish(h.im->requestFriendSync()));
    QVERIFY(h.im->isFriendEventSeqLoaded());
    QCOMPARE(h.im->friendEventSeq(), qint64(31));
    QVERIFY(!h.im->state().friendSyncInFlight);
  }

  void theCursorFollowsTheSignedInUser() {
    ImHarness h;
    store(h, 40);
    store(h, 70, QStringLiteral("friend_event_seq_2002"));
    h.auth->signedIn = false;
    // Loading while signed out settles on 0 and still counts as loaded.
    QVERIFY(yorb::test::finish(h.im->loadFriendEventSeq()));
    QCOMPARE(h.im->friendEventSeq(), qint64(0));
    // Loaded once: signing in does not read it again before the reset.
    h.auth->signedIn = true;
    QVERIFY(yorb::test::finish(h.im->loadFriendEventSeq()));
    QCOMPARE(h.im->friendEventSeq(), qint64(0));

    // The reset clears the cursor in memory only; the stored 40 survives and is read by the next
    // load.
    h.im->resetRuntimeState();
    QVERIFY(!h.im->isFriendEventSeqLoaded());
    QVERIFY(yorb::test::finish(h.im->loadFriendEventSeq()));
    QCOMPARE(h.im->friendEventSeq(), qint64(40));

    h.im->resetRuntimeState();
    QCOMPARE(h.im->friendEventSeq(), qint64(0));
    // The user changes before the connection authenticates, so the sync that follows loads the 70
    // of user 2002.
    h.auth->userId = QStringLiteral("2002");
    QVERIFY(h.connectAndAuthenticate(Json{{"code", 0}, {"user_id", "2002"}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.record().sent("friend_sync").size(), size_t(1), 10000);
    QCOMPARE(h.record().sent("friend_sync")[0]["payload"], Json({{"last_event_seq", "70"}}));
    h.im->advanceFriendEventSeq(Json(71));
    QCOMPARE(stored(h, QStringLiteral("friend_event_seq_2002")), std::optional<qint64>(71));
    QCOMPARE(stored(h), std::optional<qint64>(40));
  }

  // Session ids are trimmed before counting, so " g1 " and "g1" make 2 for one session. The blank
  // id and the payload that is plain text count nowhere, and g3 adds one, which gives three
  // signals in all.
  void memberNoticesCountPerSession() {
    ImHarness h;
    QSignalSpy changes(h.im.get(), &yorb::im::ImService::groupMembersRevisionChanged);
    for (const Json& payload :
         {Json{{"session_id", " g1 "}, {"action", "add"}}, Json{{"session_id", "g1"}},
          Json{{"session_id", "  "}}, Json("g2"), Json{{"session_id", "g3"}, {"action", "Add"}}})
      h.im->onInboundFrame(QString::fromStdString(
          Json{{"cmd", "session_member_changed"}, {"payload", payload}}.dump()));
    QVERIFY(h.settleMainLane());
    QCOMPARE(h.im->groupMembersRevision(QStringLiteral("g1")), qint64(2));
    QCOMPARE(h.im->groupMembersRevision(QStringLiteral(" g1")), qint64(2));
    // Every notice counts, whatever its action.
    QCOMPARE(h.im->groupMembersRevision(QStringLiteral("g3")), qint64(1));
    QCOMPARE(h.im->groupMembersRevision(QStringLiteral("g2")), qint64(0));
    QCOMPARE(h.im->groupMembersRevision(QString()), qint64(0));
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.at(1), (QVariantList{QStringLiteral("g1"), qint64(2)}));
    h.im->resetRuntimeState();
    QCOMPARE(h.im->groupMembersRevision(QStringLiteral("g1")), qint64(0));
  }
};

YORB_TEST(ImFriendSyncTest)
#include "ImFriendSyncTest.moc"
