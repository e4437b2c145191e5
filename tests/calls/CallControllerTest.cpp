// The call controller beyond single transitions: its queries, the watchdogs and the delayed
// clear on a fake clock, the incoming-call dialog it owns, the AI voice call map, lenient frames,
// the diagnostics frame and keep-awake.
#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "calls/CallControllerRegistration.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "records/calls/VoiceDelegates.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::ActiveVoiceCall;
using calls::ActiveVoiceCalls;
using calls::CallController;
using calls::CallMode;
using calls::CallSession;
using calls::CallState;
using Json = nlohmann::json;

// QTest::addColumn and QFETCH carry values through QVariant, which needs these declarations. The
// macro specialises a Qt template, so it stands at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<CallState>)
Q_DECLARE_METATYPE(CallMode)
Q_DECLARE_METATYPE(std::optional<CallMode>)

namespace {

// Sets the id and the state only. Every other field keeps its default, so a test that needs
// delegation or an agent has to add them itself.
CallSession record(const QString& callId, CallState state) {
  CallSession call;
  call.callId = callId;
  call.state = state;
  return call;
}

// An agent call the user started, before the service named it.
CallSession startedAgentCall() {
  // The empty id is what marks the call as not yet named. The start watchdog and the late-grant
  // tests depend on it.
  CallSession call = record(QString(), CallState::connecting);
  call.delegationMode = calls::DelegationMode::aiDelegated;
  call.agentId = QStringLiteral("a1");
  call.connectingPhase = calls::ConnectingPhase::launching;
  call.isAgentCall = true;
  return call;
}

} // namespace

// Drives a real controller through CallHarness: frames go in with frame(), commands come out in
// sent, and time moves only through the fake clock. Each test builds its own harness. The dialog
// opener and the translation table are set through free functions and outlive a harness, so init()
// and cleanup() reset them.
class CallControllerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    // With an empty table a translation yields its key, so the toast checks can compare with key
    // names such as call_start_no_answer.
    i18n::setTranslationTable({});
    calls::setIncomingCallDialogOpener({});
  }
  // QtTest runs this after a failed test as well. Without it an opener taken from a test's local
  // FakeDialogs would stay installed after that object is gone.
  void cleanup() { calls::setIncomingCallDialogOpener({}); }

  // The two queries differ in one row: a ringing call is active but has no overlay, as it is shown
  // by the incoming-call dialog. An ended record still exists until its delayed clear, yet both
  // queries answer false for it.
  void queriesFollowTheState_data() {
    QTest::addColumn<std::optional<CallState>>("state");
    QTest::addColumn<bool>("activeCall");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("no record") << std::optional<CallState>() << false << false;
    QTest::newRow("ringing") << std::optional(CallState::ringing) << true << false;
    QTest::newRow("queued") << std::optional(CallState::queued) << true << true;
    QTest::newRow("connecting") << std::optional(CallState::connecting) << true << true;
    QTest::newRow("active") << std::optional(CallState::active) << true << true;
    QTest::newRow("aiDelegated") << std::optional(CallState::aiDelegated) << true << true;
    QTest::newRow("humanActive") << std::optional(CallState::humanActive) << true << true;
    QTest::newRow("ended") << std::optional(CallState::ended) << false << false;
  }
  void queriesFollowTheState() {
    QFETCH(std::optional<CallState>, state);
    CallHarness h;
    // The "no record" row skips this line and so checks a fresh controller.
    if (state) h->currentCall = record(QStringLiteral("c1"), *state);
    QTEST(h->hasActiveCall(), "activeCall");
    QTEST(h->showsCallOverlay(), "overlay");
  }

  // The rows fix an order of precedence: standby comes before muted, a takeover ignores muted, and
  // a pending mode decides while the call is connecting.
  void currentMode_data() {
    QTest::addColumn<std::optional<CallState>>("state");
    QTest::addColumn<bool>("standby");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<std::optional<CallMode>>("pending");
    QTest::addColumn<CallMode>("mode");
    // QtTest checks that a streamed value has exactly the type of its column. These typed
    // constants keep a bare CallState or std::nullopt out of the optional columns.
    const std::optional<CallState> delegated = CallState::aiDelegated;
    const std::optional<CallMode> none;
    QTest::newRow("no record") << std::optional<CallState>() << false << false << none
                               << CallMode::standby;
    // Muted is set as well, which without standby would give listening as in the next row, so the
    // result shows which flag is looked at first.
    QTest::newRow("standby wins") << delegated << true << true << none << CallMode::standby;
    QTest::newRow("delegated and muted")
        << delegated << false << true << none << CallMode::listening;
    QTest::newRow("delegated and speaking")
        << delegated << false << false << none << CallMode::joined;
    QTest::newRow("taken over") << std::optional(CallState::humanActive) << false << true << none
                                << CallMode::takeover;
    // Muted is true here and would mean listening in a delegated call. The pending mode is
    // reported instead.
    QTest::newRow("connecting, joined pending")
        << std::optional(CallState::connecting) << false << true << std::optional(CallMode::joined)
        << CallMode::joined;
    // Unmuted gives joined once the call is delegated, but not while it is still connecting:
    // without a pending mode the answer is listening.
    QTest::newRow("connecting, nothing pending")
        << std::optional(CallState::connecting) << false << false << none << CallMode::listening;
  }
  void currentMode() {
    QFETCH(std::optional<CallState>, state);
    QFETCH(bool, standby);
    QFETCH(bool, muted);
    QFETCH(std::optional<CallMode>, pending);
    CallHarness h;
    if (state) h->currentCall = record(QStringLiteral("c1"), *state);
    h->standby = standby;
    h->muted = muted;
    h->setPendingMode(pending);
    QTEST(h->currentMode(), "mode");
  }

  // The call the service never named is hung up there as well, and the user learns why.
  void startWatchdogEndsACallTheServiceNeverNamed() {
    CallHarness h;
    LogCapture log;
    ToastCapture toasts;
    h->currentCall = startedAgentCall();
    // The argument is the start of the log line, trailing space included. The callId, isEmpty and
    // isInCall parts checked below are appended to it.
    h->armStartWatchdog(QStringLiteral("watchdog_FIRE "));
    // Stops one millisecond short of the limit, so that the single millisecond added below proves
    // the exact moment of firing.
    h.clock.advance(CallController::kStartWatchdogMs - 1);
    QCOMPARE(h.state(), std::optional(CallState::connecting));
    QVERIFY(h.sent.isEmpty());
    h.clock.advance(1);
    QCOMPARE(h.state(), std::optional(CallState::ended));
    QCOMPARE(log.count(QStringLiteral("watchdog_FIRE callId= isEmpty=true isInCall=true")), 1);
    // commands() writes the command, a space and the call id. The trailing space therefore stands
    // for an empty id: the hang-up is sent although there is no id to give.
    QCOMPARE(h.commands(), QStringList{QStringLiteral("call:hangup ")});
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_start_no_answer"), true}));

    // The grant that comes too late connects nothing to the call that is gone, and is hung up.
    h.frame("call:invite_ack", {{"call_id", "c5"}, {"room_token", "tok"}, {"room_url", "ws://r"}});
    // The first entry is the watchdog's hang-up, the second answers the grant with the id it
    // brought. Without the second the service would keep a call that nobody here is in.
    QCOMPARE(h.commands(),
             (QStringList{QStringLiteral("call:hangup "), QStringLiteral("call:hangup c5")}));
    QCOMPARE(h->currentCall.value()->callId, QString());
    QVERIFY(!h->currentCall.value()->roomToken);
    QCOMPARE(h.rooms->rooms.size(), size_t(0));
    // The record ended when the watchdog fired, and the late grant has neither revived it nor
    // stopped its delayed clear.
    h.clock.advance(CallController::kClearDelayMs);
    QCOMPARE(h.state(), std::nullopt);
  }

  // Hung up before its grant: the grant that still comes ends the call at the service too, once.
  void aGrantAfterTheHangUpHangsUpAtTheService() {
    CallHarness h;
    h->currentCall = startedAgentCall();
    h->hangUp(h.sender);
    h.frame("call:invite_ack", {{"call_id", "c5"}, {"room_token", "tok"}, {"room_url", "ws://r"}});
    h.frame("call:invite_ack", {{"call_id", "c6"}});
    QCOMPARE(h.sent, (QStringList{R"({"cmd":"call:hangup","payload":{"call_id":""}})",
                                  R"({"cmd":"call:hangup","payload":{"call_id":"c5"}})"}));
    // Accepts a record already cleared as well as one without a token. The empty case has to be
    // tested first, as the right-hand side dereferences the record.
    QVERIFY(!h->currentCall.value() || !h->currentCall.value()->roomToken);
  }

  void startWatchdogSparesANamedCall() {
    CallHarness h;
    LogCapture log;
    h->currentCall = startedAgentCall();
    h->armStartWatchdog(QStringLiteral("watchdog_FIRE "));
    // The grant carries no room, only an id. Naming the call is enough to cancel the watchdog.
    h.frame("call:invite_ack", {{"call_id", "c5"}});
    QCOMPARE(log.count(QStringLiteral("invite_ack_watchdog_cancelled")), 1);
    // Twice the limit shows that the timer was stopped and not merely started again by the grant.
    h.clock.advance(2 * CallController::kStartWatchdogMs);
    QCOMPARE(h.state(), std::optional(CallState::connecting));
    QCOMPARE(log.count(QStringLiteral("watchdog_FIRE")), 0);
  }

  void listenWatchdogDropsTheListenAtOnce() {
    CallHarness h;
    ToastCapture toasts;
    LogCapture log;
    FakeDialogs dialogs;
    // The opener has to be in place before the ring, and the dialog opens only on the frame after
    // it, hence nextFrame() below.
    calls::setIncomingCallDialogOpener(dialogs.opener());
    h.frame("call:ring", {{"call_id", "r1"}});
    h.clock.nextFrame();
    QCOMPARE(dialogs.opened.size(), size_t(1));

    // Replaces the ringing record directly, without ending it, so that a listen is waiting while
    // the dialog of r1 is still open. The last check of this test needs that dialog.
    h->currentCall = record(QStringLiteral("c1"), CallState::connecting);
    h->armListenWatchdog(QStringLiteral("c1"));
    // An answer for another call does not stop the wait.
    h.frame("call:listen_ack", {{"call_id", "c2"}});
    // One full period counted from the arming. Had the acknowledgement of c2 restarted the timer,
    // it would not have fired yet.
    h.clock.advance(CallController::kListenWatchdogMs);
    // A failed start passes through ended and is cleared later. A failed listen goes straight to
    // no record.
    QCOMPARE(h.state(), std::nullopt);
    QCOMPARE(log.count(QStringLiteral("listen_watchdog_FIRE call=c1")), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_listen_failed"), true}));
    // Cleared at once: no delayed clear follows and the dialog is left alone.
    h.clock.advance(CallController::kClearDelayMs);
    QVERIFY(*dialogs.opened[0]);
  }

  void delayedClearSparesANewerCall() {
    CallHarness h;
    FakeDialogs dialogs;
    calls::setIncomingCallDialogOpener(dialogs.opener());
    h.frame("call:ring", {{"call_id", "r1"}});
    QVERIFY(dialogs.opened.empty()); // after the next frame
    h.clock.nextFrame();
    QCOMPARE(dialogs.opened.size(), size_t(1));
    QVERIFY(h->isIncomingCallDialogOpen());

    // Rejecting ends r1 and plans its clear 500 ms later. The dialog stays open until that clear,
    // which is the gap the next ring falls into.
    h->reject(h.sender);
    h.clock.advance(200);
    h.frame("call:ring", {{"call_id", "r2"}});
    h.clock.nextFrame();
    QCOMPARE(dialogs.opened.size(), size_t(1)); // the open dialog shows the new ring
    // The clear planned for r1 comes due within this step, at most 300 ms into it because 200 ms
    // have already passed. It has to notice that the record is now r2 and leave both record and
    // dialog alone.
    h.clock.advance(CallController::kClearDelayMs);
    QCOMPARE(h->currentCall.value()->callId, QStringLiteral("r2"));
    QCOMPARE(h.state(), std::optional(CallState::ringing));
    QVERIFY(*dialogs.opened[0]);

    // No newer call arrives this time, so the same delayed clear takes the record away and closes
    // the dialog.
    h->endCall();
    h.clock.advance(CallController::kClearDelayMs);
    QCOMPARE(h.state(), std::nullopt);
    QVERIFY(!*dialogs.opened[0]);
    QVERIFY(!h->isIncomingCallDialogOpen());
  }

  void ringWithoutAnOpenerStaysRinging() {
    CallHarness h;
    h.frame("call:ring", {{"call_id", "r1"}});
    // A minute on the fake clock: a ring that no dialog shows is neither ended nor cleared by a
    // timer of the controller.
    h.clock.advance(60000);
    QCOMPARE(h.state(), std::optional(CallState::ringing));
    QVERIFY(!h->isIncomingCallDialogOpen());
  }

  void endCallResetsWhatever() {
    CallHarness h;
    h->muted = true;
    h->standby = true;
    h->minimized = true;
    h->speakerOn = true;
    h->setStandbySessionId(QStringLiteral("s1"));
    h->setPendingMode(CallMode::joined);
    h->endCall(); // no record: flags and timers only
    QCOMPARE(h.state(), std::nullopt);
    QVERIFY(!h->muted.value() && !h->standby.value() && !h->minimized.value());
    QVERIFY(!h->speakerOn.value() && !h->standbySessionId() && !h->pendingMode());

    // Lets any timer left by the first endCall() run out, so that it cannot touch the record
    // created next.
    h.clock.advance(CallController::kClearDelayMs);

    // Ending an ended record keeps it ended and clears it 500 ms after that end.
    h->currentCall = record(QStringLiteral("c1"), CallState::ended);
    h->endCall();
    QCOMPARE(h.state(), std::optional(CallState::ended));
    h.clock.advance(CallController::kClearDelayMs);
    QCOMPARE(h.state(), std::nullopt);

    // releaseMedia keeps the record and the standby it belongs to.
    h->currentCall = record(QStringLiteral("c2"), CallState::aiDelegated);
    h->standby = true;
    h->muted = true;
    h->releaseMedia();
    QCOMPARE(h.state(), std::optional(CallState::aiDelegated));
    // Standby describes the delegated call, which goes on, while muted describes the released
    // microphone. endCall() above resets both.
    QVERIFY(h->standby.value() && !h->muted.value());
  }

  // Each row starts from a map holding s0. A result equal to before means the page was ignored,
  // any other that the page replaced the whole map.
  void voiceCallSnapshot_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("voiceCall");
    QTest::addColumn<QStringList>("expected"); // "session=call/peer"
    QTest::addColumn<int>("logged");
    const QStringList before{QStringLiteral("s0=v0/Old")};
    // Pages travel as JSON text, so the column can be a QByteArray and Json needs no metatype of
    // its own.
    const auto page = [](Json payload) { return QByteArray::fromStdString(payload.dump()); };
    // The same empty list as in the next row. With more pages to come it proves nothing about
    // missing calls, so it must not empty the map.
    QTest::newRow("more pages follow")
        << page({{"has_more", true}, {"active_voice_calls", Json::array()}}) << true << before << 0;
    QTest::newRow("last page empties")
        << page({{"has_more", false}, {"active_voice_calls", Json::array()}}) << true
        << QStringList() << 1;
    QTest::newRow("feature off keeps")
        << page({{"active_voice_calls", Json::array()}}) << false << before << 0;
    QTest::newRow("no list keeps")
        << page({{"active_voice_calls", nullptr}}) << true << before << 0;
    // The text "true" is not the boolean, so the page counts as the last one and is applied. Two
    // entries with an empty id and one non-object are skipped. v2 is stored for s2, then replaced
    // by the entry with call_id 33, which is read as "33" and has no peer name: "s2=33/". s0 is
    // not in the page and goes.
    QTest::newRow("empty ids skipped, later entry wins")
        << page({{"has_more", "true"},
                 {"active_voice_calls",
                  Json::array({{{"call_id", ""}, {"session_id", "s1"}},
                               {{"call_id", "v1"}, {"session_id", ""}},
                               "not an entry",
                               {{"call_id", "v2"}, {"session_id", "s2"}, {"peer_name", "Ada"}},
                               {{"call_id", 33}, {"session_id", "s2"}}})}})
        << true << QStringList{QStringLiteral("s2=33/")} << 1;
  }
  void voiceCallSnapshot() {
    QFETCH(QByteArray, page);
    QFETCH(bool, voiceCall);
    QFETCH(QStringList, expected);
    QFETCH(int, logged);
    // The setup holds only the address of the clock, so the clock is declared before the registry
    // and destroyed after it.
    FakeTimerSource clock;
    core::ServiceRegistry registry;
    calls::CallControllerSetup setup;
    setup.timers = &clock;
    setup.keepAwake = std::make_shared<FakeKeepAwake>();
    // Captures the row's flag by reference. That holds because the flag is a local declared
    // earlier and lives to the end of the test.
    setup.isFeatureEnabled = [&voiceCall](QStringView) { return voiceCall; };
    CallController* controller = calls::registerCallController(registry, std::move(setup));
    QCOMPARE(calls::registerCallController(registry), controller); // once per process
    controller->activeVoiceCalls =
        ActiveVoiceCalls{{QStringLiteral("s0"), {QStringLiteral("v0"), QStringLiteral("Old")}}};

    LogCapture log;
    // Goes through the registry as the sync code does, and not through the controller pointer, so
    // the lookup is tested as well.
    calls::forwardPullSyncVoiceCalls(registry, Json::parse(page.toStdString()));
    QStringList seen;
    // From here to the end of the function the name calls means this map and hides the namespace.
    const ActiveVoiceCalls& calls = controller->activeVoiceCalls.value();
    for (auto it = calls.begin(); it != calls.end(); ++it)
      seen << it.key() + u'=' + it->callId + u'/' + it->peerName;
    QCOMPARE(seen, expected);
    // The total in the log line is the size after the page was applied. Rows that keep the map
    // expect no such line at all.
    QCOMPARE(log.count(QStringLiteral("delegated_snapshot_applied total=%1").arg(expected.size())),
             logged);
  }

  void voiceCallsComeAndGo() {
    CallHarness h;
    LogCapture log;
    h.frame("call:ai_delegated", {{"call_id", "v1"}, {"session_id", "s1"}, {"peer_name", "Ada"}});
    // An empty session id registers nothing. The remaining=0 logged after v1 ends confirms that v2
    // was not counted.
    h.frame("call:ai_delegated", {{"call_id", "v2"}, {"session_id", ""}});
    QVERIFY(h->hasActiveVoiceCall(QStringLiteral("s1")));
    QCOMPARE(h->activeVoiceCalls.value().value(QStringLiteral("s1")),
             (ActiveVoiceCall{QStringLiteral("v1"), QStringLiteral("Ada")}));
    QCOMPARE(log.count(QStringLiteral("ai_delegated_registered call=v1 session=s1 total=1")), 1);
    h.features.clear(); // the end of a voice call applies without the feature
    h.frame("call:voice_status_end", {{"call_id", "v1"}, {"session_id", "s1"}});
    QVERIFY(!h->hasActiveVoiceCall(QStringLiteral("s1")));
    QCOMPARE(log.count(QStringLiteral("voice_status_end call=v1 session=s1 remaining=0")), 1);
  }

  void iceServersLastFromCallToCall() {
    CallHarness h;
    h->currentCall = startedAgentCall();
    const Json server{{"urls", {"turn:t"}}, {"username", "u"}, {"credential", "p"}};
    // The two non-objects are dropped and the repeated server is kept, so four entries give a list
    // of two.
    h.frame("call:invite_ack", {{"call_id", "c5"}, {"ice_servers", {server, 5, "x", server}}});
    QCOMPARE(h->iceServers()->size(), 2);
    // Neither an empty list nor a text in place of the list replaces the stored servers. Ending
    // and clearing the call does not drop them either, so the ring below still finds both.
    h.frame("call:invite_ack", {{"call_id", "c6"}, {"ice_servers", Json::array()}});
    h.frame("call:listen_ack", {{"call_id", "c7"}, {"ice_servers", "none"}});
    h->endCall();
    h.clock.advance(CallController::kClearDelayMs);
    h.frame("call:ring", {{"call_id", 77}, {"caller_id", 12.5}, {"caller_name", true}});
    QCOMPARE(h->iceServers()->size(), 2);
    QCOMPARE(h->iceServers()->at(0), server);
    // Text fields take the text form of whatever stands there.
    const CallSession& ring = *h->currentCall.value();
    QCOMPARE(ring.callId, QStringLiteral("77"));
    QCOMPARE(ring.peerId, QStringLiteral("12.5"));
    QCOMPARE(ring.peerName, QStringLiteral("true"));
    // Only non-objects in the list: no server kept, and that replaces the old ones.
    h.frame("call:listen_ack", {{"call_id", "77"}, {"ice_servers", {1, 2}}});
    QVERIFY(h->iceServers() && h->iceServers()->isEmpty());
  }

  // Only the boolean true stores a delegate. Any other value shown here, the text "true" included,
  // removes the session's entry, and an acknowledgement without a session changes nothing.
  void voiceDelegateAck_data() {
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<QStringList>("expected"); // "session=agent"
    const auto ack = [](Json payload) { return QByteArray::fromStdString(payload.dump()); };
    QTest::newRow("active stores") << ack({{"session_id", "s2"}, {"active", true}, {"agent_id", 9}})
                                   << QStringList{"s1=a1", "s2=9"};
    // The session is stored with an empty agent id, which is not the same as having no entry.
    QTest::newRow("active without an agent")
        << ack({{"session_id", "s2"}, {"active", true}}) << QStringList{"s1=a1", "s2="};
    QTest::newRow("text true removes")
        << ack({{"session_id", "s1"}, {"active", "true"}}) << QStringList();
    QTest::newRow("inactive removes")
        << ack({{"session_id", "s1"}, {"active", false}}) << QStringList();
    QTest::newRow("no session") << ack({{"active", true}, {"agent_id", "a2"}})
                                << QStringList{"s1=a1"};
  }
  void voiceDelegateAck() {
    QFETCH(QByteArray, ack);
    // A plain function from the old map and the frame to the new map; no controller or harness
    // takes part.
    const calls::VoiceDelegates after = calls::voiceDelegatesAfterAck(
        {{QStringLiteral("s1"), QStringLiteral("a1")}}, Json::parse(ack.toStdString()));
    QStringList seen;
    for (auto it = after.begin(); it != after.end(); ++it)
      seen << it.key() + u'=' + it.value();
    // Sorting keeps the comparison independent of the order in which the map is walked.
    seen.sort();
    QTEST(seen, "expected");
  }

  void clientDiagFrames() {
    CallHarness h;
    // The diagnostic is dropped and not kept for later: after a sender is stored, the list below
    // holds only the two frames sent from then on.
    h->sendClientDiag(QStringLiteral("room_connect_ok")); // no sender stored yet
    QVERIFY(h.sent.isEmpty());
    h->storeSender(h.sender);
    h->sendClientDiag(QStringLiteral("room_connect_ok"));
    h->currentCall = record(QStringLiteral("c1"), CallState::active);
    h->sendClientDiag(QStringLiteral("mic_track_state"), QStringLiteral("after_publish lp=null"));
    // Compared as exact text, with the keys in alphabetical order. Without a call the id is sent
    // as an empty text, and without a detail the key is left out.
    QCOMPARE(
        h.sent,
        (QStringList{
            R"({"cmd":"call:client_diag","payload":{"call_id":"","stage":"room_connect_ok"}})",
            R"({"cmd":"call:client_diag","payload":{"call_id":"c1","detail":"after_publish lp=null","stage":"mic_track_state"}})"}));
  }

  void keepAwakeSwitchesOncePerChange() {
    CallHarness h;
    LogCapture log;
    h.frame("call:ring", {{"call_id", "r1"}});
    h.frame("call:ring", {{"call_id", "r2"}}); // a second live record: no second switch
    // Written straight into the record, with no frame: keep-awake follows the record itself, and
    // going from one live state to another is no change for it.
    h->currentCall = record(QStringLiteral("r2"), CallState::active);
    QCOMPARE(h.keepAwake->switches, std::vector<bool>{true});
    QVERIFY(h->keepAwakeOn());
    h->hangUp(h.sender);
    QCOMPARE(h.keepAwake->switches, (std::vector<bool>{true, false}));
    // The call already counted as over when it ended. Clearing the record later must not switch
    // off a second time.
    h.clock.advance(CallController::kClearDelayMs);
    QCOMPARE(h.keepAwake->switches.size(), size_t(2));
    QCOMPARE(log.count(QStringLiteral("wakelock=true")), 1);
    QCOMPARE(log.count(QStringLiteral("wakelock=false")), 1);
  }

  void keepAwakeFailureKeepsTheRequest() {
    CallHarness h;
    h.keepAwake->failure = QStringLiteral("no session bus");
    LogCapture log;
    h.frame("call:ring", {{"call_id", "r1"}});
    // keepAwakeOn() tells what was asked for, not what the platform granted. A refusal is logged
    // and the ring goes on.
    QVERIFY(h->keepAwakeOn());
    QCOMPARE(h.state(), std::optional(CallState::ringing));
    QCOMPARE(log.count(QStringLiteral("wakelock_error on=true err=no session bus")), 1);
  }
};

// The include below brings in the meta-object code that moc generates for this class. It is needed
// because Q_OBJECT is used in a .cpp file.
YORB_TEST(CallControllerTest)
#include "CallControllerTest.moc"
