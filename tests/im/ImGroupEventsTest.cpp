// Group events against the local service: who is removed decides between deleting the session
// and a local system message; renames and conversions follow into the store and re-sync the list.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "im/sessions/ImGroupEvents.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::store::LocalDb;

namespace {

// alice's sessions on the service: the group g1 (without a title of its own) and p1, which the
// service already lists as a group (it was converted).
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  // The loop goes by reference so that the edit lands in the document; accounts other than 1001
  // keep their default sessions.
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"] = Json::array(
        {Json{{"session_id", "g1"}, {"type", "group"}, {"title", ""}, {"updated_at", kT0}},
         Json{{"session_id", "p1"}, {"type", "group"}, {"title", "Pair"}, {"updated_at", kT0}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

// A session row for the local store. The conversion test passes "private" to have something to
// convert.
Json groupRow(const std::string& id, const std::string& type = "group") {
  return Json{{"session_id", id}, {"type", type}, {"title", "Team"}, {"updated_at", kT0}};
}

// The system messages stored for the session, oldest first.
std::vector<Json> systemMessages(const QString& sessionId) {
  // A failed read gives an empty list, just like a session without system messages.
  const auto out = awaitTask(LocalDb::getLatestMessages(sessionId, 100));
  std::vector<Json> found;
  if (out && out->ok())
    for (const Json& m : out->value())
      if (m.value("msg_type", 0) == 3) found.push_back(m);
  return found;
}

} // namespace

// Events are handed straight to applySessionSystemEvent, not sent as socket frames. Their effects
// are read from the session list, the local store, the removal marks and reasons, and the requests
// the service received. Each test starts with g1 stored and listed, holding one ordinary message.
class ImGroupEventsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<SessionHarness> h_;

  yorb::im::ImService& im() { return h_->im(); }
  bool apply(const char* session, const Json& payload) {
    return h_->settle(im().applySessionSystemEvent(QString::fromLatin1(session), payload));
  }
  bool listed(const char* id) { return im().findSession(QString::fromLatin1(id)).has_value(); }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(prepareLocalDb(home_));
    // The tests compare stored message text with these exact strings, so a changed entry here
    // needs the same change there.
    yorb::i18n::setTranslationTable({{"chat_system_member_removed", "A member left"},
                                     {"chat_system_member_role_changed", "Role changed"},
                                     {"chat_system_converted_to_group", "Now a group"}});
  }
  void init() {
    // The tests reuse ids such as g1 and count stored messages, so each one needs an empty
    // database.
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>(seed());
    QVERIFY(h_->ready());
    // The row is stored before the merge, because the merge is what brings it into the list.
    QVERIFY(storeSession(groupRow("g1")));
    QVERIFY(storeMessages({message("101", "g1", kT0, "hi")}));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // Guards the tests below: if g1 were never listed, a check that it is gone would prove
    // nothing.
    QVERIFY(listed("g1"));
  }
  void cleanup() {
    // The harness goes first, so the chat service no longer exists when the store leaves the
    // user's database.
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void whoIsRemovedDecides_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("reason"); // empty: the session stays
    QTest::addColumn<QString>("line");   // the system message; empty: none
    // The padding is deliberate: the id must be trimmed before it is compared with the signed-in
    // user's 1001.
    const Json me = Json::array({" 1001 "});
    const Json other = Json::array({"1002"});
    // A dissolve that names nobody applies to everyone, so the session goes.
    QTest::newRow("dissolve, nobody named")
        << Json{{"action", "dissolve"}, {"removed_user_ids", Json::array()}} << "dissolve"
        << "";
    QTest::newRow("dissolve, me") << Json{{"action", "dissolve"}, {"removed_user_ids", me}}
                                  << "dissolve"
                                  << "";
    // Naming only other users keeps the session, and unlike a remove, a dissolve then writes no
    // system message.
    QTest::newRow("dissolve, others")
        << Json{{"action", "dissolve"}, {"removed_user_ids", other}} << ""
        << "";
    QTest::newRow("remove, me") << Json{{"action", "remove"}, {"removed_user_ids", me}} << "removed"
                                << "";
    QTest::newRow("remove, others") << Json{{"action", "remove"}, {"removed_user_ids", other}} << ""
                                    << "A member left";
    // Without ids the event does not say who left. The service still lists g1 for alice, so the
    // session stays and the event reads as another member leaving.
    QTest::newRow("remove, nobody named, still a member") << Json{{"action", "remove"}} << ""
                                                          << "A member left";
    QTest::newRow("role") << Json{{"action", " role "}} << ""
                          << "Role changed";
    QTest::newRow("nickname") << Json{{"action", "nickname"}} << ""
                              << "";
    QTest::newRow("unknown action") << Json{{"action", "poke"}} << ""
                                    << "";
  }
  void whoIsRemovedDecides() {
    QFETCH(Json, payload);
    QFETCH(QString, reason);
    QFETCH(QString, line);
    QVERIFY(apply("g1", payload));
    QCOMPARE(listed("g1"), reason.isEmpty());
    QCOMPARE(im().sessionRemovalReason(QStringLiteral("g1")), reason);
    // The deletion mark and the removal reason go together: a session that stays has neither.
    QCOMPARE(im().deletedSessionMarks().contains("g1"), !reason.isEmpty());
    const auto lines = systemMessages(QStringLiteral("g1"));
    if (line.isEmpty()) {
      QVERIFY(lines.empty());
      return;
    }
    QCOMPARE(lines.size(), 1u);
    QCOMPARE(QString::fromStdString(lines[0].value("content", "")), line);
    // The id is made locally and its prefix tells it from the ids of ordinary messages, such as
    // "101".
    QVERIFY(QString::fromStdString(lines[0].value("msg_id", "")).startsWith("sys_evt_"));
    QCOMPARE(lines[0]["sender_id"], "0");
    // Not the open session: the preview and the unread count follow.
    QCOMPARE(im().findSession(QStringLiteral("g1"))->lastMessage, line);
    // The one unread is the system message; the setup's "hi" was written straight to the store and
    // adds nothing.
    QCOMPARE(im().findSession(QStringLiteral("g1"))->unreadCount, 1);
  }

  void removalWithoutIdsAsksTheServiceFirst() {
    // A group the service no longer lists for alice: its detail says 404.
    QVERIFY(storeSession(groupRow("g_gone")));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // Cleared so that the count below holds only the requests caused by the event.
    h_->clearRequests();
    QVERIFY(apply("g_gone", Json{{"action", "remove"}}));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 1);
    QVERIFY(!listed("g_gone"));
    // The reason differs from the "removed" of an event that names the user: here the loss of
    // access was learned from the service's answer.
    QCOMPARE(im().sessionRemovalReason(QStringLiteral("g_gone")), QStringLiteral("revoked"));
    QVERIFY(systemMessages(QStringLiteral("g_gone")).empty());
  }

  void renamesFollowIntoTheStore_data() {
    QTest::addColumn<Json>("title");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("resynced");
    // The title is trimmed to "Crew", and since the event brought it, the list is not fetched
    // again.
    QTest::newRow("new title") << Json(" Crew ") << "Crew" << false;
    // A blank title empties the stored one, and the list is requested to learn the current title;
    // an absent title does the same.
    QTest::newRow("blank") << Json("  ") << "" << true;
    QTest::newRow("absent") << Json() << "" << true;
    // A title equal to the session id counts as no title and is stored empty, but unlike a blank
    // one it causes no re-sync.
    QTest::newRow("the id") << Json("g1") << "" << false;
  }
  void renamesFollowIntoTheStore() {
    QFETCH(Json, title);
    QFETCH(QString, stored);
    QFETCH(bool, resynced);
    h_->clearRequests();
    Json payload{{"action", "rename"}};
    if (!title.is_null()) payload["title"] = title;
    QVERIFY(apply("g1", payload));
    // The "?" default keeps a missing title apart from an empty one, which three of the rows
    // expect.
    QCOMPARE(QString::fromStdString(storedSession("g1").value("title", "?")), stored);
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/list")) > 0, resynced);
    // Compared only without a re-sync, since after one the listed title can come from the service.
    if (!resynced) QCOMPARE(im().findSession(QStringLiteral("g1"))->title, stored);
    QVERIFY(systemMessages(QStringLiteral("g1")).empty());
    // A rename of a session that is neither listed nor open is ignored.
    QVERIFY(apply("g_unknown", payload));
    QVERIFY(storedSession("g_unknown").is_null());
  }

  void conversionMakesAGroupAndReSyncs() {
    // The store holds p1 as private while the service already lists it as a group, the state in
    // which a conversion event arrives.
    QVERIFY(storeSession(groupRow("p1", "private")));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    h_->clearRequests();
    QVERIFY(
        apply("p1", Json{{"action", "convert"}, {"title", "Pair"}, {"updated_at", 1766300001}}));
    QCOMPARE(storedSession("p1")["type"], "group");
    QCOMPARE(im().sessionTypeOf(QStringLiteral("p1")), QStringLiteral("group"));
    QVERIFY(h_->requestCount(QStringLiteral("/sessions/list")) > 0);
    const auto lines = systemMessages(QStringLiteral("p1"));
    QCOMPARE(lines.size(), 1u);
    QCOMPARE(lines[0]["content"], "Now a group");
    // The event's updated_at was in seconds: 1766300001 becomes 1766300001000 milliseconds as the
    // message's time.
    QCOMPARE(lines[0]["created_at"], 1766300001000);
  }

  void systemMessagesNeedAStoredOrListedSession() {
    // Neither listed nor stored: nothing is written.
    QVERIFY(apply("g_none", Json{{"action", "role"}}));
    QVERIFY(systemMessages(QStringLiteral("g_none")).empty());
    QVERIFY(storedSession("g_none").is_null());

    // Stored but not listed: restored into the list first.
    QVERIFY(storeSession(groupRow("g_stored")));
    QVERIFY(apply("g_stored", Json{{"action", "role"}, {"updated_at", 1766300002123}}));
    QVERIFY(listed("g_stored"));
    QCOMPARE(im().sessionTypeOf(QStringLiteral("g_stored")), QStringLiteral("group"));
    // This time was already in milliseconds, so it is kept digit for digit.
    QCOMPARE(systemMessages(QStringLiteral("g_stored"))[0]["created_at"], 1766300002123);

    // Two events, two messages with their own ids.
    QVERIFY(apply("g1", Json{{"action", "role"}}));
    // The same payload again: were the id derived from the payload alone, both events would share
    // one and the last check would fail.
    QVERIFY(apply("g1", Json{{"action", "role"}}));
    const auto lines = systemMessages(QStringLiteral("g1"));
    QCOMPARE(lines.size(), 2u);
    QVERIFY(lines[0]["msg_id"] != lines[1]["msg_id"]);
  }

  void accessProbes() {
    // Two probes at once ask once; a 403 without a code deletes the session like a 404.
    QVERIFY(h_->answer(QStringLiteral("/sessions/detail"), Json{{"msg", "no"}}, 403));
    // Both probes start before either is settled, and the second id is padded, so sharing one
    // request also depends on trimming the id.
    auto first = im().probeSessionAccess(QStringLiteral("g1"));
    auto second = im().probeSessionAccess(QStringLiteral(" g1 "));
    QVERIFY(h_->settle(first));
    QVERIFY(h_->settle(second));
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/detail")), 1);
    QVERIFY(!listed("g1"));
    QVERIFY(im().deletedSessionMarks().contains("g1"));
    // The revision counts removals, not callers: two probes ended in one removal.
    QCOMPARE(im().sessionRemovalRevisions().value("g1"), 1);

    // Any other failure changes nothing and is logged.
    QVERIFY(storeSession(groupRow("g2")));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QVERIFY(h_->answer(QStringLiteral("/sessions/detail"), Json{{"msg", "boom"}}, 500));
    // Capturing starts after the setup, so the count covers the failed probe alone.
    LogCapture log;
    QVERIFY(h_->settle(im().probeSessionAccess(QStringLiteral("g2"))));
    QVERIFY(listed("g2"));
    QVERIFY(!im().deletedSessionMarks().contains("g2"));
    QCOMPARE(log.count(QStringLiteral("Probe session access failed sid=g2 err=")), 1);
  }

  void eventTimes_data() {
    QTest::addColumn<Json>("updatedAt");
    // A value of -1 is not a time but a marker for rows that must fall back to the current time.
    QTest::addColumn<qint64>("expected");
    QTest::newRow("seconds") << Json(1766300000) << qint64(1766300000000);
    QTest::newRow("seconds as text") << Json("1766300000") << qint64(1766300000000);
    // The unit is told by size: 9999999999 is the last value taken as seconds and multiplied by
    // 1000, while 10000000000 is taken as milliseconds unchanged.
    QTest::newRow("largest seconds") << Json(9999999999LL) << qint64(9999999999000);
    QTest::newRow("milliseconds") << Json(10000000000LL) << qint64(10000000000);
    QTest::newRow("zero") << Json(0) << qint64(-1);
    QTest::newRow("negative") << Json(-5) << qint64(-1);
    QTest::newRow("missing") << Json() << qint64(-1);
  }
  void eventTimes() {
    QFETCH(Json, updatedAt);
    QFETCH(qint64, expected);
    // The current time is passed in, so the fallback for zero, negative and missing values can be
    // compared exactly.
    const qint64 now = 1766400000000;
    QCOMPARE(yorb::im::systemEventTimeMs(updatedAt, now), expected < 0 ? now : expected);
  }
};

YORB_TEST(ImGroupEventsTest)
#include "ImGroupEventsTest.moc"
