// Call signalling against the local service stand-in: a real sign-in, the chat socket on
// loopback, the call controller's timers on a fake clock. The chat service's command table hands
// the call frames and the pull-sync page to the controller, as its inbound routing does. Rooms
// come from a scripted room client, or from the build's own one, which connects nothing.
#include "CallTestSupport.h"
#include "DevService.h"
#include "FakeImScheduler.h"
#include "FakeRoomClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "WiredChatService.h"
#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "calls/CallControllerRegistration.h"
#include "calls/RoomClient.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "startup/AuthSessionWiring.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::CallController;
using calls::CallSession;
using calls::CallState;
using Json = nlohmann::json;

namespace {

struct StayHome : auth::AuthNavigation {
  QString currentRoute() const override { return QStringLiteral("/home"); }
  void resetToLogin() override {}
};

core::Task<void> forward(core::ServiceRegistry* registry, QString command, Json payload) {
  if (command == u"pull_sync_resp")
    calls::forwardPullSyncVoiceCalls(*registry, payload);
  else
    calls::forwardCallEvent(*registry, command, payload);
  co_return;
}

const char* const kCallEvents[] = {
    "call:invite_ack",   "call:ring",         "call:peer_answered",
    "call:ai_delegated", "call:listen_ack",   "call:voice_status_end",
    "call:state",        "call:timeout",      "call:busy",
    "call:queued",       "call:queue_update", "call:queue_expired",
    "pull_sync_resp"};

} // namespace

class CallSignallingLoopbackTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<core::MemorySecretStore> secrets_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  FakeTimerSource timers_;
  StayHome nav_;
  auth::AuthService* auth_ = nullptr;
  im::ImService* im_ = nullptr;
  CallController* calls_ = nullptr;

  [[nodiscard]] bool signInAndConnect() {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    if (!login || !login->success) return false;
    im_->reconnectIfConfigured();
    QElapsedTimer waited;
    waited.start();
    while (!im_->isAuthenticated() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return im_->isAuthenticated();
  }

  // The frames of `cmd` the service received, each exactly as sent.
  std::vector<Json> received(const char* cmd) const {
    std::vector<Json> frames;
    for (const Json& entry : svc_->receivedFrames(QString::fromLatin1(cmd)))
      frames.push_back(entry["frame"]);
    return frames;
  }

  Json control(const char* path, Json spec) {
    spec["user_id"] = DevService::alice().id.toStdString();
    const DevService::Reply reply = svc_->request("POST", QString::fromLatin1(path), spec);
    return reply.ok() ? reply.data() : Json();
  }

  std::optional<CallState> state() const {
    const auto& call = calls_->currentCall.value();
    return call ? std::optional(call->state) : std::nullopt;
  }

  // Registers the call controller on the test's clock, with `rooms` (the build's own client when
  // null).
  void registerCalls(std::shared_ptr<calls::RoomClient> rooms) {
    calls::CallControllerSetup setup;
    setup.timers = &timers_;
    setup.isFeatureEnabled = [](QStringView feature) { return feature == u"voice_call"; };
    setup.keepAwake = std::make_shared<FakeKeepAwake>();
    setup.roomClient = std::move(rooms);
    calls_ = calls::registerCallController(*registry_, std::move(setup));
  }

  // The call frames the service received, each as "cmd call_id", diagnostics left out.
  QStringList callCommands() const {
    QStringList seen;
    for (const Json& entry : svc_->receivedFrames()) {
      const Json& frame = entry["frame"];
      const std::string cmd = frame.is_object() ? frame.value("cmd", "") : "";
      if (cmd.rfind("call:", 0) != 0 || cmd == "call:client_diag") continue;
      seen << QString::fromStdString(cmd + ' ' + frame["payload"].value("call_id", ""));
    }
    return seen;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    i18n::setTranslationTable({});
    core::Preferences::resetForTesting();
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (auto region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    profile_ = std::make_unique<QTemporaryDir>();
    secrets_ = std::make_unique<core::MemorySecretStore>();
    registry_ = std::make_unique<core::ServiceRegistry>();

    auth_ = registry_->put(new auth::AuthService);
    yorb::startup::attachSessionServices(*auth_, *registry_);
    auth_->setNavigation(&nav_);
    auto file = auth::ProfileLocalStore::load(profile_->filePath("auth_session.json"));
    auto storage = std::make_unique<auth::AuthStorage>(auth::AuthStorageBackend(file), *secrets_,
                                                       QStringLiteral("default"));
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    QVERIFY(ready && ready->ok());

    im::ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = std::make_shared<FakeImScheduler>();
    const QString prefs = profile_->filePath("preferences.ini");
    env.preferences = [prefs](QString*) { return core::Preferences::openFile(prefs).store; };
    im_ = registry_->put(new im::ImService(test::wiredChatEnvironment(std::move(env))));
    for (const char* command : kCallEvents) {
      const QString name = QString::fromLatin1(command);
      im_->commands().add(name, [registry = registry_.get(), name](im::ImInboundFrame frame) {
        return forward(registry, name, frame.payload);
      });
    }
  }

  void cleanup() {
    registry_.reset();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
    svc_.reset();
  }

  void rungCallIsAnsweredAndEnded() {
    registerCalls(std::make_shared<FakeRoomClient>(&timers_));
    const calls::CallFrameSender send = calls::chatCallFrameSender(*im_);
    send(calls::callFrame("call:hangup", {{"call_id", QStringLiteral("early")}}));
    QVERIFY(signInAndConnect());
    QVERIFY(received("call:hangup").empty()); // dropped while not signed in, never queued

    const Json rung = control("/_control/call/ring", {{"caller_name", "Bob"}});
    const QString callId = QString::fromStdString(rung.value("call_id", ""));
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::ringing), 10000);
    QCOMPARE(calls_->currentCall.value()->callId, callId);
    QCOMPARE(calls_->currentCall.value()->peerName, QStringLiteral("Bob"));

    QVERIFY(awaitDone(calls_->answer(send)));
    QCOMPARE(state(), std::optional(CallState::connecting));
    QTRY_COMPARE_WITH_TIMEOUT(received("call:answer").size(), size_t(1), 10000);
    QCOMPARE(received("call:answer")[0],
             (Json{{"cmd", "call:answer"}, {"payload", {{"call_id", callId.toStdString()}}}}));
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::active), 10000);
    QCOMPARE(calls_->currentCall.value()->roomToken, QStringLiteral("room-token-") + callId);

    QVERIFY(!control("/_control/call/end", {{"call_id", callId.toStdString()}}).is_null());
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::ended), 10000);
    timers_.advance(CallController::kClearDelayMs);
    QCOMPARE(state(), std::nullopt);

    // The sender that was stored by answering carries the diagnostics (the room's among them),
    // also without a call.
    calls_->sendClientDiag(QStringLiteral("after_the_call"));
    const Json last{{"cmd", "call:client_diag"},
                    {"payload", {{"call_id", ""}, {"stage", "after_the_call"}}}};
    QTRY_VERIFY_WITH_TIMEOUT(!received("call:client_diag").empty() &&
                                 received("call:client_diag").back() == last,
                             10000);
    QCOMPARE(received("call:client_diag").front()["payload"],
             (Json{{"call_id", callId.toStdString()}, {"stage", "room_connect_start"}}));
  }

  // A voice call to an agent with the build's own room client: the service grants a room that
  // nothing serves, the connection fails, and the call ends cleanly without a secret in the log.
  void agentCallWithoutARoomClientEndsCleanly() {
    registerCalls(nullptr);
    QVERIFY(signInAndConnect());
    LogCapture log;
    ToastCapture toasts;
    const calls::CallFrameSender send = calls::chatCallFrameSender(*im_);
    QVERIFY(
        awaitDone(calls_->startDirectAiCall(QStringLiteral("a1"), QStringLiteral("Ada"), send)));
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::ended), 10000);
    const Json start{{"cmd", "call:direct_ai"}, {"payload", {{"agent_id", "a1"}}}};
    QCOMPARE(received("call:direct_ai"), std::vector<Json>{start});
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_mic_failed"), true}));
    QVERIFY(!calls_->room());
    QVERIFY(!calls_->startWatchdog().isActive());
    // Refused by the room SDK where it is installed, else by the inert client.
    QCOMPARE(log.count(QStringLiteral("room_connect_error err=")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        !received("call:client_diag").empty() &&
            received("call:client_diag").back()["payload"].value("stage", "") ==
                "room_connect_error",
        10000);
    timers_.advance(CallController::kClearDelayMs);
    QCOMPARE(state(), std::nullopt);
    QCOMPARE(log.count(QStringLiteral("end_call ")), 1);

    // The grant's token and ICE credential never reach the log.
    QCOMPARE(calls_->iceServers()->size(), 1);
    const QString credential =
        QString::fromStdString(calls_->iceServers()->at(0)["credential"].get<std::string>());
    QVERIFY(!credential.isEmpty());
    const QString callId =
        QString::fromStdString(received("call:client_diag").back()["payload"].value("call_id", ""));
    QVERIFY(!callId.isEmpty());
    // The service is told that the call it granted ended here.
    QTRY_COMPARE_WITH_TIMEOUT(
        callCommands(), (QStringList{QStringLiteral("call:direct_ai "), "call:hangup " + callId}),
        10000);
    const QString token = QStringLiteral("room-token-") + callId;
    const QStringList ack = log.matching(QStringLiteral("invite_ack_received callId=") + callId);
    QCOMPARE(ack.size(), 1);
    QVERIFY(ack[0].endsWith(QStringLiteral(" tokenLen=%1 iceServers=1").arg(token.size())));
    for (const QString& line : log.all()) {
      QVERIFY2(!line.contains(token), qPrintable(line));
      QVERIFY2(!line.contains(credential), qPrintable(line));
    }
  }

  // A call answered with an agent whose room cannot be reached: the user stops listening and the
  // service hears it (the agent goes on with the caller), with the reason on screen.
  void answeredWithAnAgentWithoutARoomLeavesTheCall() {
    registerCalls(nullptr);
    QVERIFY(signInAndConnect());
    ToastCapture toasts;
    const QString callId =
        QString::fromStdString(control("/_control/call/ring", Json::object()).value("call_id", ""));
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::ringing), 10000);
    calls_->answerWithAi(QStringLiteral("a7"), QStringLiteral("Ann"),
                         calls::chatCallFrameSender(*im_));
    QTRY_COMPARE_WITH_TIMEOUT(
        callCommands(), (QStringList{"call:answer_with_ai " + callId, "call:leave " + callId}),
        10000);
    QCOMPARE(state(), std::nullopt);
    QVERIFY(!calls_->room());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_listen_failed"), true}));
  }

  // A ring replaces the call before it: a ringing one is declined through the chat socket before
  // the user did anything, an answered one is hung up, and the user is told each time.
  void aNewRingEndsTheCallItReplaces() {
    registerCalls(std::make_shared<FakeRoomClient>(&timers_));
    QVERIFY(signInAndConnect());
    ToastCapture toasts;
    const auto ring = [this](const char* id) {
      if (control("/_control/call/ring", {{"call_id", id}}).is_null()) return false;
      return QTest::qWaitFor(
          [this, id] {
            const std::optional<CallSession>& call = calls_->currentCall.value();
            return call && call->callId == QLatin1String(id);
          },
          10000);
    };
    QVERIFY(ring("first"));
    QVERIFY(ring("second"));
    QTRY_COMPARE_WITH_TIMEOUT(callCommands(), QStringList{QStringLiteral("call:reject first")},
                              10000);
    QCOMPARE(received("call:reject")[0]["payload"],
             (Json{{"call_id", "first"}, {"reason", "rejected"}}));
    QVERIFY(awaitDone(calls_->answer(calls::chatCallFrameSender(*im_))));
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::active), 10000);
    QVERIFY(ring("third"));
    QCOMPARE(state(), std::optional(CallState::ringing));
    QVERIFY(!calls_->room());
    QTRY_COMPARE_WITH_TIMEOUT(
        callCommands(),
        (QStringList{"call:reject first", "call:answer second", "call:hangup second"}), 10000);
    QCOMPARE(toasts.size(), 2);
    for (const QVariantList& toast : toasts.toasts)
      QCOMPARE(toast, (QVariantList{QStringLiteral("call_replaced_by_new_call"), true}));
  }

  // Starting a call to an agent ends the call it replaces first: a ringing one is declined, an
  // answered one hung up, each at the service before the start goes out, and the user is told.
  void startingAnAgentCallEndsTheCallItReplaces_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("ending");
    QTest::newRow("ringing") << false << "call:reject first";
    QTest::newRow("answered") << true << "call:hangup first";
  }
  void startingAnAgentCallEndsTheCallItReplaces() {
    QFETCH(bool, answered);
    QFETCH(QString, ending);
    registerCalls(std::make_shared<FakeRoomClient>(&timers_));
    QVERIFY(signInAndConnect());
    const calls::CallFrameSender send = calls::chatCallFrameSender(*im_);
    QVERIFY(!control("/_control/call/ring", {{"call_id", "first"}}).is_null());
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::ringing), 10000);
    QStringList expected;
    if (answered) {
      QVERIFY(awaitDone(calls_->answer(send)));
      QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::active), 10000);
      QVERIFY(calls_->room());
      expected << QStringLiteral("call:answer first");
    }
    QVERIFY(svc_->scriptSocketReply(QStringLiteral("call:direct_ai"), nullptr));
    ToastCapture toasts;
    QVERIFY(
        awaitDone(calls_->startDirectAiCall(QStringLiteral("a1"), QStringLiteral("Ada"), send)));
    const CallSession& call = *calls_->currentCall.value();
    QVERIFY(call.isAgentCall);
    QCOMPARE(call.state, CallState::connecting);
    QVERIFY(!calls_->room());
    expected << ending << QStringLiteral("call:direct_ai ");
    QTRY_COMPARE_WITH_TIMEOUT(callCommands(), expected, 10000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_replaced_by_switch"), true}));
  }

  // A start the service never grants: hung up there after 45 s, with the reason on screen.
  void aStartTheServiceNeverGrantsIsHungUp() {
    registerCalls(std::make_shared<FakeRoomClient>(&timers_));
    QVERIFY(signInAndConnect());
    ToastCapture toasts;
    QVERIFY(svc_->scriptSocketReply(QStringLiteral("call:direct_ai"), nullptr));
    QVERIFY(awaitDone(calls_->startDirectAiCall(QStringLiteral("a1"), QStringLiteral("Ada"),
                                                calls::chatCallFrameSender(*im_))));
    QTRY_COMPARE_WITH_TIMEOUT(received("call:direct_ai").size(), size_t(1), 10000);
    timers_.advance(CallController::kStartWatchdogMs);
    QCOMPARE(state(), std::optional(CallState::ended));
    QTRY_COMPARE_WITH_TIMEOUT(
        callCommands(),
        (QStringList{QStringLiteral("call:direct_ai "), QStringLiteral("call:hangup ")}), 10000);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_start_no_answer"), true}));
  }

  // Standby on a session's AI voice call, a listen the service leaves unanswered, then a take-over
  // chosen in standby, a hand-back and the way back to standby, against scripted grants.
  void modesOfAnAgentsCall() {
    auto rooms = std::make_shared<FakeRoomClient>(&timers_);
    registerCalls(rooms);
    QVERIFY(signInAndConnect());
    ToastCapture toasts;
    const QString alice = DevService::alice().id;
    const Json voiceCalls =
        Json::array({{{"call_id", "v1"}, {"session_id", "s1"}, {"peer_name", "Ada"}}});
    QCOMPARE(svc_->injectFrame(
                 Json{{"cmd", "pull_sync_resp"},
                      {"payload", {{"has_more", false}, {"active_voice_calls", voiceCalls}}}},
                 alice),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(calls_->hasActiveVoiceCall(QStringLiteral("s1")), 10000);
    const calls::CallFrameSender send = calls::chatCallFrameSender(*im_);

    // The first listen gets no answer: dropped after 10 s.
    QVERIFY(svc_->scriptSocketReply(QStringLiteral("call:listen"), nullptr));
    calls_->enterStandby(QStringLiteral("s1"), send);
    calls_->selectMode(calls::CallMode::listening, send);
    QTRY_COMPARE_WITH_TIMEOUT(received("call:listen").size(), size_t(1), 10000);
    timers_.advance(CallController::kListenWatchdogMs);
    QCOMPARE(state(), std::nullopt);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("call_listen_failed"));

    // The next one is granted a room with a TURN server of the script's.
    const Json grant{{"cmd", "call:listen_ack"},
                     {"payload",
                      {{"call_id", "v1"},
                       {"room_token", "scripted-token"},
                       {"room_url", "wss://room.invalid"},
                       {"ice_servers", Json::array({{{"urls", {"turn:turn.invalid:3478"}},
                                                     {"username", "u"},
                                                     {"credential", "c"}}})}}}};
    QVERIFY(svc_->scriptSocketReply(QStringLiteral("call:listen"), grant));
    calls_->enterStandby(QStringLiteral("s1"), send);
    calls_->selectMode(calls::CallMode::takeover, send);
    QTRY_COMPARE_WITH_TIMEOUT(state(), std::optional(CallState::humanActive), 10000);
    QCOMPARE(rooms->last().url, QStringLiteral("wss://room.invalid"));
    QCOMPARE(rooms->last().options.iceServers->first().urls,
             QStringList{QStringLiteral("turn:turn.invalid:3478")});
    QVERIFY(!calls_->muted.value());

    calls_->selectMode(calls::CallMode::joined, send);
    calls_->selectMode(calls::CallMode::standby, send);
    QCOMPARE(calls_->currentMode(), calls::CallMode::standby);
    QVERIFY(!calls_->room());
    const QStringList expected{"call:listen v1", "call:listen v1", "call:takeover v1",
                               "call:hand_back v1", "call:leave v1"};
    QTRY_COMPARE_WITH_TIMEOUT(callCommands(), expected, 10000);
    QCOMPARE(toasts.size(), 1);
  }

  void voiceCallsOfTheLastSyncPage() {
    registerCalls(std::make_shared<FakeRoomClient>(&timers_));
    QVERIFY(signInAndConnect());
    const auto page = [](bool more, Json calls) {
      return Json{{"cmd", "pull_sync_resp"},
                  {"payload", {{"has_more", more}, {"active_voice_calls", std::move(calls)}}}};
    };
    const QString alice = DevService::alice().id;
    const Json one = Json::array({{{"call_id", "v1"}, {"session_id", "s1"}, {"peer_name", "Ada"}}});
    QCOMPARE(svc_->injectFrame(page(false, one), alice), 1);
    QTRY_VERIFY_WITH_TIMEOUT(calls_->hasActiveVoiceCall(QStringLiteral("s1")), 10000);

    // A page with more to come leaves the map alone; the frame after it shows it was handled.
    QCOMPARE(svc_->injectFrame(page(true, Json::array()), alice), 1);
    QCOMPARE(svc_->injectFrame(Json{{"cmd", "call:ai_delegated"},
                                    {"payload", {{"call_id", "v2"}, {"session_id", "s2"}}}},
                               alice),
             1);
    QTRY_VERIFY_WITH_TIMEOUT(calls_->hasActiveVoiceCall(QStringLiteral("s2")), 10000);
    QVERIFY(calls_->hasActiveVoiceCall(QStringLiteral("s1")));

    QCOMPARE(svc_->injectFrame(page(false, Json::array()), DevService::alice().id), 1);
    QTRY_VERIFY_WITH_TIMEOUT(calls_->activeVoiceCalls.value().isEmpty(), 10000);
  }
};

YORB_TEST(CallSignallingLoopbackTest)
#include "CallSignallingLoopbackTest.moc"
