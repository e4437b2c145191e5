// Friend sync end to end against the local service: sign in, the socket's friend_sync fills the
// friend service from the user's event log page by page, a pushed friend event updates it at
// once, the cursor only grows and is stored per user, and sign-out forgets it all.
#include "DevFriendSeed.h"
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::contacts::FriendService;
using yorb::im::ImService;

namespace {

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
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;
  FriendService* friends_ = nullptr;

  Json syncFrames() const { return svc_->receivedFrames(QStringLiteral("friend_sync")); }
  std::optional<qint64> storedCursor(const QString& userId) {
    return im_->preferences()->getInt(QStringLiteral("friend_event_seq_") + userId);
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(devFriendSeed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;

    friends_ = chat_.registry->put(new FriendService);
    friends_->init(chat_.binder());

    im_ = chat_.putChatService();
  }

  void cleanup() { chat_.stop(); }

  void syncFillsTheServiceAndPushedEventsKeepItCurrent() {
    // Pages of one event: the seeded log (bob added, carol's request) takes two pages.
    QVERIFY(
        svc_->request("POST", QStringLiteral("/_control/friends/sync_page_size"), Json{{"size", 1}})
            .ok());
    QVERIFY(chat_.signInAndConnect(DevService::alice()));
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
    QVERIFY(chat_.signInAndConnect(DevService::alice()));
    QTRY_COMPARE_WITH_TIMEOUT(syncFrames().size(), size_t(3), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(im_->friendEventSeq(), qint64(5), 10000);
    QCOMPARE(syncFrames().back()["frame"]["payload"], Json({{"last_event_seq", "4"}}));
    QCOMPARE(friendIds(*friends_), (QStringList{"1005", "1002"}));
    QCOMPARE(friends_->remarkNameOf(QStringLiteral("1002")), std::optional<QString>("B"));
    QCOMPARE(log.count(QStringLiteral("❌ Parse error: Friend.username expects text")), 1);
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(5));
  }

  void signOutForgetsAndTheNextUserReadsItsOwnCursor() {
    QVERIFY(chat_.signInAndConnect(DevService::alice()));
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
    QVERIFY(chat_.signInAndConnect(DevService::bob()));
    QTRY_COMPARE_WITH_TIMEOUT(friendIds(*friends_), QStringList{"1001"}, 10000);
    QCOMPARE(syncFrames().back()["frame"]["payload"], Json({{"last_event_seq", "0"}}));
    QTRY_COMPARE_WITH_TIMEOUT(storedCursor(DevService::bob().id), std::optional<qint64>(1), 10000);
    QCOMPARE(storedCursor(DevService::alice().id), std::optional<qint64>(2));
  }
};

YORB_TEST(ImFriendSyncDevServiceTest)
#include "ImFriendSyncDevServiceTest.moc"
