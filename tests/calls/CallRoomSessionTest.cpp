// The room session on a scripted room client: connecting and configuring a granted room, its
// failures, a connection whose call is gone before it completes, the AI agent's presence, the
// wait for the agent, the guarded teardown and the audio-session channel.
#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "calls/RoomClient.h"
#include "core/channel/MethodChannel.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::CallController;
using calls::CallSession;
using calls::CallState;
using calls::RoomDisconnectReason;
using Json = nlohmann::json;

namespace {

// Both values are distinctive enough that finding one in a log line can only mean it was written
// there. The log check in connectDecidesMicrophoneAndSpeaker() relies on that.
const char* const kToken = "tok-7f3a9c";
const char* const kCredential = "turn-pass-51d2";

// The record is delegated from the start. That matters for the failure tests, where delegation
// decides whether the call is left or hung up; a test about a human call has to change the mode.
CallSession record(const QString& callId, CallState state) {
  CallSession call;
  call.callId = callId;
  call.state = state;
  call.delegationMode = calls::DelegationMode::aiDelegated;
  return call;
}

// A call the user started towards an agent, granted its room (with an ICE server).
void grantAgentCall(CallHarness& h) {
  // The record starts without an id, as for a call the service has not named. The grant then gives
  // it the id c5 and its room in a single frame.
  CallSession call = record(QString(), CallState::connecting);
  call.connectingPhase = calls::ConnectingPhase::launching;
  call.isAgentCall = true;
  h->currentCall = call;
  const Json server{
      {"urls", {"turn:t.example:3478"}}, {"username", "u"}, {"credential", kCredential}};
  // Starts the connection. Unless a room step is scripted to wait, connecting has finished when
  // this returns, so callers can check the result without moving the clock.
  h.frame("call:invite_ack", {{"call_id", "c5"},
                              {"room_token", kToken},
                              {"room_url", "wss://room.example"},
                              {"ice_servers", {server}}});
}

// A listen to a session's AI voice call, acknowledged with its room.
void grantListen(CallHarness& h) {
  // The record has to exist under the same id before the acknowledgement arrives. With nothing
  // scripted to fail, the call ends up aiDelegated.
  h->currentCall = record(QStringLiteral("c1"), CallState::connecting);
  h.frame("call:listen_ack", {{"call_id", "c1"}, {"room_token", kToken}, {"room_url", "wss://r"}});
}

// Runs a room script: "leave:ID", "join:ID", "wait:MS", "drop:REASON" (or "drop:none"),
// "reconnecting", "reconnected".
void play(CallHarness& h, const QStringList& script) {
  // Works on the room created last, so a grant has to come before the script.
  FakeRoom& room = h.rooms->last();
  for (const QString& step : script) {
    // Splits at the first colon only. A step without one, such as "reconnecting", has an empty
    // argument.
    const QString verb = step.section(u':', 0, 0);
    const QString arg = step.section(u':', 1);
    if (verb == u"leave") room.leave(arg);
    if (verb == u"join") room.join(arg);
    if (verb == u"wait") h.clock.advance(arg.toInt());
    // "none" sends a disconnect that carries no reason. Any other word is looked up as the name of
    // an enum value.
    if (verb == u"drop")
      room.drop(arg == u"none" ? std::nullopt : core::enumFromName<RoomDisconnectReason>(arg));
    if (verb == u"reconnecting") room.send({calls::RoomEvent::Kind::reconnecting, {}, {}});
    if (verb == u"reconnected") room.send({calls::RoomEvent::Kind::reconnected, {}, {}});
  }
}

// "none" means there is no record, which is not the same as a record in the state ended.
QString stateText(const CallHarness& h) {
  const std::optional<CallState> state = h.state();
  return state ? core::enumName(*state) : QStringLiteral("none");
}

} // namespace

// Connects the controller to fake rooms instead of a media server. Each step of a room (connect,
// microphone, disconnect, and the speaker of the room factory) can be told to fail, to take time
// or to raise, and the room records what it was asked. Time runs on the harness clock, so each
// test chooses what happens while a step is waiting.
class CallRoomSessionTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { i18n::setTranslationTable({}); }

  void connectOptionsFromTheGrant_data() {
    QTest::addColumn<QByteArray>("servers"); // null: no grant carried any
    QTest::addColumn<QString>("expected");   // "default", the entries, or "error"
    const auto list = [](Json servers) { return QByteArray::fromStdString(servers.dump()); };
    // No grant and an empty list both lead to the default servers: an empty list is not taken as a
    // wish for no servers.
    QTest::newRow("none yet") << QByteArray("null") << "default";
    QTest::newRow("an empty list") << list(Json::array()) << "default";
    QTest::newRow("full entry")
        << list({{{"urls", {"stun:a", "turn:b"}}, {"username", "u"}, {"credential", "p"}}})
        << "stun:a,turn:b u p";
    // An entry without addresses is kept and not refused, and a null username reads as absent.
    // Both entries therefore print as three dashes.
    QTest::newRow("urls absent or empty, no names")
        << list({Json::object(), {{"urls", Json::array()}, {"username", nullptr}}})
        << "- - -;- - -";
    QTest::newRow("urls not a list") << list({{{"urls", "stun:a"}}}) << "error";
    QTest::newRow("a url not a text") << list({{{"urls", {"stun:a", 7}}}}) << "error";
    // The first entry is good, but one bad entry refuses the whole list. Nothing is connected with
    // the part that could be read.
    QTest::newRow("credential not a text")
        << list({{{"urls", {"stun:a"}}}, {{"urls", {"stun:b"}}, {"credential", 12}}}) << "error";
  }
  void connectOptionsFromTheGrant() {
    QFETCH(QByteArray, servers);
    const Json parsed = Json::parse(servers.toStdString());
    std::optional<calls::IceServers> grant;
    if (!parsed.is_null()) {
      // Filled before the loop, so that "[]" gives a list that is present but empty, while "null"
      // leaves the optional unset.
      grant.emplace();
      for (const Json& entry : parsed)
        grant->append(entry);
    }
    const core::Outcome<calls::RoomConnectOptions> options = calls::roomConnectOptions(grant);
    QString seen = QStringLiteral("error");
    if (options.ok()) {
      QVERIFY(options.value().autoSubscribe);
      QStringList entries;
      for (const calls::RoomIceServer& s :
           options.value().iceServers.value_or(QList<calls::RoomIceServer>()))
        entries << QStringLiteral("%1 %2 %3")
                       .arg(s.urls.isEmpty() ? QStringLiteral("-") : s.urls.join(u','),
                            s.username.value_or(QStringLiteral("-")),
                            s.credential.value_or(QStringLiteral("-")));
      // An unset server list is printed as "default", which keeps it apart from a list that is
      // present.
      seen = options.value().iceServers ? entries.join(u';') : QStringLiteral("default");
    }
    QTEST(seen, "expected");
  }

  // Connecting needs both the address and the token. With either one empty the step succeeds
  // without doing anything, so a frame without a room does not count as a failed connection.
  void grantWithoutUrlOrTokenConnectsNothing_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::newRow("no url") << QString() << QStringLiteral("tok");
    QTest::newRow("no token") << QStringLiteral("wss://r") << QString();
  }
  void grantWithoutUrlOrTokenConnectsNothing() {
    QFETCH(QString, url);
    QFETCH(QString, token);
    CallHarness h;
    // With a sender stored, a diagnostic frame would show up in sent. The empty list below thus
    // proves that none was attempted.
    h->storeSender(h.sender);
    h->currentCall = record(QStringLiteral("c1"), CallState::aiDelegated);
    LogCapture log;
    QVERIFY(awaitDone(h->connectRoom(url, token)));
    QVERIFY(h.rooms->rooms.empty());
    QVERIFY(log.all().isEmpty());
    QVERIFY(h.sent.isEmpty());
  }

  // A listen keeps the microphone off and the speaker on; a call started towards an agent
  // publishes the microphone and probes it.
  void connectDecidesMicrophoneAndSpeaker_data() {
    QTest::addColumn<bool>("listen");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("speaker");
    QTest::addColumn<QStringList>("diags");
    // The listening user must not be heard, so the microphone is reported as skipped and no probe
    // follows. There is no wait for an agent either, since the agent is already in the call.
    QTest::newRow("listen") << true << false << true
                            << QStringList{"room_connect_start", "room_connect_ok",
                                           "audio_session_reconfigured: speaker=true",
                                           "mic_publish_skipped_ai_delegated"};
    // The order is part of the expectation: the audio session is set up before the microphone is
    // published, the track is looked at after that, and the wait for the agent comes last.
    QTest::newRow("agent call")
        << false << true << false
        << QStringList{
               "room_connect_start",
               "room_connect_ok",
               "audio_session_reconfigured: speaker=false",
               "mic_publish_ok",
               "mic_track_state: after_publish pubs=1 muted=false hasTrack=true sid=TR_fake1",
               "ai_participant_waiting"};
  }
  void connectDecidesMicrophoneAndSpeaker() {
    QFETCH(bool, listen);
    QFETCH(bool, microphone);
    QFETCH(bool, speaker);
    QFETCH(QStringList, diags);
    CallHarness h;
    h->storeSender(h.sender);
    LogCapture log;
    if (listen)
      grantListen(h);
    else
      grantAgentCall(h);

    QCOMPARE(h.rooms->rooms.size(), size_t(1));
    const FakeRoom& room = h.rooms->last();
    QCOMPARE(room.connects, 1);
    QVERIFY(room.options.autoSubscribe);
    QCOMPARE(room.token, QString::fromLatin1(kToken));
    // The microphone is set exactly once in both cases. A listen switches it off explicitly
    // instead of leaving it untouched.
    QCOMPARE(room.microphone, std::vector<bool>{microphone});
    QCOMPARE(h.rooms->speaker, std::vector<bool>{speaker});
    QCOMPARE(h->speakerOn.value(), speaker);
    // The flag shown to the user has to agree with what the room was told: muted is the opposite
    // of the microphone switch.
    QCOMPARE(h->muted.value(), !microphone);
    QCOMPARE(h->room().get(), &room);
    QVERIFY(h->hasRoomEventsSubscription());
    QCOMPARE(h.diags(), diags);
    QCOMPARE(h->micProbeTimer().isActive(), microphone);

    // Drops the frames sent while connecting, so that only the delayed probe can appear below.
    h.sent.clear();
    h.clock.advance(CallController::kMicProbeMs);
    if (microphone) {
      QCOMPARE(h.diags(), QStringList{QStringLiteral("mic_track_state: after_2500ms pubs=1 "
                                                     "muted=false hasTrack=true sid=TR_fake1")});
      // The delayed check also applies the audio settings again, without force. A listen has no
      // probe timer and so no such check.
      QCOMPARE(log.count(QStringLiteral("reapply_audio reason=delayed_check force=false")), 1);
    } else {
      QVERIFY(h.diags().isEmpty());
    }
    // Neither the room token nor an ICE credential reaches the log.
    for (const QString& line : log.all()) {
      QVERIFY2(!line.contains(QLatin1String(kToken)), qPrintable(line));
      QVERIFY2(!line.contains(QLatin1String(kCredential)), qPrintable(line));
    }
  }

  void probeReportsTheTrack_data() {
    QTest::addColumn<QString>("room"); // "none", "not connected", "no track", "unreadable"
    QTest::addColumn<QString>("detail");
    QTest::newRow("no room") << "none"
                             << "t lp=null";
    QTest::newRow("no local participant") << "not connected"
                                          << "t lp=null";
    QTest::newRow("no audio track") << "no track"
                                    << "t pubs=0 no_audio_track";
    QTest::newRow("unreadable") << "unreadable"
                                << "t error=gone";
  }
  void probeReportsTheTrack() {
    QFETCH(QString, room);
    CallHarness h;
    h->storeSender(h.sender);
    grantListen(h); // connected, microphone never published
    FakeRoom& connected = h.rooms->last();
    // Releasing the media lets go of the room but keeps the call, so the probe runs with no room
    // to look at.
    if (room == u"none") h->releaseMedia();
    // The room object is still there but no longer connected, so it has no local participant. The
    // report is the same as without a room.
    if (room == u"not connected") connected.connected = false;
    if (room == u"unreadable") connected.readFailure = QStringLiteral("gone");
    h.sent.clear();
    // The argument becomes the first word of the detail. The row "no track" changes nothing
    // beforehand: a listen has published no microphone, so the probe counts zero publications.
    h->probeMicTrack(QStringLiteral("t"));
    QFETCH(QString, detail);
    QCOMPARE(h.diags(), QStringList{QStringLiteral("mic_track_state: ") + detail});
  }

  // Any failure while connecting drops the call here and tells the service and the user: a call
  // an agent handles is left (the agent goes on) with call_listen_failed; one the user talks in
  // is hung up with call_mic_failed.
  void connectFailureEndsTheCall_data() {
    QTest::addColumn<QString>("failing"); // connect, speaker, microphone, ice
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("grant"); // listen, answered, answeredWithAi, started
    QTest::addColumn<QString>("sent");  // the frame that ends it, as "cmd call_id"
    QTest::addColumn<QString>("toast");
    // A call that is left is gone at once ("none"). One that is hung up stays as ended until the
    // delayed clear.
    QTest::addColumn<QString>("state");
    const QString left = QStringLiteral("call:leave c1");
    const QString listenFailed = QStringLiteral("call_listen_failed");
    const QString none = QStringLiteral("none");
    QTest::newRow("listen, refused") << "connect"
                                     << "connection refused"
                                     << "listen" << left << listenFailed << none;
    QTest::newRow("listen, speaker") << "speaker"
                                     << "no audio device"
                                     << "listen" << left << listenFailed << none;
    QTest::newRow("listen, microphone") << "microphone"
                                        << "microphone busy"
                                        << "listen" << left << listenFailed << none;
    QTest::newRow("listen, ICE urls not a list") << "ice"
                                                 << "ICE server 0: urls is not a list of texts"
                                                 << "listen" << left << listenFailed << none;
    // The call rang as a human one. Handing it to an agent makes it a delegated call, so it is
    // left like a listen and not hung up.
    QTest::newRow("answered with an agent, refused")
        << "connect"
        << "connection refused"
        << "answeredWithAi" << left << listenFailed << none;
    QTest::newRow("answered by the user, refused") << "connect"
                                                   << "connection refused"
                                                   << "answered"
                                                   << "call:hangup c1"
                                                   << "call_mic_failed"
                                                   << "ended";
    QTest::newRow("started towards an agent, microphone") << "microphone"
                                                          << "microphone busy"
                                                          << "started"
                                                          << "call:hangup c5"
                                                          << "call_mic_failed"
                                                          << "ended";
  }
  void connectFailureEndsTheCall() {
    QFETCH(QString, failing);
    QFETCH(QString, error);
    QFETCH(QString, grant);
    QFETCH(QString, sent);
    QFETCH(QString, toast);
    QFETCH(QString, state);
    CallHarness h;
    h->storeSender(h.sender);
    ToastCapture toasts;
    LogCapture log;
    // The scripted failure has to be in place before the grant, because the frame alone runs the
    // connection to its end.
    if (failing == u"connect") h.rooms->connectStep.failure = error;
    if (failing == u"speaker") h.rooms->speakerStep.failure = error;
    if (failing == u"microphone") h.rooms->microphoneStep.failure = error;
    if (grant == u"listen") {
      h->currentCall = record(QStringLiteral("c1"), CallState::connecting);
      // For the ICE failure the urls are a plain text instead of a list. The message gives the
      // position of the bad entry, which is 0 here.
      const Json server = failing == u"ice" ? Json{{"urls", "turn:t"}} : Json{{"urls", {"turn:t"}}};
      h.frame("call:listen_ack", {{"call_id", "c1"},
                                  {"room_token", "tok"},
                                  {"room_url", "wss://r"},
                                  {"ice_servers", {server}}});
    } else if (grant == u"started") {
      grantAgentCall(h);
    } else {
      const bool withAi = grant == u"answeredWithAi";
      CallSession rung = record(QStringLiteral("c1"), CallState::ringing);
      // record() makes a delegated call. Setting it back to human shows that answerWithAi() brings
      // the delegation about by itself, and lets answer() lead to the other outcome.
      rung.delegationMode = calls::DelegationMode::human;
      h->currentCall = rung;
      if (withAi)
        h->answerWithAi(QStringLiteral("a7"), QStringLiteral("Ann"), h.sender);
      else
        QVERIFY(awaitDone(h->answer(h.sender)));
      // Removes the frames of answering, so that the command compared below can only be the one
      // that ends the call.
      h.sent.clear();
      h.frame("call:peer_answered", {{"call_id", "c1"},
                                     {"mode", withAi ? "ai_delegated" : "human"},
                                     {"room_token", "tok"},
                                     {"room_url", "wss://r"}});
    }

    QCOMPARE(stateText(h), state);
    QCOMPARE(h.commands(), QStringList{sent});
    QVERIFY(h.diags().contains(QStringLiteral("room_connect_error: ") + error));
    QCOMPARE(log.count(QStringLiteral("room_connect_error err=") + error), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QVERIFY(!h->room());
    QVERIFY(!h->callTimer().isRunning());
    // An unreadable ICE entry is found after the room object is made but before connect is called,
    // so the room exists with zero connects. The other failures come during or after the one
    // attempt.
    QCOMPARE(h.rooms->last().connects, failing == u"ice" ? 0 : 1);
    QVERIFY(!h.rooms->last().connected);
    // Calls that were left have no record any more and stay that way. Those that were hung up lose
    // theirs here.
    h.clock.advance(calls::CallController::kClearDelayMs);
    QCOMPARE(h.state(), std::nullopt);
  }

  // A connection whose call ended or was replaced while it waited tears its room down and stops:
  // no microphone, no call_mic_failed, no second end.
  void connectionOutlivedByItsCall_data() {
    QTest::addColumn<QString>("slow");      // the step that waits: connect, speaker, microphone
    QTest::addColumn<bool>("fails");        // and then fails
    QTest::addColumn<QString>("meanwhile"); // hangUp, ring
    QTest::newRow("connecting, hung up") << "connect" << false << "hangUp";
    // The refusal arrives after the user has hung up. It must not be reported, as nobody is
    // waiting for this call any more.
    QTest::newRow("connecting, hung up, then refused") << "connect" << true << "hangUp";
    QTest::newRow("connecting, a new ring") << "connect" << false << "ring";
    QTest::newRow("speaker, a new ring") << "speaker" << false << "ring";
    QTest::newRow("microphone, hung up") << "microphone" << true << "hangUp";
  }
  void connectionOutlivedByItsCall() {
    QFETCH(QString, slow);
    QFETCH(bool, fails);
    QFETCH(QString, meanwhile);
    CallHarness h;
    ToastCapture toasts;
    LogCapture log;
    // The fields are the failure text, the delay in milliseconds and whether the step raises. The
    // delay of 1000 ms leaves room to end or replace the call while the step is pending.
    FakeRoomStep step{fails ? std::optional(QStringLiteral("cut")) : std::nullopt, 1000, false};
    if (slow == u"connect") h.rooms->connectStep = step;
    if (slow == u"speaker") h.rooms->speakerStep = step;
    if (slow == u"microphone") h.rooms->microphoneStep = step;
    grantAgentCall(h);
    // The room already exists while its step is waiting, so there is something that has to be torn
    // down later.
    QCOMPARE(h.rooms->rooms.size(), size_t(1));
    if (meanwhile == u"hangUp") h->hangUp(h.sender);
    if (meanwhile == u"ring") h.frame("call:ring", {{"call_id", "r9"}});

    // Covers the slow step as well as the delayed clear, so a call that was hung up has no record
    // left at the checks below.
    h.clock.advance(5000);
    const FakeRoom& room = h.rooms->last();
    // The late connection closes its own room and neither publishes it in the controller nor keeps
    // listening to it. Otherwise the user would stay in a room of a call that is over.
    QVERIFY(!room.connected);
    QVERIFY(!h->room());
    QVERIFY(!h->hasRoomEventsSubscription());
    QCOMPARE(room.subscribers(), 0);
    // The microphone was asked for only where that very step was the slow one. If the call
    // disappears at an earlier step, the request is never made.
    QCOMPARE(std::count(room.microphone.begin(), room.microphone.end(), true),
             slow == u"microphone" ? 1 : 0);
    // Only the ring's own word: the call it replaced was hung up.
    QCOMPARE(toasts.size(), meanwhile == u"ring" ? 1 : 0);
    // Holds for the failing rows too: when the call is gone, the failure is dropped and only the
    // line room_connect_dropped is written.
    QCOMPARE(log.count(QStringLiteral("room_connect_error")), 0);
    // Hanging up ends the call once and the late connection adds no second end. Replacement by a
    // ring writes no end_call line.
    QCOMPARE(log.count(QStringLiteral("end_call")), meanwhile == u"hangUp" ? 1 : 0);
    QCOMPARE(log.count(QStringLiteral("room_connect_dropped call_gone")), 1);
    QCOMPARE(stateText(h),
             meanwhile == u"ring" ? QStringLiteral("ringing") : QStringLiteral("none"));
    // The teardown of the old connection leaves no muted flag behind for the state that follows.
    QVERIFY(!h->muted.value());
  }

  // The AI agent's presence and the room's drops.
  void roomEvents_data() {
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("log");
    // One millisecond short of the limit. The timer has been started but the call goes on; the
    // next row adds that millisecond and the call ends.
    QTest::newRow("agent gone for 15 s")
        << QStringList{"leave:yorb-agent-1", "wait:14999"} << "aiDelegated"
        << "yorb_left -> start gone timer";
    QTest::newRow("agent gone, then the timer")
        << QStringList{"leave:yorb-agent-1", "wait:15000"} << "ended"
        << "yorb_gone_timeout -> end";
    // The agent is back after 14 s and another 20 s pass. The return cancels the timer: had it
    // only been paused, the last second would have run out here.
    QTest::newRow("agent back within 15 s")
        << QStringList{"leave:yorb-agent-1", "wait:14000", "join:yorb-agent-1", "wait:20000"}
        << "aiDelegated"
        << "yorb_left";
    QTest::newRow("someone else leaves")
        << QStringList{"leave:alice", "wait:20000"} << "aiDelegated"
        << "";
    // A disconnect that this side asked for belongs to a teardown and must not end the call as a
    // network loss.
    QTest::newRow("own disconnect")
        << QStringList{"drop:clientInitiated"} << "aiDelegated"
        << "room_disconnected reason=RoomDisconnectReason.clientInitiated";
    QTest::newRow("server shut down")
        << QStringList{"drop:serverShutdown"} << "ended"
        << "room_disconnected reason=RoomDisconnectReason.serverShutdown";
    // A missing reason counts as a lost connection and ends the call, like a reason from the
    // server.
    QTest::newRow("no reason") << QStringList{"drop:none"} << "ended"
                               << "room_disconnected reason=null";
    // Losing the link for a while changes no state. Once it is back, the audio settings are forced
    // onto the room again.
    QTest::newRow("reconnects") << QStringList{"reconnecting", "reconnected"} << "aiDelegated"
                                << "reapply_audio reason=reconnected force=true";
  }
  void roomEvents() {
    QFETCH(QStringList, script);
    QFETCH(QString, state);
    QFETCH(QString, log);
    CallHarness h;
    ToastCapture toasts;
    LogCapture lines;
    grantListen(h);
    play(h, script);
    QCOMPARE(stateText(h), state);
    // The user is told only when the call really ended. Rows that go on must stay silent.
    QCOMPARE(toasts.size(), state == u"ended" ? 1 : 0);
    if (toasts.size()) QCOMPARE(toasts[0][0].toString(), QStringLiteral("call_network_lost"));
    if (!log.isEmpty()) QCOMPARE(lines.count(log), 1);
    if (script.first().startsWith(u"leave:alice"))
      QCOMPARE(lines.count(QStringLiteral("yorb_left")), 0);
  }

  void agentConfirmedWhenSeen_data() {
    QTest::addColumn<QStringList>("present"); // in the room when it comes up
    // The test looks only at whether this is negative. The moment of joining comes from
    // confirmedAtMs, so both columns hold the same time in a row where somebody joins.
    QTest::addColumn<int>("joinsAfterMs");    // -1: nobody joins
    QTest::addColumn<int>("confirmedAtMs");
    QTest::addColumn<QString>("log");
    QTest::newRow("already there")
        << QStringList{"agent"} << -1 << 0 << "ai_participant_already_present count=1";
    QTest::newRow("joins later") << QStringList() << 5000 << 5000
                                 << "ai_participant_connected identity=yorb-x";
    QTest::newRow("nobody comes") << QStringList() << -1 << CallController::kAiWaitMs
                                  << "ai_participant_fallback_timeout";
  }
  void agentConfirmedWhenSeen() {
    QFETCH(QStringList, present);
    QFETCH(int, joinsAfterMs);
    QFETCH(int, confirmedAtMs);
    QFETCH(QString, log);
    CallHarness h;
    LogCapture lines;
    // Set before the grant, because the room is filled with these participants when it comes up.
    // Somebody already present confirms the agent at once, without a join event.
    h.rooms->remote = present;
    grantAgentCall(h);
    if (confirmedAtMs > 0) {
      // For the row that joins at 5000 ms this moves to 4999, checks that the call is still
      // connecting, adds the last millisecond and then lets the agent in. The row where nobody
      // comes stops one millisecond before the fallback in the same way.
      h.clock.advance(confirmedAtMs - 1);
      if (joinsAfterMs < 0) QCOMPARE(h.state(), std::optional(CallState::connecting));
    }
    if (joinsAfterMs >= 0) {
      QCOMPARE(h.state(), std::optional(CallState::connecting));
      h.clock.advance(1);
      h.rooms->last().join(QStringLiteral("yorb-x"));
    } else if (confirmedAtMs > 0) {
      h.clock.advance(1);
    }
    const CallSession& call = *h->currentCall.value();
    // All three ways end alike: the call is delegated, the connecting phase is gone and the call
    // timer runs. When nobody is seen, the fallback takes the agent as present and does not end
    // the call.
    QCOMPARE(call.state, CallState::aiDelegated);
    QCOMPARE(call.connectingPhase, std::nullopt);
    QVERIFY(h->callTimer().isRunning());
    QCOMPARE(lines.count(log), 1);
    QCOMPARE(lines.count(QStringLiteral("confirm_ai_connected state=aiDelegated")), 1);
    // The wait is over: only the controller's own subscription is left, and nothing fires later.
    QCOMPARE(h.rooms->last().subscribers(), 1);
    h.clock.advance(2 * CallController::kAiWaitMs);
    // The fallback may appear once, in the row that waited it out. In the other two it must not
    // fire after the agent has been confirmed.
    QCOMPARE(lines.count(QStringLiteral("ai_participant_fallback_timeout")),
             joinsAfterMs < 0 && confirmedAtMs > 0 ? 1 : 0);
  }

  // The wait for an agent outlives its call but never confirms the next one.
  void agentWaitSparesTheNextCall() {
    CallHarness h;
    LogCapture lines;
    grantAgentCall(h);
    // Ends the call while its wait for the agent is pending, then lets the record clear before the
    // next call starts.
    h->hangUp(h.sender);
    h.clock.advance(CallController::kClearDelayMs);
    QVERIFY(awaitDone(h->startDirectAiCall(QStringLiteral("a2"), QStringLiteral("Ada"), h.sender)));
    // The wait begun for the first call comes due within this step. The second call is connecting
    // too, so the state alone would not tell the two apart.
    h.clock.advance(CallController::kAiWaitMs);
    QCOMPARE(h.state(), std::optional(CallState::connecting));
    // The phase is untouched, which shows that the old wait did not confirm the new call.
    QCOMPARE(h->currentCall.value()->connectingPhase,
             std::optional(calls::ConnectingPhase::launching));
    QCOMPARE(lines.count(QStringLiteral("ai_participant_fallback_timeout")), 0);
  }

  void teardownStepsAreGuarded_data() {
    QTest::addColumn<QString>("failing"); // microphone, disconnect, speaker; "raises" prefix
    QTest::addColumn<QStringList>("logs");
    // A step that reports a failure does not stop the ones after it, so the speaker is still
    // reset. Raising breaks off the rest: disconnect comes before the speaker, which is then never
    // reached.
    QTest::addColumn<int>("speakerResets");
    QTest::newRow("all well") << "" << QStringList() << 1;
    QTest::newRow("microphone") << "microphone"
                                << QStringList{"LiveKit disable microphone error: failed"} << 1;
    QTest::newRow("disconnect") << "disconnect" << QStringList{"LiveKit disconnect error: failed"}
                                << 1;
    QTest::newRow("speaker") << "speaker" << QStringList{"Hardware speaker reset error: failed"}
                             << 1;
    QTest::newRow("disconnect raises")
        << "raises disconnect"
        << QStringList{"Call audio cleanup zone error: the room client raised"} << 0;
  }
  void teardownStepsAreGuarded() {
    QFETCH(QString, failing);
    QFETCH(QStringList, logs);
    QFETCH(int, speakerResets);
    CallHarness h;
    // The room comes straight from the factory, without a call or a grant, so the record of each
    // step holds only what the teardown asked for.
    auto room = std::static_pointer_cast<FakeRoom>(h.rooms->createRoom());
    room->connected = true;
    const bool raises = failing.startsWith(u"raises ");
    // Cuts off the seven characters of "raises " to get the name of the step.
    const QString step = raises ? failing.mid(7) : failing;
    FakeRoomStep bad{QStringLiteral("failed"), 0, raises};
    if (step == u"microphone") room->microphoneStep = bad;
    if (step == u"disconnect") room->disconnectStep = bad;
    if (step == u"speaker") h.rooms->speakerStep = bad;
    LogCapture lines;
    QVERIFY(awaitDone(h->teardownRoom(room)));
    // Whichever step goes wrong, the microphone is switched off and the disconnect is tried once.
    QCOMPARE(room->microphone, std::vector<bool>{false});
    QCOMPARE(room->disconnects, 1);
    QCOMPARE(int(h.rooms->speaker.size()), speakerResets);
    for (const QString& expected : logs)
      QCOMPARE(lines.count(expected), 1);
    // Counts every error line, so a failure that the row does not expect is noticed as well.
    QCOMPARE(lines.count(QStringLiteral("error: ")), logs.size());
    // Without a room the teardown simply completes, so callers need not check for one.
    QVERIFY(awaitDone(h->teardownRoom(nullptr)));
  }

  void microphoneAndSpeakerSwitches() {
    CallHarness h;
    LogCapture lines;
    QVERIFY(awaitDone(h->setMicMuted(false))); // no room: nothing
    grantListen(h);
    FakeRoom& room = h.rooms->last();
    // Set only after the grant. Before it, these failures would have broken the connection and
    // ended the call.
    room.microphoneStep.failure = QStringLiteral("denied");
    h.rooms->speakerStep.failure = QStringLiteral("no route");
    QVERIFY(awaitDone(h->setMicMuted(false)));
    QVERIFY(awaitDone(h->setSpeakerOn(false)));
    // The first entry comes from connecting the listen, the second from the attempt to unmute. The
    // attempt is recorded although it was refused, and the same goes for the speaker below.
    QCOMPARE(room.microphone, (std::vector<bool>{false, true}));
    QCOMPARE(h.rooms->speaker, (std::vector<bool>{true, false}));
    QCOMPARE(lines.count(QStringLiteral("LiveKit setMuted error: denied")), 1);
    QCOMPARE(lines.count(QStringLiteral("Hardware setSpeakerOn error: no route")), 1);
    QCOMPARE(h.state(), std::optional(CallState::aiDelegated)); // failures change no state
    // The refused unmute does not make the controller claim an open microphone.
    QVERIFY(h->muted.value());
  }

  // The audio is applied again only if there is a call and the user is not muted. An unknown
  // method is accepted without an error and has no effect.
  void audioSessionChannel_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("call"); // none, muted, speaking
    QTest::addColumn<int>("reapplied");
    QTest::newRow("ended interruption while speaking") << "onAudioInterruptionEnded"
                                                       << "speaking" << 1;
    QTest::newRow("while muted") << "onAudioInterruptionEnded"
                                 << "muted" << 0;
    QTest::newRow("without a call") << "onAudioInterruptionEnded"
                                    << "none" << 0;
    QTest::newRow("another method") << "onRouteChanged"
                                    << "speaking" << 0;
  }
  void audioSessionChannel() {
    QFETCH(QString, method);
    QFETCH(QString, call);
    QFETCH(int, reapplied);
    CallHarness h;
    if (call != u"none") h->currentCall = record(QStringLiteral("c1"), CallState::aiDelegated);
    // False in the row without a call as well, so there the missing call is the only thing that
    // keeps the audio from being applied.
    h->muted = call == u"muted";
    LogCapture lines;
    MethodChannel* channel = MethodChannel::named(QStringLiteral("pub.qzm.yorb/audio_session"));
    // Plays the native side. The channel is found by its name, and the handler behind it is the
    // one of the controller in this harness.
    QVERIFY(channel->callFromNative(method).ok());
    // The event is logged whenever it arrives, even if nothing follows from it. The check after
    // this one tells whether the audio was applied.
    QCOMPARE(lines.count(QStringLiteral("audio_interruption_ended")),
             method == u"onAudioInterruptionEnded" ? 1 : 0);
    QCOMPARE(lines.count(QStringLiteral("reapply_audio reason=interruption_ended force=true")),
             reapplied);
    // Nothing answers on the native side.
    QCOMPARE(channel->invokeMethod(method).kind, MethodResult::Kind::missingPlugin);
  }
};

// The generated meta-object code for this class is included below, as Q_OBJECT in a .cpp file
// requires.
YORB_TEST(CallRoomSessionTest)
#include "CallRoomSessionTest.moc"
