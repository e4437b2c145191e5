// The local inference relay against the local service stand-in and a model server on loopback:
// a message to the local agent answered by the model into the open chat and relayed to the
// service in gapless chunks and a finish; an unanswered start; a sign-out in the middle of a run.
#include "DevService.h"
#include "FakeModelServer.h"
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "agentrun/LocalInferenceRelay.h"
#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/messages/StreamingTextStore.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::im::StreamingTextStore;
using yorb::store::LocalDb;

namespace {

struct StayNavigation : yorb::auth::AuthNavigation {
  QString currentRoute() const override { return QStringLiteral("/home"); }
  void resetToLogin() override {}
};

// alice talks with the local agent.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"].push_back(Json{{"session_id", "s_local"},
                                       {"type", "private"},
                                       {"peer_id", "a_local"},
                                       {"peer_type", 2},
                                       {"peer_nickname", "Local"},
                                       {"updated_at", 1766200000000}});
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class LocalInferenceDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<yorb::core::MemorySecretStore> secrets_;
  std::unique_ptr<yorb::core::ServiceRegistry> registry_;
  std::shared_ptr<FakeImScheduler> clock_;
  StayNavigation nav_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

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
  // What the outbox stores and sends for a text message.
  bool sendText(const std::string& clientId, const std::string& text) {
    const Json stub{{"msg_id", "temp_" + clientId},
                    {"session_id", "s_local"},
                    {"sender_id", "1001"},
                    {"sender_type", 1},
                    {"msg_type", 1},
                    {"content", text},
                    {"client_msg_id", clientId},
                    {"created_at", clock_->nowMs()}};
    const auto stored = awaitTask(LocalDb::batchInsertMessages({stub}));
    if (!stored || !stored->ok()) return false;
    return im_->send(Json{{"cmd", "send_msg"},
                          {"seq", 11},
                          {"payload",
                           {{"session_id", "s_local"},
                            {"client_msg_id", clientId},
                            {"msg_type", 1},
                            {"content", text}}}},
                     true);
  }
  Json relays() {
    return svc_->request("GET", "/_control/local_inference/relays").data()["relays"];
  }
  int startFrames() {
    return int(svc_->receivedFrames(QStringLiteral("relay_local_stream_start")).size());
  }
  QString shownText(const QString& id) const {
    const qsizetype row = im_->openMessages().indexOfMsgId(id);
    return row < 0 ? QStringLiteral("<none>") : im_->openMessages().at(row).content;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(LocalDb::initDatabaseFactory()));
  }

  void init() {
    yorb::i18n::setTranslationTable({});
    yorb::core::Preferences::resetForTesting();
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    for (auto region : {yorb::http::AppRegion::cn, yorb::http::AppRegion::global})
      yorb::http::setRegionEndpoints(region,
                                     {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    profile_ = std::make_unique<QTemporaryDir>();
    secrets_ = std::make_unique<yorb::core::MemorySecretStore>();
    registry_ = std::make_unique<yorb::core::ServiceRegistry>();
    clock_ = std::make_shared<FakeImScheduler>();
    StreamingTextStore::setScheduler(clock_);
    auth_ = registry_->put(new AuthService);
    auth_->setServiceRegistry(registry_.get());
    auth_->setNavigation(&nav_);
    auto file = yorb::auth::ProfileLocalStore::load(profile_->filePath("auth_session.json"));
    auto storage = std::make_unique<yorb::auth::AuthStorage>(yorb::auth::AuthStorageBackend(file),
                                                             *secrets_, QStringLiteral("default"));
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    QVERIFY(ready && ready->ok());
    AuthService* auth = auth_;
    registry_->put(new yorb::im::SessionService(clock_))
        ->initClient([auth](yorb::http::HttpClient* c) { auth->bindHttpClient(c); });
    ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    const QString prefs = profile_->filePath("preferences.ini");
    env.preferences = [prefs](QString*) { return yorb::core::Preferences::openFile(prefs).store; };
    im_ = registry_->put(new ImService(std::move(env)));
    QVERIFY(signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_local")).has_value(), 10000);
  }

  void cleanup() {
    registry_.reset();
    im_ = nullptr;
    StreamingTextStore::setScheduler(nullptr);
    yorb::http::resetRegionEndpoints();
    awaitTask(LocalDb::switchUser(std::nullopt));
    svc_.reset();
  }

  void theModelAnswersIntoTheOpenChatAndTheServiceGetsEveryChunk() {
    FakeModelServer model;
    model.script.pieceDelayMs = 5;
    for (const char* piece : {"Local ", "models ", "answer ", "here."})
      model.script.pieces << FakeModelServer::deltaLine(QString::fromUtf8(piece));
    QVERIFY(svc_->request("POST", "/_control/local_inference",
                          Json{{"endpoint", model.endpoint().toStdString()}})
                .ok());
    im_->state().messages.currentSessionId = QStringLiteral("s_local");
    QVERIFY(sendText("c-1", "hello"));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 10000);
    const Json context = model.requests.front().body["messages"];
    QCOMPARE(context, Json::array({{{"role", "user"}, {"content", "hello"}}}));
    // The chunk timer runs on the fake clock: a flush every 50 ms while the answer streams.
    QElapsedTimer waited;
    waited.start();
    while (relays().empty() || relays()[0]["final_content"].is_null()) {
      QVERIFY(waited.elapsed() < 10000);
      clock_->advance(yorb::agentrun::LocalInferenceRelay::kChunkFlushMs);
      QTest::qWait(5);
    }
    const Json relay = relays()[0];
    QCOMPARE(relay["final_content"], Json("Local models answer here."));
    QCOMPARE(relay["text"], Json("Local models answer here."));
    const Json seqs = relay["chunk_seqs"];
    QVERIFY(!seqs.empty());
    for (std::size_t i = 0; i < seqs.size(); ++i)
      QCOMPARE(seqs[i], Json(i + 1));
    const QString replyId = QString::fromStdString(relay["msg_id"].get<std::string>());
    QCOMPARE(shownText(replyId), QStringLiteral("Local models answer here."));
  }

  void anUnansweredStartEndsAfterThreeFrames() {
    QVERIFY(svc_->stallSocketCommand(QStringLiteral("relay_local_stream_start")));
    QVERIFY(sendText("c-2", "anyone?"));
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 1, 10000);
    clock_->advance(3000);
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 2, 10000);
    clock_->advance(3000);
    QTRY_COMPARE_WITH_TIMEOUT(startFrames(), 3, 10000);
    QVERIFY(im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    clock_->advance(3000);
    QVERIFY(!im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    clock_->advance(9000);
    QTest::qWait(100);
    QCOMPARE(startFrames(), 3);
  }

  void signingOutStopsTheRun() {
    FakeModelServer model;
    model.script.keepOpen = true;
    QVERIFY(svc_->request("POST", "/_control/local_inference",
                          Json{{"endpoint", model.endpoint().toStdString()}})
                .ok());
    QVERIFY(sendText("c-3", "hello"));
    QTRY_COMPARE_WITH_TIMEOUT(model.requests.size(), std::size_t(1), 10000);
    QVERIFY(im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    QVERIFY(awaitDone(im_->resetForLogout()));
    QVERIFY(!im_->hasLocalInferenceRun(QStringLiteral("s_local")));
    model.write(FakeModelServer::deltaLine(QStringLiteral("too late")));
    model.closeAll();
    QTest::qWait(200);
    clock_->advance(1000);
    QVERIFY(relays().empty());
  }
};

YORB_TEST(LocalInferenceDevServiceTest)
#include "LocalInferenceDevServiceTest.moc"
