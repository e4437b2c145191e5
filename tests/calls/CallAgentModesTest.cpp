// Calls with AI agents on a scripted room client: the two starts towards an agent with their
// gates and their 45 s guard, a new start while a listened call holds a room, the paths between
// the user's modes in a call an agent handles, and the 10 s guard of a listen.
#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::CallController;
using calls::CallMode;
using calls::CallState;
using Json = nlohmann::json;

Q_DECLARE_METATYPE(calls::CallMode)

namespace {

// The session "s1" has the AI voice call "v1".
void seedVoiceCall(CallHarness& h) {
  h->activeVoiceCalls = calls::ActiveVoiceCalls{
      {QStringLiteral("s1"), {QStringLiteral("v1"), QStringLiteral("Ada")}}};
}

// The service's answer to a listen of "v1", with its room.
void ackListen(CallHarness& h) {
  h.frame("call:listen_ack", {{"call_id", "v1"}, {"room_token", "tok"}, {"room_url", "wss://r"}});
}

// Brings the user into `mode` on "v1" as the mode panel would: standby first, then the mode,
// with the service acknowledging the listen.
void enterMode(CallHarness& h, CallMode mode) {
  h->enterStandby(QStringLiteral("s1"), h.sender);
  if (mode == CallMode::standby) return;
  h->selectMode(mode, h.sender);
  ackListen(h);
}

QString modeText(CallMode mode) {
  return core::enumName(mode);
}

} // namespace

class CallAgentModesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { i18n::setTranslationTable({}); }

  void startsTowardsAnAgent_data() {
    QTest::addColumn<bool>("direct");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("granted"); // the service names the call before the guard fires
    QTest::addColumn<QStringList>("logs");
    QTest::newRow("voice brain")
        << false << true << false
        << QStringList{"voice_brain_start agentId=a1 isWeb=false platform=macOS",
                       "voice_brain_ensure_mic_before",
                       "voice_brain_ensure_mic_after granted=true",
                       "voice_brain_wait_ws_before",
                       "voice_brain_wait_ws_after waitMs=0",
                       "voice_brain_send_before wsConnected=true wsAuthed=false",
                       "voice_brain_send_after call:voice_brain sent",
                       "voice_brain_watchdog_set 45s",
                       "voice_brain_watchdog_FIRE callId= isEmpty=true isInCall=true",
                       "end_call callId= state=CallState.connecting"};
    QTest::newRow("direct agent call")
        << true << true << false
        << QStringList{"test_start agentId=a1 isWeb=false platform=macOS",
                       "direct_ai_ensure_mic_before",
                       "direct_ai_ensure_mic_after granted=true",
                       "direct_ai_wait_ws_before",
                       "direct_ai_wait_ws_after waitMs=0",
                       "direct_ai_send_before wsConnected=true wsAuthed=false",
                       "direct_ai_send_after call:direct_ai sent",
                       "direct_ai_watchdog_set 45s",
                       "direct_ai_end_dialog_shown",
                       "watchdog_FIRE callId= isEmpty=true isInCall=true",
                       "end_call callId= state=CallState.connecting"};
    QTest::newRow("voice brain off")
        << false << false << false
        << QStringList{"voice_brain_start agentId=a1 isWeb=false platform=macOS",
                       "voice_brain_start_BLOCKED capability_disabled"};
    QTest::newRow("direct agent call off")
        << true << false << false
        << QStringList{"test_start agentId=a1 isWeb=false platform=macOS",
                       "direct_ai_start_BLOCKED capability_disabled"};
    QTest::newRow("named before the guard")
        << true << true << true
        << QStringList{"test_start agentId=a1 isWeb=false platform=macOS",
                       "direct_ai_ensure_mic_before",
                       "direct_ai_ensure_mic_after granted=true",
                       "direct_ai_wait_ws_before",
                       "direct_ai_wait_ws_after waitMs=0",
                       "direct_ai_send_before wsConnected=true wsAuthed=false",
                       "direct_ai_send_after call:direct_ai sent",
                       "direct_ai_watchdog_set 45s",
                       "direct_ai_end_dialog_shown",
                       "invite_ack_received callId=c5 roomUrl= tokenLen=0 iceServers=0",
                       "invite_ack_watchdog_cancelled"};
  }
  void startsTowardsAnAgent() {
    QFETCH(bool, direct);
    QFETCH(bool, enabled);
    QFETCH(bool, granted);
    QFETCH(QStringList, logs);
    CallHarness h;
    h.features = {QStringLiteral("voice_call")};
    if (!direct) h.features << QStringLiteral("voice_brain");
    if (!enabled) h.features.clear();
    h.socket = {true, false};
    LogCapture log;
    const auto started =
        direct ? h->startDirectAiCall(QStringLiteral("a1"), QStringLiteral("Ada"), h.sender)
               : h->startVoiceBrain(QStringLiteral("a1"), QStringLiteral("Ada"),
                                    QStringLiteral("s3"), h.sender);
    QVERIFY(awaitDone(started));

    if (!enabled) {
      QVERIFY(h.sent.isEmpty());
      QVERIFY(!h->sender());
      QCOMPARE(h.state(), std::nullopt);
    } else {
      QCOMPARE(h.sent.size(), 1);
      QCOMPARE(h.sent[0],
               direct ? QStringLiteral(R"({"cmd":"call:direct_ai","payload":{"agent_id":"a1"}})")
                      : QStringLiteral(R"({"cmd":"call:voice_brain","payload":)"
                                       R"({"agent_id":"a1","session_id":"s3"}})"));
      const calls::CallSession& call = *h->currentCall.value();
      QCOMPARE(call.state, CallState::connecting);
      QCOMPARE(call.delegationMode, calls::DelegationMode::aiDelegated);
      QCOMPARE(call.connectingPhase, std::optional(calls::ConnectingPhase::launching));
      QCOMPARE(call.peerName, QStringLiteral("Ada"));
      QCOMPARE(call.agentName, std::optional(QStringLiteral("Ada")));
      QCOMPARE(call.agentId, std::optional(QStringLiteral("a1")));
      QVERIFY(call.isAgentCall && call.callId.isEmpty() && call.peerId.isEmpty());
      QVERIFY(h->startWatchdog().isActive());
    }
    if (granted) h.frame("call:invite_ack", {{"call_id", "c5"}});

    // The guard ends the call only while the service has not named it.
    h.clock.advance(CallController::kStartWatchdogMs - 1);
    if (enabled) QCOMPARE(h.state(), std::optional(CallState::connecting));
    h.clock.advance(1);
    const QStringList diagLines = log.matching(QStringLiteral("[CallDiag] "));
    QStringList seen; // the start's own lines, without the keep-awake switches
    for (const QString& line : diagLines)
      if (!line.contains(QLatin1String("wakelock"))) seen << line.section(u' ', 2);
    QCOMPARE(seen, logs);
    if (enabled)
      QCOMPARE(h.state(), std::optional(granted ? CallState::connecting : CallState::ended));
  }

  // A start towards an agent leaves a listened call first: the agent goes on with it, its room
  // goes at once, and the user hears that the call was handed back.
  void startLeavesAListenedCall() {
    CallHarness h;
    seedVoiceCall(h);
    h->listen(QStringLiteral("s1"), h.sender);
    ackListen(h);
    const std::shared_ptr<FakeRoom> listened = h.rooms->rooms.back();
    QVERIFY(listened->connected);
    h.sent.clear();

    ToastCapture toasts;
    QVERIFY(awaitDone(h->startDirectAiCall(QStringLiteral("a1"), QStringLiteral("Ada"), h.sender)));
    QCOMPARE(h.commands(),
             (QStringList{QStringLiteral("call:leave v1"), QStringLiteral("call:direct_ai ")}));
    QTRY_VERIFY_WITH_TIMEOUT(!listened->connected, 5000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("call_switch_handed_back"));
    h.frame("call:invite_ack",
            {{"call_id", "c5"}, {"room_token", "tok2"}, {"room_url", "wss://r"}});
    QCOMPARE(listened->disconnects, 1);
    QCOMPARE(h.rooms->rooms.size(), size_t(2));
    QCOMPARE(h->room().get(), h.rooms->rooms.back().get());
    QCOMPARE(h.rooms->last().microphone, std::vector<bool>{true}); // the user talks to the agent
    QCOMPARE(h.state(), std::optional(CallState::connecting));
  }

  // Every path of the mode panel, from each mode to each other one: the frames sent after the
  // choice, where the user ends up, and the microphone switches of the room held at the end.
  void modePaths_data() {
    QTest::addColumn<CallMode>("from");
    QTest::addColumn<CallMode>("to");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<std::vector<bool>>("microphone"); // none: no room held
    using M = CallMode;
    const auto none = std::vector<bool>{};
    QTest::newRow("standby to listening")
        << M::standby << M::listening << QStringList{"call:listen v1"} << std::vector{false};
    // Unmuted only once the room is up: connected with the microphone off, then switched on.
    QTest::newRow("standby to joined")
        << M::standby << M::joined << QStringList{"call:listen v1"} << std::vector{false, true};
    QTest::newRow("standby to takeover")
        << M::standby << M::takeover << QStringList{"call:listen v1", "call:takeover v1"}
        << std::vector{false, true};
    QTest::newRow("listening to standby")
        << M::listening << M::standby << QStringList{"call:leave v1"} << none;
    QTest::newRow("listening to joined")
        << M::listening << M::joined << QStringList() << std::vector{false, true};
    QTest::newRow("listening to takeover")
        << M::listening << M::takeover << QStringList{"call:takeover v1"}
        << std::vector{false, true};
    QTest::newRow("joined to standby")
        << M::joined << M::standby << QStringList{"call:leave v1"} << none;
    QTest::newRow("joined to listening")
        << M::joined << M::listening << QStringList() << std::vector{false, true, false};
    QTest::newRow("joined to takeover")
        << M::joined << M::takeover << QStringList{"call:takeover v1"}
        << std::vector{false, true, true};
    QTest::newRow("takeover to standby")
        << M::takeover << M::standby << QStringList{"call:hand_back v1", "call:leave v1"} << none;
    QTest::newRow("takeover to listening")
        << M::takeover << M::listening << QStringList{"call:hand_back v1"}
        << std::vector{false, true, false};
    QTest::newRow("takeover to joined")
        << M::takeover << M::joined << QStringList{"call:hand_back v1"}
        << std::vector{false, true, false, true};
  }
  void modePaths() {
    QFETCH(CallMode, from);
    QFETCH(CallMode, to);
    QFETCH(QStringList, frames);
    QFETCH(std::vector<bool>, microphone);
    CallHarness h;
    seedVoiceCall(h);
    enterMode(h, from);
    QCOMPARE(modeText(h->currentMode()), modeText(from));
    h.sent.clear();

    h->selectMode(to, h.sender);
    if (from == CallMode::standby) {
      QVERIFY(!h->room());
      ackListen(h);
    }
    QCOMPARE(h.commands(), frames);
    QCOMPARE(modeText(h->currentMode()), modeText(to));
    QCOMPARE(h->standby.value(), to == CallMode::standby);
    QCOMPARE(h->muted.value(), to == CallMode::listening);
    QCOMPARE(bool(h->room()), !microphone.empty());
    if (!microphone.empty()) QCOMPARE(h.rooms->last().microphone, microphone);
    QVERIFY(!h->pendingMode());
    QCOMPARE(h.state(), std::optional(to == CallMode::takeover ? CallState::humanActive
                                                               : CallState::aiDelegated));
  }

  // Choosing the mode the panel shows, or any mode without the feature, does nothing at all.
  void selectingChangesNothing_data() {
    QTest::addColumn<CallMode>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("standby again") << CallMode::standby << true;
    QTest::newRow("feature off") << CallMode::joined << false;
  }
  void selectingChangesNothing() {
    QFETCH(CallMode, mode);
    QFETCH(bool, enabled);
    CallHarness h;
    seedVoiceCall(h);
    QStringList first;
    const calls::CallFrameSender firstSend = [&first](const Json& f) {
      first << QString::fromStdString(f.dump());
    };
    h->enterStandby(QStringLiteral("s1"), firstSend);
    if (!enabled) h.features.clear();
    h->selectMode(mode, h.sender);
    QVERIFY(h.sent.isEmpty());
    QVERIFY(h->standby.value());
    QVERIFY(!h->pendingMode());
    h->sendClientDiag(QStringLiteral("probe")); // still through the first sender
    QCOMPARE(first.size(), 1);
    QVERIFY(h.sent.isEmpty());
  }

  // A takeover chosen in standby goes out once the call is delegated, through the stored sender;
  // a listen whose room never becomes delegated sends none.
  void pendingTakeoverNeedsADelegatedCall() {
    CallHarness h;
    seedVoiceCall(h);
    h->enterStandby(QStringLiteral("s1"), h.sender);
    h->selectMode(CallMode::takeover, h.sender);
    QCOMPARE(h->pendingMode(), std::optional(CallMode::takeover));
    h->applyPendingMode(); // still connecting: no takeover
    QVERIFY(!h->pendingMode());
    QCOMPARE(h.commands(), QStringList{QStringLiteral("call:listen v1")});
    QCOMPARE(h.state(), std::optional(CallState::connecting));
  }

  void listenGuard_data() {
    QTest::addColumn<bool>("acked");
    QTest::newRow("no answer") << false;
    QTest::newRow("answered") << true;
  }
  void listenGuard() {
    QFETCH(bool, acked);
    CallHarness h;
    seedVoiceCall(h);
    ToastCapture toasts;
    LogCapture log;
    h->listen(QStringLiteral("s1"), h.sender);
    h.clock.advance(CallController::kListenWatchdogMs - 1);
    QCOMPARE(h.state(), std::optional(CallState::connecting));
    if (acked) ackListen(h);
    h.clock.advance(1);
    QCOMPARE(log.count(QStringLiteral("listen_watchdog_FIRE call=v1")), acked ? 0 : 1);
    QCOMPARE(toasts.size(), acked ? 0 : 1);
    if (!acked) {
      QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_listen_failed"), true}));
      QCOMPARE(h.state(), std::nullopt); // at once, without passing through ended
    } else {
      QCOMPARE(h.state(), std::optional(CallState::aiDelegated));
      QVERIFY(h->room());
    }
  }
};

YORB_TEST(CallAgentModesTest)
#include "CallAgentModesTest.moc"
