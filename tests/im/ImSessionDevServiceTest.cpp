// The session list against the local service stand-in: a real AuthService signed in over REST,
// the session client bound to it, alice's database; the chat service's timers on a fake clock.
#include "DevService.h"
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/secrets/MemorySecretStore.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::im::SessionService;

namespace {

struct StayNavigation : yorb::auth::AuthNavigation {
  QString currentRoute() const override { return QStringLiteral("/home"); }
  void resetToLogin() override {}
};

// alice with a pinned session of old activity, and two newer ones.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"] = Json::array({Json{{"session_id", "s_mid"},
                                            {"type", "group"},
                                            {"title", "Team"},
                                            {"updated_at", 1766300000000},
                                            {"last_message", "mid"}},
                                       Json{{"session_id", "s_pinned"},
                                            {"type", "private"},
                                            {"peer_id", "1002"},
                                            {"peer_type", 1},
                                            {"peer_nickname", "bob"},
                                            {"updated_at", 1766100000000},
                                            {"is_pinned", true},
                                            {"pinned_at", 1766100000000}},
                                       Json{{"session_id", "s_new"},
                                            {"type", "private"},
                                            {"peer_id", "a_1"},
                                            {"peer_type", 2},
                                            {"peer_nickname", "Helper"},
                                            {"updated_at", 1766400000000},
                                            {"unread_count", 2},
                                            {"last_message", "new"}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

const QStringList kOrder{"s_pinned", "s_new", "s_mid"};

} // namespace

class ImSessionDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<yorb::core::MemorySecretStore> secrets_;
  std::unique_ptr<yorb::core::ServiceRegistry> registry_;
  std::shared_ptr<FakeImScheduler> clock_;
  StayNavigation nav_;
  AuthService* auth_ = nullptr;

  ImService* startChatService() {
    ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    const QString prefs = profile_->filePath("preferences.ini");
    env.preferences = [prefs](QString*) { return yorb::core::Preferences::openFile(prefs).store; };
    return registry_->put(new ImService(std::move(env)));
  }

  static QStringList listed(ImService& im) {
    QStringList ids;
    for (const auto& s : im.sessionList().items())
      ids << s.sessionId;
    return ids;
  }

  int listRequests() const { return int(svc_->requests(QStringLiteral("/sessions/list")).size()); }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(yorb::store::LocalDb::initDatabaseFactory()));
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

    auth_ = registry_->put(new AuthService);
    auth_->setServiceRegistry(registry_.get());
    auth_->setNavigation(&nav_);
    auto file = yorb::auth::ProfileLocalStore::load(profile_->filePath("auth_session.json"));
    auto storage = std::make_unique<yorb::auth::AuthStorage>(yorb::auth::AuthStorageBackend(file),
                                                             *secrets_, QStringLiteral("default"));
    const auto ready = awaitTask(auth_->init(std::move(storage)));
    QVERIFY(ready && ready->ok());
    AuthService* auth = auth_;
    registry_->put(new SessionService(clock_))->initClient([auth](yorb::http::HttpClient* c) {
      auth->bindHttpClient(c);
    });
  }

  void cleanup() {
    registry_.reset();
    yorb::http::resetRegionEndpoints();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
    svc_.reset();
  }

  void signInSyncsStoresAndOrdersTheList() {
    ImService* im = startChatService();
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    QTRY_COMPARE_WITH_TIMEOUT(listed(*im), kOrder, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!im->state().sessions.sessionSyncInFlight.isValid(), 10000);
    const auto mid = im->findSession(QStringLiteral("s_mid"));
    QCOMPARE(mid->type, QStringLiteral("group"));
    QCOMPARE(mid->title, QStringLiteral("Team"));
    QCOMPARE(mid->lastMessage, QStringLiteral("mid"));
    QCOMPARE(im->findSession(QStringLiteral("s_new"))->unreadCount, 2);
    QCOMPARE(im->sessionDisplayTitle(QStringLiteral("s_pinned"), {}), QStringLiteral("bob"));
    const auto rows = awaitTask(yorb::store::LocalDb::loadSessionRows());
    QVERIFY(rows && rows->ok());
    QCOMPARE(rows->value().size(), 3u);
    QCOMPARE(im->state().sessions.sessionSyncCursor, 3);

    // Every accepted auth syncs the list again.
    const int before = listRequests();
    im->reconnectIfConfigured();
    QTRY_VERIFY_WITH_TIMEOUT(im->isAuthenticated(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(listRequests(), before + 1, 10000);
  }

  void restartShowsTheStoredListBeforeTheServiceAnswers() {
    ImService* first = startChatService();
    QVERIFY(awaitTask(auth_->login(DevService::alice().username, DevService::alice().password)));
    QTRY_COMPARE_WITH_TIMEOUT(listed(*first), kOrder, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!first->state().sessions.sessionSyncInFlight.isValid(), 10000);
    QVERIFY(registry_->remove<ImService>());

    // The next start: the service is slow to answer.
    QVERIFY(svc_->failNext(QStringLiteral("/sessions/list"), Json{{"delay_ms", 4000}}));
    const int before = listRequests();
    ImService* next = startChatService();
    QVERIFY(awaitDone(next->init()));
    QCOMPARE(listed(*next), kOrder);
    QCOMPARE(next->findSession(QStringLiteral("s_new"))->lastMessage, QStringLiteral("new"));
    const auto inFlight = [next] {
      const auto& running = next->state().sessions.sessionSyncInFlight;
      return running.isValid() && !running.isFinished();
    };
    QVERIFY(inFlight());
    QTRY_COMPARE_WITH_TIMEOUT(listRequests(), before + 1, 10000);
    QVERIFY(inFlight()); // asked, not yet answered
    QTRY_VERIFY_WITH_TIMEOUT(!inFlight(), 10000);
    QCOMPARE(listRequests(), before + 1);
    QCOMPARE(listed(*next), kOrder);
  }
};

YORB_TEST(ImSessionDevServiceTest)
#include "ImSessionDevServiceTest.moc"
