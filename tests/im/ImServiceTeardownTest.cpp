// Destroying the chat service while frames wait on both lanes and work of its parts is suspended:
// a part's destruction wakes what awaited it, and nothing woken may reach a part that is gone or
// going, start a queued frame, or send.
#include "ImTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/ImAgentQueue.h"
#include "agentrun/ImAgentRun.h"
#include "agentrun/LocalInferenceRelay.h"
#include "connector/remote/AgentHostFileRequests.h"
#include "im/ImPart.h"
#include "im/connection/ImAuthHandshake.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImConnection.h"
#include "im/connection/ImFrameSender.h"
#include "im/connection/ImHeartbeat.h"
#include "im/connection/ImInboundRouter.h"
#include "im/connection/ImInboxCursor.h"
#include "im/connection/ImPostAuthSteps.h"
#include "im/connection/ImPullSyncPages.h"
#include "im/connection/ImReplyMatcher.h"
#include "im/connection/ImRequestCompleter.h"
#include "im/messages/ImOpenMessageList.h"
#include "im/messages/ImOutbox.h"
#include "im/messages/ImPushedMessages.h"
#include "im/messages/ImSessionWindow.h"
#include "im/messages/ImStreamReplies.h"
#include "im/sessions/ImSessionActions.h"
#include "im/sessions/ImSessionLifecycle.h"
#include "im/sessions/ImSessionList.h"
#include "im/sessions/ImSessionReads.h"
#include "im/sessions/ImSessionSync.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::core::Task;
using yorb::im::ImInboundFrame;
using yorb::im::ImPart;
using yorb::im::ImRequestCompleter;
using yorb::im::ImService;

namespace {

// Work of `owner` that waits for a gate nobody opens.
Task<void> holdOn(QObject* owner, ImRequestCompleter<void> gate) {
  // The work belongs to `owner` from here on, so the destruction of that part is what can end the
  // wait below; the gate itself stays shut.
  co_await yorb::core::bindTo(owner);
  co_await gate;
}

// Work of one part awaiting work of another, then calling into the service as the parts do.
Task<void> awaitThenReach(ImService* im, QObject* owner, Task<void> awaited) {
  co_await yorb::core::bindTo(owner);
  // The ticket is taken before the wait, because the check after it must compare the service as it
  // was then with the service at wake-up. Taken after the wait, it would be current by definition.
  const yorb::im::ImTicket ticket = im->state().ticket();
  co_await awaited;
  if (!im->state().isCurrent(ticket)) co_return;
  // The three calls stand for what parts do after a wait: move the inbox cursor, run a hook across
  // the parts, and write to the socket. The ticket check above has to keep woken work from getting
  // here during teardown.
  im->advanceInboxSeqAtLeast(5);
  im->runPartHook(&ImPart::onChannelClosed);
  im->send(Json{{"cmd", "test_after_teardown"}});
}

// Parts of every area, in the order the service adds them.
QList<ImPart*> partsOf(ImService& im) {
  using namespace yorb::im;
  // The test reads a lower index as a part added earlier, so a part added to the service belongs
  // at its matching place here. A part the service lacks would show up as a null entry, which the
  // caller checks for.
  return {im.part<ImFrameSender>(),
          im.part<ImReplyMatcher>(),
          im.part<ImConnection>(),
          im.part<ImAuthHandshake>(),
          im.part<ImPostAuthSteps>(),
          im.part<ImHeartbeat>(),
          im.part<ImInboundRouter>(),
          im.part<ImInboxCursor>(),
          im.part<ImPullSyncPages>(),
          im.part<ImSessionList>(),
          im.part<ImSessionSync>(),
          im.part<ImSessionReads>(),
          im.part<ImSessionLifecycle>(),
          im.part<ImSessionActions>(),
          im.part<ImOpenMessageList>(),
          im.part<ImPushedMessages>(),
          im.part<ImStreamReplies>(),
          im.part<ImSessionWindow>(),
          im.part<ImOutbox>(),
          im.part<yorb::agentrun::ImAgentRun>(),
          im.part<yorb::agentrun::ImAgentQueue>(),
          im.part<yorb::connector::AgentHostFileRequests>(),
          im.part<yorb::agentrun::LocalInferenceRelay>()};
}

Json frame(const char* cmd, Json payload) {
  return Json{{"cmd", cmd}, {"payload", std::move(payload)}};
}

} // namespace

class ImServiceTeardownTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  // This runs once for the test function, not once per round, so the 200 rounds share one user
  // database.
  void init() {
    yorb::core::Preferences::resetForTesting();
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
  }

  // Each round holds the lanes and the cross-part waits in other parts.
  void destroyedWithFramesQueuedAndHandlersSuspended() {
    // With the 23 parts listed above, 200 rounds go through `round % n` more than eight times, so
    // each part holds the main lane several times.
    for (int round = 0; round < 200; ++round) {
      ImHarness h;
      QVERIFY(h.connectAndAuthenticate());
      const QList<ImPart*> parts = partsOf(*h.im);
      // Checked before any use, since the tasks and handlers below bind to these pointers.
      QVERIFY(!parts.contains(nullptr));
      const int n = int(parts.size());
      const ImRequestCompleter<void> never;
      ImPart* mainHolder = parts[round % n];
      // 7 shares no factor with 23, so this index also reaches each part, but in another order
      // than the main holder. Round 1 pairs part 1 with part 10.
      ImPart* streamHolder = parts[(round * 7 + 3) % n];
      // `earlier` stays within 0 to n - 2, which leaves room for a `later` above it, at most n -
      // 1. With n = 23, round 10 gives 50 % 22 = 6 and then 7 + 30 % 16 = 21.
      const int earlier = (round * 5) % (n - 1);
      const int later = earlier + 1 + (round * 3) % (n - 1 - earlier);
      // The returned task does not end while the service lives, so this frame keeps its lane busy
      // and the frames delivered after it on that lane stay queued.
      h.im->commands().add(QStringLiteral("test_hold"), [mainHolder, never](ImInboundFrame) {
        return holdOn(mainHolder, never);
      });
      h.im->commands().add(QStringLiteral("stream_error"), [streamHolder, never](ImInboundFrame) {
        return holdOn(streamHolder, never);
      });

      // One moment in two units: `created_at` of the message is in seconds, `deleted_at` of the
      // reset is in milliseconds.
      const qint64 now = h.clock->nowMs();
      h.channel().deliver(frame("test_hold", Json::object()));
      h.channel().deliver(frame("push_msg", {{"msg_id", "m1"},
                                             {"session_id", "s1"},
                                             {"session_type", 1},
                                             {"sender_id", "1002"},
                                             {"sender_type", 1},
                                             {"msg_type", 1},
                                             {"content", "hi"},
                                             {"created_at", now / 1000},
                                             {"inbox_seq", 3}}));
      // The reset names the same session as the queued message, so both frames would touch s1 if
      // teardown let them start.
      h.channel().deliver(
          frame("session_history_resets_query_ack",
                {{"resets", Json::array({{{"session_id", "s1"}, {"deleted_at", now}}})}}));
      h.channel().deliver(
          frame("pull_sync_resp", {{"messages", Json::array()}, {"has_more", false}}));
      h.channel().deliver(frame("stream_error", Json::object()));
      h.channel().deliver(frame(
          "stream_chunk", {{"msg_id", "m2"}, {"session_id", "s1"}, {"seq", 1}, {"delta", "x"}}));
      // The two tasks wait on each other's parts in opposite directions. Whichever of the two
      // parts is destroyed first, one task loses the part it awaits while its own owner is still
      // there.
      Task<void> laterWaits =
          awaitThenReach(h.im.get(), parts[later], holdOn(parts[earlier], never));
      Task<void> earlierWaits =
          awaitThenReach(h.im.get(), parts[earlier], holdOn(parts[later], never));
      QCOMPARE(h.record().sent("push_ack").size(), size_t(1)); // the pre-router's

      // The service goes while the harness stays, so what was written to the socket can still be
      // read below.
      h.im.reset();
      // Nobody opens `never`, so the tasks can only have ended because their parts were destroyed.
      // A task left suspended would fail here.
      QVERIFY(laterWaits.isFinished());
      QVERIFY(earlierWaits.isFinished());
      // Still the one ack counted before the teardown: neither the queued push_msg nor woken work
      // added another.
      QCOMPARE(h.record().sent("push_ack").size(), size_t(1));
      QVERIFY(h.record().sent("test_after_teardown").empty());
      // The store's jobs of the gone service end before this one: whatever they wake runs now.
      const auto flushed = awaitTask(yorb::store::LocalDb::withDatabase(
          QStringLiteral("flush(test)"), [](yorb::store::SqliteDatabase&) { return true; }));
      QVERIFY(flushed && flushed->ok());
    }
  }
};

YORB_TEST(ImServiceTeardownTest)
#include "ImServiceTeardownTest.moc"
