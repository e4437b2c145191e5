// Friend sync end to end against the local service: sign in, the socket's friend_sync fills the
// friend service from the user's event log page by page, a pushed friend event updates it at
// once, the cursor only grows and is stored per user, and sign-out forgets it all.
#include "DevFriendSeed.h"
#include "DevService.h"
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "auth/ProfileLocalStore.h"
#include "contacts/FriendService.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/secrets/MemorySecretStore.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::contacts::FriendService;
using yorb::im::ImService;

namespace {

struct StayingNavigation : yorb::auth::AuthNavigation {
  QString currentRoute() const override { return QStringLiteral("/home"); }
  void resetToLogin() override {}
};

QStringList friendIds(const FriendService& service) {
  QStringList out;
  for (const auto& f : service.friends.items())
    out << f.userId;
  return out;
}

QStringList requestSenders(const FriendService& service) {
  QStringList out;
  for (const auto& r : service.friendRequests.items())
    out << r.fromUserId;
  return out;
}

} // namespace

class ImFriendSyncDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<QTemporaryDir> profile_;
  std::unique_ptr<yorb::core::MemorySecretStore> secrets_;
  std::unique_ptr<yorb::core::ServiceRegistry> registry_;
  std::shared_ptr<FakeImScheduler> clock_;
  StayingNavigation nav_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;
  FriendService* friends_ = nullptr;

  Json syncFrames() const { return svc_->receivedFrames(QStringLiteral("friend_sync")); }
  std::optional<qint64> storedCursor(const QString& userId) {
    return im_->preferences()->getInt(QStringLiteral("friend_event_seq_") + userId);
  }

  [[nodiscard]] bool signInAndConnect(const DevSeedAccount& account) {
    const auto login = awaitTask(auth_->login(account.username, account.password));
    if (!login || !login->success) return false;
    im_->reconnectIfConfigured();
    QElapsedTimer waited;
    waited.start();
    while (!im_->isAuthenticated() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return im_->isAuthenticated();
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(yorb::store::LocalDb::initDatabaseFactory()));
  }

  void init() {
    yorb::i18n::setTranslationTable({});
    yorb::core::Preferences::resetForTesting();
    svc_ = std::make_unique<DevService>(devFriendSeed());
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
    friends_ = registry_->put(new FriendService);
    friends_->init([auth](yorb::http::HttpClient* client) { auth->bindHttpClient(client); });

    ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    const QString prefs = profile_->filePath("preferences.ini");
    env.preferences = [prefs](QString*) { return yorb::core::Preferences::openFile(prefs).store; };
    im_ = registry_->put(new ImService(std::move(env)));
  }

  void cleanup() {
    registry_.reset();
    yorb::http::resetRegionEndpoints();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
    svc_.reset();
  }

  void syncFillsTheServiceAndPushedEventsKeepItCurrent() {
    // Pages of one event: the seeded log (bob added, carol's request) takes two pages.
    QVERIFY(
        svc_->request("POST", QStringLiteral("/_control/friends/sync_page_size"), Json{{"size", 1}})
            .ok());
    QVERIFY(signInAndConnect(DevService::alice()));
    QTRY_COMPARE_WITH_TIMEOUT(syncFrames().size(), size_t(2), 10000);
    QStringList asked;
    for (const Json& f : syncFrames())
      asked << QString::fromStdString(f["frame"]["payload"]["last_event_seq"].get<std::string>());
    QCOMPARE(asked, (QStringList{"0", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(!im_->state().friendSyncInFlight, 10000);
    QCOMPARE(friendIds(*friends_), QStringList{"1002"});
    QCOMPARE(requestSenders(*friends_), QStringList{"1003"});
    QCOMPARE(im_->friendEventSeq(), qint64(2));
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(2));

    // Erin asks: the request is at the top at once, and the cursor moves past it.
    QVERIFY(
        svc_->request("POST", QStringLiteral("/_control/friends/request"),
                      Json{{"from_user_id", "1005"}, {"to_user_id", "1001"}, {"message", "hey"}})
            .ok());
    QTRY_COMPARE_WITH_TIMEOUT(requestSenders(*friends_), (QStringList{"1005", "1003"}), 10000);
    QCOMPARE(friends_->friendRequests.at(0).message, QStringLiteral("hey"));
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(3));

    // A REST action of the user comes back as events too; applying them again changes nothing.
    const auto accepted = awaitTask(friends_->handleFriendRequest(QStringLiteral("fr_2"), true));
    QVERIFY(accepted && *accepted);
    QTRY_COMPARE_WITH_TIMEOUT(storedCursor(DevService::alice().id), std::optional<qint64>(5),
                              10000);
    QCOMPARE(friendIds(*friends_), (QStringList{"1005", "1002"}));

    // After a reconnect the sync starts from the stored cursor; a lower end mark is ignored.
    QCOMPARE(svc_->dropSockets(DevService::alice().id), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!im_->isConnected(), 10000);
    clock_->advance(2000);
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(syncFrames().size(), size_t(3), 10000);
    QCOMPARE(syncFrames().back()["frame"]["payload"], Json({{"last_event_seq", "5"}}));
    QCOMPARE(svc_->injectFrame(Json{{"cmd", "friend_sync_resp"},
                                    {"payload", {{"events", Json::array()}, {"max_event_seq", 1}}}},
                               DevService::alice().id),
             1);
    QTest::qWait(100);
    QCOMPARE(im_->friendEventSeq(), qint64(5));
  }

  void anUnreadableEventInTheLogIsPassed() {
    // Alice's log: bob added (1), carol's request (2), then a friend with a number as username
    // (3) and erin (4) in one page, and a remark (5) on the page after it.
    const auto append = [this](Json event) {
      return svc_
          ->request("POST", QStringLiteral("/_control/friends/event"),
                    Json{{"user_id", "1001"}, {"event", std::move(event)}})
          .ok();
    };
    QVERIFY(append(
        Json{{"event", "friend_added"}, {"friend", {{"user_id", "1009"}, {"username", 5}}}}));
    QVERIFY(append(
        Json{{"event", "friend_added"}, {"friend", {{"user_id", "1005"}, {"username", "erin"}}}}));
    QVERIFY(append(Json{{"event", "friend_remark_updated"},
                        {"friend", {{"user_id", "1002"}, {"remark_name", "B"}}}}));
    QVERIFY(
        svc_->request("POST", QStringLiteral("/_control/friends/sync_page_size"), Json{{"size", 2}})
            .ok());

    LogCapture log;
    QVERIFY(signInAndConnect(DevService::alice()));
    QTRY_COMPARE_WITH_TIMEOUT(syncFrames().size(), size_t(3), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(im_->friendEventSeq(), qint64(5), 10000);
    QCOMPARE(syncFrames().back()["frame"]["payload"], Json({{"last_event_seq", "4"}}));
    QCOMPARE(friendIds(*friends_), (QStringList{"1005", "1002"}));
    QCOMPARE(friends_->remarkNameOf(QStringLiteral("1002")), std::optional<QString>("B"));
    QCOMPARE(log.count(QStringLiteral("❌ Parse error: Friend.username expects text")), 1);
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(5));
  }

  void signOutForgetsAndTheNextUserReadsItsOwnCursor() {
    QVERIFY(signInAndConnect(DevService::alice()));
    QTRY_VERIFY_WITH_TIMEOUT(!friends_->friends.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(storedCursor(DevService::alice().id), std::optional<qint64>(2),
                              10000);
    QVERIFY(awaitTask(friends_->fetchUserProfile(QStringLiteral("1005"))));
    QVERIFY(awaitDone(auth_->logout()));
    QVERIFY(friends_->friends.isEmpty() && friends_->friendRequests.isEmpty());
    QVERIFY(friends_->profileCache.isEmpty());
    QCOMPARE(im_->friendEventSeq(), qint64(0));
    QVERIFY(!im_->isFriendEventSeqLoaded());

    // Bob's log: alice added him when the service started.
    QVERIFY(signInAndConnect(DevService::bob()));
    QTRY_COMPARE_WITH_TIMEOUT(friendIds(*friends_), QStringList{"1001"}, 10000);
    QCOMPARE(syncFrames().back()["frame"]["payload"], Json({{"last_event_seq", "0"}}));
    QTRY_COMPARE_WITH_TIMEOUT(storedCursor(DevService::bob().id), std::optional<qint64>(1), 10000);
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(2));
  }
};

YORB_TEST(ImFriendSyncDevServiceTest)
#include "ImFriendSyncDevServiceTest.moc"
