// What the call screens show for each state of a call: the presentation, the controls in order,
// the status line, the badge and the agents offered to answer.
#include "TestRegistry.h"

#include "calls/CallPresentation.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using calls::CallBadgeTone;
using calls::CallControl;
using calls::CallMode;
using calls::CallSession;
using calls::CallState;
using calls::DelegationMode;

// Lets whole call records and modes stand in test data columns. As in any use of this macro, the
// place is global scope.
Q_DECLARE_METATYPE(calls::CallSession)
Q_DECLARE_METATYPE(calls::CallMode)

namespace {

// Builds a consistent record: an agent call, or a state that only exists with an agent, gets the
// delegation mode to match. callIn(connecting, true) is thus delegated before any agent speaks,
// while callIn(active) keeps the default mode.
CallSession callIn(CallState state, bool agentCall = false,
                   std::optional<QString> agentName = QStringLiteral("Max")) {
  CallSession call;
  call.callId = QStringLiteral("c1");
  call.peerName = QStringLiteral("Ada");
  call.state = state;
  call.isAgentCall = agentCall;
  call.agentName = std::move(agentName);
  if (agentCall || state == CallState::aiDelegated || state == CallState::humanActive)
    call.delegationMode = DelegationMode::aiDelegated;
  return call;
}

// Joins the names in list order, so the expected texts check the order of the buttons as well as
// which ones there are.
QString controlsText(const QList<CallControl>& controls) {
  QStringList names;
  for (CallControl c : controls)
    names << core::enumName(c);
  return names.join(QLatin1Char(' '));
}

} // namespace

// The functions tested here take a record, and at most a mode or a time, and return what to show.
// No controller, clock or room is needed.
class CallPresentationTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // With no translations loaded, the expected texts are the translation keys.
  void init() { i18n::setTranslationTable({}); }

  // Leaving is offered for delegated calls that are not agent calls, because there the agent can
  // carry on without the user. In an agent call the user is the other party and can only hang up.
  void controls_data() {
    QTest::addColumn<CallSession>("call");
    QTest::addColumn<CallMode>("mode");
    QTest::addColumn<QString>("controls");
    QTest::newRow("queued") << callIn(CallState::queued) << CallMode::listening << "hangUp";
    QTest::newRow("people, active")
        << callIn(CallState::active) << CallMode::listening << "microphone speaker hangUp";
    QTest::newRow("people, connecting")
        << callIn(CallState::connecting) << CallMode::listening << "microphone speaker hangUp";
    // On standby the user hears nothing, so the speaker button is gone too. Listening brings back
    // the speaker, and joining adds the microphone.
    QTest::newRow("delegated, standby")
        << callIn(CallState::aiDelegated) << CallMode::standby << "leave hangUp";
    QTest::newRow("delegated, listening")
        << callIn(CallState::aiDelegated) << CallMode::listening << "speaker leave hangUp";
    QTest::newRow("delegated, joined")
        << callIn(CallState::aiDelegated) << CallMode::joined << "microphone speaker leave hangUp";
    QTest::newRow("taken over") << callIn(CallState::humanActive) << CallMode::takeover
                                << "microphone speaker leave hangUp";
    QTest::newRow("agent call launching") << callIn(CallState::connecting, true)
                                          << CallMode::listening << "microphone speaker hangUp";
    // The mode is listening, which hides the microphone in a delegated call above. In an agent
    // call the mode has no such effect.
    QTest::newRow("agent call, agent speaks") << callIn(CallState::aiDelegated, true)
                                              << CallMode::listening << "microphone speaker hangUp";
  }
  void controls() {
    QFETCH(CallSession, call);
    QFETCH(CallMode, mode);
    QFETCH(QString, controls);
    QCOMPARE(controlsText(calls::callControlsFor(call, mode)), controls);
  }

  // isAgentCall decides between card and overlay. Being handled by an agent is not enough: the
  // aiDelegated record without that flag gets the overlay.
  void presentation() {
    QCOMPARE(calls::callPresentationFor(std::nullopt), calls::CallPresentationKind::none);
    QCOMPARE(calls::callPresentationFor(callIn(CallState::active)),
             calls::CallPresentationKind::overlay);
    QCOMPARE(calls::callPresentationFor(callIn(CallState::aiDelegated)),
             calls::CallPresentationKind::overlay);
    QCOMPARE(calls::callPresentationFor(callIn(CallState::connecting, true)),
             calls::CallPresentationKind::agentCard);
  }

  void statusText() {
    // The position pattern names @pos twice to show that every occurrence is filled in. Keys
    // missing from this table still come out as themselves, as call_connecting does below.
    i18n::setTranslationTable(
        {{QStringLiteral("call_queue_waiting"), QStringLiteral("Waiting")},
         {QStringLiteral("call_queue_position"), QStringLiteral("@pos of @pos")}});
    CallSession queued = callIn(CallState::queued);
    // No position has been set yet, and the text counts from 1 and not from 0.
    QCOMPARE(calls::callStatusText(queued, 0), QStringLiteral("Waiting 1 of 1"));
    queued.queuePosition = 3;
    QCOMPARE(calls::callStatusText(queued, 0), QStringLiteral("Waiting 3 of 3"));
    // The last argument asks for the short form: the position after a number sign, without the
    // pattern, and no spinner.
    QCOMPARE(calls::callStatusText(queued, 0, true), QStringLiteral("Waiting #3"));
    QVERIFY(calls::callStatusShowsSpinner(queued));
    QVERIFY(!calls::callStatusShowsSpinner(queued, true));

    CallSession connecting = callIn(CallState::connecting);
    // The 5000 ms passed in are ignored: time is shown only once the call is active.
    QCOMPARE(calls::callStatusText(connecting, 5000), QStringLiteral("call_connecting"));
    connecting.connectingPhase = calls::ConnectingPhase::launching;
    QCOMPARE(calls::callStatusText(connecting, 0), QStringLiteral("call_connecting_launching"));
    connecting.connectingPhase = calls::ConnectingPhase::waiting;
    QCOMPARE(calls::callStatusText(connecting, 0), QStringLiteral("call_connecting_waiting"));

    const CallSession active = callIn(CallState::active);
    QCOMPARE(calls::callStatusText(active, 0), QStringLiteral("00:00"));
    // 4503 s are 75 * 60 + 3. Minutes run on past 59 without an hour field, and the 999 ms are cut
    // off, not rounded up.
    QCOMPARE(calls::callStatusText(active, 4503 * 1000 + 999), QStringLiteral("75:03"));
    QCOMPARE(calls::callStatusText(active, 59 * 1000), QStringLiteral("00:59"));
    QVERIFY(!calls::callStatusShowsSpinner(active));

    CallSession nameless = active;
    nameless.peerName.clear();
    QCOMPARE(calls::callPeerName(nameless), QStringLiteral("call_unknown_caller"));
  }

  void badge_data() {
    QTest::addColumn<CallSession>("call");
    QTest::addColumn<CallMode>("mode");
    QTest::addColumn<QString>("text"); // empty: no badge
    // Kept as an int, so that CallBadgeTone needs no metatype.
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("hint");
    QTest::newRow("standby") << callIn(CallState::aiDelegated) << CallMode::standby
                             << "call_standby_status · Max" << int(CallBadgeTone::standby) << "";
    QTest::newRow("listening") << callIn(CallState::aiDelegated) << CallMode::listening
                               << "call_listening · Max" << int(CallBadgeTone::listening)
                               << "call_listening_hint";
    QTest::newRow("joined, no agent name")
        << callIn(CallState::aiDelegated, false, std::nullopt) << CallMode::joined
        << "call_joined_status" << int(CallBadgeTone::joined) << "";
    QTest::newRow("taken over") << callIn(CallState::humanActive) << CallMode::takeover
                                << "call_human_active" << int(CallBadgeTone::humanActive) << "";
    // The mode is joined, yet the badge says the agent is answering: in an agent call the state
    // decides and not the mode. A takeover looks the same in both kinds of call and leaves out the
    // agent's name.
    QTest::newRow("agent call, agent speaks")
        << callIn(CallState::aiDelegated, true) << CallMode::joined << "call_ai_answering · Max"
        << int(CallBadgeTone::aiAnswering) << "";
    QTest::newRow("agent call taken over")
        << callIn(CallState::humanActive, true) << CallMode::takeover << "call_human_active"
        << int(CallBadgeTone::humanActive) << "";
    // In the rows without a badge the tone 0 is only a filler. The test returns before comparing
    // it.
    QTest::newRow("queued") << callIn(CallState::queued) << CallMode::listening << "" << 0 << "";
    QTest::newRow("connecting") << callIn(CallState::connecting) << CallMode::listening << "" << 0
                                << "";
    QTest::newRow("people, active")
        << callIn(CallState::active) << CallMode::listening << "" << 0 << "";
  }
  void badge() {
    QFETCH(CallSession, call);
    QFETCH(CallMode, mode);
    QFETCH(QString, text);
    QFETCH(int, tone);
    QFETCH(QString, hint);
    const std::optional<calls::CallBadge> badge = calls::callStatusBadge(call, mode);
    QCOMPARE(badge.has_value(), !text.isEmpty());
    // Checked before the early return, so the rows without a badge cover the chips too. They
    // appear for a delegated or taken-over call unless it is an agent call.
    QCOMPARE(calls::callModePanelShowsChips(call),
             !call.isAgentCall &&
                 (call.state == CallState::aiDelegated || call.state == CallState::humanActive));
    if (!badge) return;
    QCOMPARE(badge->text, text);
    QCOMPARE(int(badge->tone), tone);
    QCOMPARE(badge->hint, hint);
  }

  void voiceCandidates() {
    QList<agents::Agent> list;
    // The two entries "upper" and "blank" must be filtered out: the capability is matched exactly,
    // so "Voice" is not "voice", and an empty one does not count.
    const auto add = [&list](const char* id, const char* capability) {
      agents::Agent a;
      a.id = QString::fromLatin1(id);
      a.mediaCapability = QString::fromLatin1(capability);
      list << a;
    };
    add("v", "voice");
    add("t", "text");
    add("m", "multimodal");
    add("upper", "Voice");
    add("blank", "");
    add("v2", "voice");
    QStringList ids;
    for (const agents::Agent& a : calls::voiceAnswerCandidates(list))
      ids << a.id;
    // The matches keep the order of the input, with the multimodal agent between the two voice
    // agents.
    QCOMPARE(ids, (QStringList{"v", "m", "v2"}));
    // Absent from the service reads as "text".
    QVERIFY(calls::voiceAnswerCandidates({agents::Agent{}}).isEmpty());
  }
};

// As Q_OBJECT stands in this .cpp file, the moc output has to be included below.
YORB_TEST(CallPresentationTest)
#include "CallPresentationTest.moc"
