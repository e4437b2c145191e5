// Call signalling against the local service stand-in: a real sign-in, the chat socket on
// loopback, the call controller's timers on a fake clock. The chat service's command table hands
// the call frames and the pull-sync page to the controller, as its inbound routing does.
#include "CallTestSupport.h"
#include "DevService.h"
#include "FakeImScheduler.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "calls/CallControllerRegistration.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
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
    auth_->setServiceRegistry(registry_.get());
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
    im_ = registry_->put(new im::ImService(std::move(env)));
    for (const char* command : kCallEvents) {
      const QString name = QString::fromLatin1(command);
      im_->commands().add(name, [registry = registry_.get(), name](im::ImInboundFrame frame) {
        return forward(registry, name, frame.payload);
      });
    }

    calls::CallControllerSetup setup;
    setup.timers = &timers_;
    setup.isFeatureEnabled = [](QStringView feature) { return feature == u"voice_call"; };
    setup.keepAwake = std::make_shared<FakeKeepAwake>();
    calls_ = calls::registerCallController(*registry_, std::move(setup));
  }

  void cleanup() {
    registry_.reset();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
    svc_.reset();
  }

  void rungCallIsAnsweredAndEnded() {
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

    // The sender that was stored by answering carries the diagnostics, also without a call.
    calls_->sendClientDiag(QStringLiteral("room_connect_ok"));
    QTRY_COMPARE_WITH_TIMEOUT(received("call:client_diag").size(), size_t(1), 10000);
    QCOMPARE(received("call:client_diag")[0],
             (Json{{"cmd", "call:client_diag"},
                   {"payload", {{"call_id", ""}, {"stage", "room_connect_ok"}}}}));
  }

  void startedCallGetsItsRoomWithoutSecretsInTheLog() {
    QVERIFY(signInAndConnect());
    LogCapture log;
    CallSession started;
    started.state = CallState::connecting;
    started.delegationMode = calls::DelegationMode::aiDelegated;
    started.connectingPhase = calls::ConnectingPhase::launching;
    started.isAgentCall = true;
    calls_->currentCall = started;
    calls_->armStartWatchdog(QStringLiteral("watchdog_FIRE "));
    calls::chatCallFrameSender (*im_)(calls::callFrame("call:direct_ai", {{"agent_id", "a1"}}));

    QTRY_VERIFY_WITH_TIMEOUT(!calls_->currentCall.value()->callId.isEmpty(), 10000);
    const CallSession& granted = *calls_->currentCall.value();
    QCOMPARE(granted.connectingPhase, std::optional(calls::ConnectingPhase::waiting));
    QVERIFY(!calls_->startWatchdog().isActive());
    QCOMPARE(calls_->iceServers()->size(), 1);
    const QString token = *granted.roomToken;
    const QString credential =
        QString::fromStdString(calls_->iceServers()->at(0)["credential"].get<std::string>());
    QCOMPARE(log.count(QStringLiteral("invite_ack_received callId=%1 roomUrl=%2 tokenLen=%3 "
                                      "iceServers=1")
                           .arg(granted.callId, *granted.roomUrl)
                           .arg(token.size())),
             1);
    for (const QString& line : log.all()) {
      QVERIFY2(!line.contains(token), qPrintable(line));
      QVERIFY2(!line.contains(credential), qPrintable(line));
    }
    timers_.advance(CallController::kStartWatchdogMs);
    QCOMPARE(state(), std::optional(CallState::connecting));
  }

  void voiceCallsOfTheLastSyncPage() {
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
