// Presence: the user's own viewing and composing announcements with their repeats, the pushed
// activities of the session's members, their expiry, and what is announced again after an
// authentication.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/sessions/AgentPresenceStore.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::SessionActivity;

namespace {

// T: a time well before the fake clock's start (1766300000123).
constexpr qint64 kT = 1766300000000;

} // namespace

// Drives the chat service through a scripted socket and a fake clock, and checks which presence
// frames it sends and which activities of others it keeps. Each test, and each data row, gets a
// new harness from init(), so timers, sockets and activities never carry over. Outgoing behaviour
// is read with announced(), which empties the record as it reads; incoming behaviour is read with
// activitiesOf(), after settleMainLane() where frames were delivered through the channel. Time
// moves only through advance(), so a repeat or an expiry can be placed to the millisecond.
class ImPresenceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }

  // The session_activity_set frames sent since the last call, as "session kind on|off".
  QStringList announced() {
    QStringList out;
    for (const auto& record : h_->records) {
      for (const Json& f : record->sent("session_activity_set")) {
        const Json& p = f["payload"];
        out << QString::fromStdString(p["session_id"].get<std::string>() + " " +
                                      p["kind"].get<std::string>() +
                                      (p["active"].get<bool>() ? " on" : " off"));
      }
      // Clearing is what makes each call report only new frames. It drops frames of every command,
      // so a test that wants another command's frames has to read them before calling announced().
      record->written.clear();
    }
    return out;
  }
  // The activities of a session as "actor:kind", in list order.
  QStringList activitiesOf(const QString& sessionId) {
    QStringList out;
    // value() gives an empty list for an unknown session, so this can't tell a missing entry from
    // an empty one; tests that care also ask contains().
    for (const SessionActivity& a : im().sessionActivities().value(sessionId))
      out << a.actorId + u':' + a.kind;
    return out;
  }

private Q_SLOTS:
  void init() {
    h_ = std::make_unique<ImHarness>();
    // No pong ever comes from the scripted socket: keep the silence check from closing it.
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    // Discards whatever signing in announced, so that each test's first announced() holds only its
    // own frames.
    announced();
  }
  void cleanup() { h_.reset(); }

  void viewingIsAnnouncedAndRepeated() {
    // The padded id is sent trimmed, as the expected "A" shows.
    im().startViewing(" A ");
    QCOMPARE(announced(), QStringList{"A viewing on"});
    h_->clock->advance(4000);
    QCOMPARE(announced(), QStringList{"A viewing on"});
    // Only one session is viewed at a time: the old one is ended before the new one is announced,
    // and A's repeat stops with it, so the next 8 s hold B's two repeats (4 s and 8 s) and nothing
    // for A.
    im().startViewing("B");
    QCOMPARE(announced(), (QStringList{"A viewing off", "B viewing on"}));
    h_->clock->advance(8000);
    QCOMPARE(announced(), (QStringList{"B viewing on", "B viewing on"}));
    im().startViewing("B"); // already viewed, its timer running
    QCOMPARE(announced(), QStringList());
    im().stopViewing();
    QCOMPARE(announced(), QStringList{"B viewing off"});
    // A second stop has nothing to end and sends no second "off".
    im().stopViewing();
    h_->clock->advance(8000);
    QCOMPARE(announced(), QStringList());
  }

  void composingIsRepeatedUntilIdle() {
    im().setComposing("A", true);
    QCOMPARE(announced(), QStringList{"A composing on"});
    // The repeat comes every 2 s, so 3 s hold exactly one, at 2 s.
    h_->clock->advance(3000);
    QCOMPARE(announced(), QStringList{"A composing on"});
    // Typing again only moves the idle limit.
    im().setComposing("A", true);
    QCOMPARE(announced(), QStringList());
    // Repeats at 4 s, 6 s, ... 62 s; the idle limit is 60 s after the second notice (3 s).
    h_->clock->advance(59999);
    // From 3 s to 62.999 s the repeats at 4, 6, ... 62 s fall due: (62 - 4) / 2 + 1 = 30. One more
    // millisecond reaches the idle limit at 63 s.
    QCOMPARE(announced(), QStringList(30, QStringLiteral("A composing on")));
    h_->clock->advance(1);
    QCOMPARE(announced(), QStringList{"A composing off"});
    h_->clock->advance(10000);
    QCOMPARE(announced(), QStringList());

    im().setComposing("A", true);
    im().setComposing("B", true);
    // Ending with an empty id ends whichever session is being composed in, here B; starting B had
    // already ended A.
    im().setComposing("", false);
    QCOMPARE(announced(), (QStringList{"A composing on", "A composing off", "B composing on",
                                       "B composing off"}));
  }

  void refusedForcedAnnouncementReconnects() {
    im().disconnect();
    im().setAutoReconnect(true);
    im().setEndpoint(QStringLiteral("ws://chat.test/ws"));
    QVERIFY(!h_->connection().reconnectTimer.isPending());
    // A plain send that is refused leaves the reconnect timer alone; startViewing() forces its
    // announcement and so schedules one.
    im().sendSessionActivity("A", true, "viewing");
    QVERIFY(!h_->connection().reconnectTimer.isPending());
    im().startViewing("A");
    QVERIFY(h_->connection().reconnectTimer.isPending());

    // Composing: the first, forced announcement reconnects; its refused repeats do not.
    h_->connection().reconnectTimer.cancel();
    im().setComposing("B", true);
    QVERIFY(h_->connection().reconnectTimer.isPending());
    h_->connection().reconnectTimer.cancel();
    // Viewing is ended first so that the 4 s below hold only composing repeats, at 2 s and 4 s.
    im().stopViewing();
    h_->clock->advance(4000);
    QVERIFY(!h_->connection().reconnectTimer.isPending());
  }

  void pushedActivities_data() {
    QTest::addColumn<Json>("frames");
    QTest::addColumn<QStringList>("shown");
    const auto sync = [](Json activity) {
      activity["session_id"] = "s";
      return Json{{"cmd", "session_activity_sync"}, {"payload", activity}};
    };
    const auto list = [](Json activities, const char* session = "s") {
      return Json{{"cmd", "session_activity_list_resp"},
                  {"payload", {{"session_id", session}, {"activities", activities}}}};
    };
    const auto composing = [](const char* actor, qint64 at, bool active = true) {
      return Json{{"session_id", "s"}, {"kind", "composing"},   {"active", active},
                  {"actor_id", actor}, {"actor_type", "human"}, {"updated_at", at}};
    };
    // The end at kT outweighs any entry for the same actor that isn't newer: 7 at kT is dropped,
    // while 8 at the same kT stays because the end belongs to 7 alone.
    QTest::newRow("an ended composing does not come back with an older list")
        << Json{sync(composing("7", kT, false)),
                list({composing("7", kT), composing("8", kT), composing("9", kT + 1)})}
        << QStringList{"8:composing", "9:composing"};
    QTest::newRow("a newer composing after the end shows")
        << Json{sync(composing("7", kT, false)), list({composing("7", kT + 1)})}
        << QStringList{"7:composing"};
    // kT lies before the fake clock's start, so the second frame has already expired on arrival.
    // It still takes away the first, which had no expiry.
    QTest::newRow("an expired activity removes and adds nothing")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}}),
                sync(
                    {{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}, {"expires_at", kT}})}
        << QStringList();
    // The last frame replaces the first although its time is older (1 against 3). The order shows
    // it: viewing at 1 now sorts before thinking at 2, where the old viewing at 3 would have come
    // after.
    QTest::newRow("kinds coexist, one kind replaces itself, by update time")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}, {"updated_at", 3}}),
                sync(
                    {{"kind", "thinking"}, {"active", true}, {"actor_id", "7"}, {"updated_at", 2}}),
                sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}, {"updated_at", 1}})}
        << QStringList{"7:viewing", "7:thinking"};
    QTest::newRow("active as text is inactive")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}}),
                sync({{"kind", "viewing"}, {"active", "true"}, {"actor_id", "7"}})}
        << QStringList();
    QTest::newRow("a whole-number id is its integer")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", 42.0}})}
        << QStringList{"42:viewing"};
    QTest::newRow("an empty list removes the session's entry")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}}), list({})}
        << QStringList();
    QTest::newRow("a list without session id is ignored")
        << Json{sync({{"kind", "viewing"}, {"active", true}, {"actor_id", "7"}}),
                list({composing("8", kT)}, " ")}
        << QStringList{"7:viewing"};
  }
  void pushedActivities() {
    QFETCH(Json, frames);
    QFETCH(QStringList, shown);
    for (const Json& f : frames)
      h_->channel().deliver(f);
    // Delivered frames are handled on the main lane, so the activities may be read only once it
    // has settled.
    QVERIFY(h_->settleMainLane());
    QCOMPARE(activitiesOf("s"), shown);
    // A session without activities must have no entry at all, not an empty list.
    QCOMPARE(im().sessionActivities().contains("s"), !shown.isEmpty());
  }

  void activitiesExpireAndOthersComposing() {
    const qint64 now = h_->clock->nowMs();
    const auto activity = [&](const char* actor, const char* type, qint64 expiresAt) {
      SessionActivity a;
      a.sessionId = QStringLiteral("s");
      a.kind = QStringLiteral("composing");
      a.active = true;
      a.actorId = QString::fromLatin1(actor);
      a.actorType = QString::fromLatin1(type);
      a.expiresAt = expiresAt;
      return a;
    };
    im().applySessionActivity(activity("1001", "human", now + 1000)); // the user's own
    im().applySessionActivity(activity("1001", "agent", now + 5000));
    im().applySessionActivity(activity("8", "human", 0));
    // The user's own entry is left out, but an agent with the same id 1001 counts as someone else:
    // three applied, two returned.
    QCOMPARE(im().othersComposing(" s ").size(), 2);
    QVERIFY(im().hasLiveActivity("s"));
    // An activity is gone at the very millisecond of its expiry: the user's own ends at now +
    // 1000. An expiry of 0 means none, so 8 stays.
    h_->clock->advance(1000);
    QCOMPARE(activitiesOf("s"), (QStringList{"1001:composing", "8:composing"}));
    // The "actor:kind" text is the same for both 1001 entries; only the type proves that the
    // agent's is the one left.
    QCOMPARE(im().sessionActivities().value("s").at(0).actorType, QStringLiteral("agent"));
    // `now` is the start time, by this point 1 s in the past, so this update removes 8. The
    // agent's entry then ends at now + 5000, emptying the session.
    im().applySessionActivity(activity("8", "human", now));
    h_->clock->advance(4000);
    QVERIFY(!im().sessionActivities().contains("s"));
    QVERIFY(!im().hasLiveActivity("s"));
  }

  void theOpenSessionIsAnnouncedAfterAuthentication() {
    im().state().messages.currentSessionId = QStringLiteral(" A ");
    im().setComposing("A", true);
    im().startViewing("A");
    announced();
    im().closeChannel();
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    // Read before announced(), which would clear these frames too.
    const auto lists = h_->record().sent("session_activity_list");
    QCOMPARE(lists.size(), size_t(1));
    QCOMPARE(lists[0]["payload"], Json({{"session_id", "A"}}));
    QCOMPARE(announced(), (QStringList{"A composing on"}));
    // Viewing was running for A: its repeat goes on without a second announcement.
    h_->clock->advance(4000);
    // contains() rather than an exact list, since composing repeats in the same 4 s.
    QVERIFY(announced().contains("A viewing on"));

    im().state().messages.currentSessionId = QString();
    im().resetRuntimeState();
    QVERIFY(im().sessionActivities().isEmpty());
    // Long enough for every repeat and the composing idle limit to have fired; the reset ends them
    // without sending an "off".
    h_->clock->advance(60000);
    QCOMPARE(announced(), QStringList());
  }

  // An agent reported online over the socket counts as online until its lease ends; a runtime
  // reset forgets it.
  void agentStateSyncReachesThePresence() {
    // The reference is used again after the reset, so the store has to be cleared in place, not
    // replaced.
    const yorb::im::AgentPresenceStore& presence = im().agentPresence();
    const Json extra{
        {"lease_until", h_->clock->nowMs() + 30000}, {"connected", true}, {"connection_epoch", 3}};
    h_->channel().deliver(
        Json{{"cmd", "agent_state_sync"},
             {"seq", 9},
             {"payload", {{"agent_id", " a1 "}, {"state", "online"}, {"extra", extra}}}});
    QVERIFY(h_->settleMainLane());
    QVERIFY(im().isAgentOnline("a1"));
    QCOMPARE(presence.agentPresenceRevision.value(), qint64(1));

    // One millisecond past the 30 s lease. The store turns the agent offline by itself, which
    // counts as a second revision, and with no lease left its timer isn't armed again.
    h_->clock->advance(30001);
    QVERIFY(!im().isAgentOnline("a1"));
    QCOMPARE(presence.agentPresence().value("a1").state, QStringLiteral("offline"));
    QCOMPARE(presence.agentPresenceRevision.value(), qint64(2));
    QVERIFY(!presence.leaseTimerArmed());

    im().resetRuntimeState();
    QVERIFY(!presence.hasEntry("a1"));
    QCOMPARE(presence.agentPresenceRevision.value(), qint64(0));
  }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in the same unit.
YORB_TEST(ImPresenceTest)
#include "ImPresenceTest.moc"
