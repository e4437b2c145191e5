// The session list against the local service stand-in: a real AuthService signed in over REST,
// the session client bound to it, alice's database; the chat service's timers on a fake clock.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImService;
using yorb::im::SessionService;

namespace {

// alice with a pinned session of old activity, and two newer ones.
QByteArray seed() {
  // Starts from the default seed and replaces just the sessions of account 1001, so sign-in and
  // the other accounts work as usual.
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

// s_pinned has the oldest activity, 1766100000000, and leads by its pin alone. s_new at
// 1766400000000 then comes before s_mid at 1766300000000. The seed lists them in yet another
// order, so a list left as received would not match.
const QStringList kOrder{"s_pinned", "s_new", "s_mid"};

} // namespace

class ImSessionDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  // The pointers below are borrowed from `chat_` and set again by each init(); the tests use them
  // between start() and stop().
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;

  ImService* startChatService() { return chat_.putChatService(); }

  static QStringList listed(ImService& im) {
    QStringList ids;
    // Keeps the list's own order, since the order is what these tests compare.
    for (const auto& s : im.sessionList().items())
      ids << s.sessionId;
    return ids;
  }

  int listRequests() const { return int(svc_->requests(QStringLiteral("/sessions/list")).size()); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    // The session client is added after start(), which creates the service and the sign-in it
    // relies on.
    chat_.addSessionService();
  }

  void cleanup() { chat_.stop(); }

  void signInSyncsStoresAndOrdersTheList() {
    // The chat service exists before the login, so the list it ends up with comes from the sign-in
    // itself and not from a start with a user already present.
    ImService* im = startChatService();
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    QTRY_COMPARE_WITH_TIMEOUT(listed(*im), kOrder, 10000);
    // The list can be complete before the sync has ended, so the stored rows and the cursor are
    // read after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(!im->state().sessions.sessionSyncInFlight.isValid(), 10000);
    const auto mid = im->findSession(QStringLiteral("s_mid"));
    QCOMPARE(mid->type, QStringLiteral("group"));
    QCOMPARE(mid->title, QStringLiteral("Team"));
    QCOMPARE(mid->lastMessage, QStringLiteral("mid"));
    QCOMPARE(im->findSession(QStringLiteral("s_new"))->unreadCount, 2);
    // The seed gives this session no title, so the name shown is the peer's nickname.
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
    // Removing the service before its sync has ended could leave rows unwritten, and the restart
    // would then have an incomplete list to show.
    QTRY_VERIFY_WITH_TIMEOUT(!first->state().sessions.sessionSyncInFlight.isValid(), 10000);
    QVERIFY(chat_.registry->remove<ImService>());

    // The next start: the service is slow to answer.
    QVERIFY(svc_->failNext(QStringLiteral("/sessions/list"), Json{{"delay_ms", 4000}}));
    const int before = listRequests();
    ImService* next = startChatService();
    // init() ends while the service's answer is still held back, so the list compared next can
    // only come from the store.
    QVERIFY(awaitDone(next->init()));
    QCOMPARE(listed(*next), kOrder);
    QCOMPARE(next->findSession(QStringLiteral("s_new"))->lastMessage, QStringLiteral("new"));
    // Reads the state anew on each call, as a sync can begin or end between two checks.
    const auto inFlight = [next] {
      const auto& running = next->state().sessions.sessionSyncInFlight;
      return running.isValid() && !running.isFinished();
    };
    QVERIFY(inFlight());
    QTRY_COMPARE_WITH_TIMEOUT(listRequests(), before + 1, 10000);
    QVERIFY(inFlight()); // asked, not yet answered
    QTRY_VERIFY_WITH_TIMEOUT(!inFlight(), 10000);
    // Still one request: waiting for the slow answer did not lead to a second one.
    QCOMPARE(listRequests(), before + 1);
    QCOMPARE(listed(*next), kOrder);
  }
};

YORB_TEST(ImSessionDevServiceTest)
#include "ImSessionDevServiceTest.moc"
