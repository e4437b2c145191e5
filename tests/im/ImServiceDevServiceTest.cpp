// The chat connection against the local service stand-in: a real AuthService signed in over REST,
// real sockets on loopback, the chat service's timers on a fake clock.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "startup/root/ConnectionBanner.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::auth::AuthService;
using yorb::im::ImConnectionStage;
using yorb::im::ImService;

namespace {

// Stands in for the app's navigation. A reset moves the route to the login page and is counted, so
// a test can tell one reset from several.
struct LoginNavigation : yorb::auth::AuthNavigation {
  QString route = QStringLiteral("/home");
  int resets = 0;
  QString currentRoute() const override { return route; }
  void resetToLogin() override {
    ++resets;
    route = QStringLiteral("/login");
  }
};

// The log line goes on with the delay and the attempt number, so tests count it by this fixed
// beginning.
const QString kReconnecting = QStringLiteral("🔄 Reconnecting in ");

} // namespace

// Two kinds of time meet here. Sockets are real, so their effects are awaited with QTRY macros
// that run the event loop for up to ten real seconds; the chat service's timers move only when a
// test advances clock_. A step that depends on both advances the clock first and then waits for
// the traffic.
class ImServiceDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  // This and the members below are taken from chat_ and set again in init() for each test, so none
  // may be used after cleanup().
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  LoginNavigation nav_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  // The cast gives QCOMPARE the same type on both sides when a test compares with an int literal.
  int framesOf(const QString& cmd) const { return int(svc_->receivedFrames(cmd).size()); }

  [[nodiscard]] bool signIn() { return chat_.signIn(); }

  // Signed in as alice, the socket authenticated.
  [[nodiscard]] bool signInAndConnect() {
    return chat_.signInAndConnect() && im_->connectionStage() == ImConnectionStage::connected;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    // Reset before start() receives its address: a kick that signs the user out leaves the route
    // at the login page and the count at 1.
    nav_ = LoginNavigation();
    QVERIFY2(chat_.start(DevService::defaultSeed(), &nav_), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    im_ = chat_.putChatService();
  }

  void cleanup() { chat_.stop(); }

  void connectsAuthenticatesAndKeepsTheHeartbeat() {
    QVERIFY(signInAndConnect());
    // The service wraps what it receives: "frame" holds the message itself, and "connection" tells
    // which socket it came on.
    const Json auth = svc_->receivedFrames(QStringLiteral("auth")).at(0)["frame"];
    QCOMPARE(auth["seq"], Json(1));
    QCOMPARE(auth["payload"]["token"], Json(auth_->accessToken().toStdString()));
    QCOMPARE(auth["payload"]["platform"], Json("macOS"));
    // rfind with position 0 tests the beginning alone; the rest of the id is left open.
    QVERIFY(auth["payload"]["device_id"].get<std::string>().rfind("macOS_", 0) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("app_state_set")), 1, 10000);

    // Already set on connecting. The clock stands still between advances, so the pong after a
    // 30000 ms step must be stamped exactly connectedAt + 30000.
    const qint64 connectedAt = im_->state().connection.lastPongAtMs;
    clock_->advance(30000);
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("ping")), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(im_->state().connection.lastPongAtMs, connectedAt + 30000, 10000);
  }

  void receivedFramesAreRouted() {
    QVERIFY(signInAndConnect());
    // An empty store: the cursor starts at the account's newest inbox number.
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("pull_sync")), 1, 10000);
    // The cursor travels as a decimal string, not as a JSON number.
    QCOMPARE(svc_->receivedFrames(QStringLiteral("pull_sync")).at(0)["frame"]["payload"],
             Json({{"last_inbox_seq",
                    QString::number(DevService::alice().latestInboxSeq).toStdString()}}));

    LogCapture log;
    const QString alice = DevService::alice().id;
    // Unreadable text goes first: the two frames after it must still be handled, so a parse error
    // may not end the connection.
    QCOMPARE(svc_->injectText(QStringLiteral("no frame"), alice), 1);
    QCOMPARE(svc_->injectFrame(Json{{"cmd", "push_msg"}, {"payload", {{"msg_id", "m-1"}}}}, alice),
             1);
    QCOMPARE(svc_->injectFrame(
                 Json{{"cmd", "delegate_ack"},
                      {"payload", {{"session_id", "s-1"}, {"agent_id", "a-1"}, {"active", true}}}},
                 alice),
             1);
    // This frame was sent last on the same socket, so once its effect shows, the earlier two have
    // been read as well. The parse error count at the end relies on that.
    QTRY_VERIFY_WITH_TIMEOUT(im_->delegateStates().contains(QStringLiteral("s-1")), 10000);
    // One acknowledgement on receipt, one once the message is handled.
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("push_ack")), 2, 10000);
    QCOMPARE(svc_->receivedFrames(QStringLiteral("push_ack")).at(0)["frame"]["payload"],
             Json({{"msg_id", "m-1"}}));
    QCOMPARE(log.count(QStringLiteral("❌ Parse error: ")), 1);
  }

  void droppedSocketReconnectsAfterTheBackoff() {
    QVERIFY(signInAndConnect());
    LogCapture log;
    QCOMPARE(svc_->dropSockets(DevService::alice().id), 1);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(kReconnecting), 1, 10000);
    QCOMPARE(im_->connectionStage(), ImConnectionStage::reconnecting);
    // The first delay is 1000 ms plus the clock modulo 700, so between 1000 and 1699: a clock at
    // 1500 gives 1100. It can be worked out after the drop because the fake clock has not moved
    // since.
    const qint64 delay = 1000 + clock_->nowMs() % 700;
    QCOMPARE(log.count(QStringLiteral("🔄 Reconnecting in %1ms (attempt 1)").arg(delay)), 1);
    clock_->advance(delay);
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
    // One from the first connection and one from the reconnect, which authenticates anew without
    // signing the user out.
    QCOMPARE(framesOf(QStringLiteral("auth")), 2);
    QVERIFY(auth_->isLoggedIn());
  }

  // The sign-in screen starts the socket as soon as the user is marked signed in, before the
  // account's state has been reloaded; here the socket wins that race, as it does on a fast
  // loopback. The account's reload must not leave it shown as disconnected or cut its post-auth
  // steps short.
  void signInWhoseSocketAuthenticatesFirstStaysConnected_data() {
    QTest::addColumn<bool>("signOutFirst");
    QTest::newRow("first sign-in") << false;
    QTest::newRow("signed in again after signing out") << true;
  }

  void signInWhoseSocketAuthenticatesFirstStaysConnected() {
    QFETCH(bool, signOutFirst);
    if (signOutFirst) {
      QVERIFY(signInAndConnect());
      QVERIFY(awaitDone(auth_->logout()));
      QVERIFY(!auth_->isLoggedIn());
      QCOMPARE(im_->connectionStage(), ImConnectionStage::disconnected);
    }
    bool socketFirst = false;
    // Runs inside the change of the signed-in flag, so signIn() cannot go on until this returns.
    // The notifier must stay in a variable, because destroying it ends the subscription.
    const QPropertyNotifier loginScreen = auth_->bindableIsLoggedIn().addNotifier([&] {
      // Skips changes to signed out, and any call made when a socket is already up.
      if (!auth_->isLoggedIn() || im_->isConnected()) return;
      im_->reconnectIfConfigured();
      QElapsedTimer waited;
      waited.start();
      // Holds the sign-in here while the socket authenticates, which forces the order under test.
      // The limit is in real time, since the sockets do not follow the fake clock.
      while (!im_->isAuthenticated() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      socketFirst = im_->isAuthenticated();
    });
    QVERIFY(signIn());
    // Without this the test could pass although the race was never won.
    QVERIFY(socketFirst);

    clock_->advance(0);
    QTRY_COMPARE_WITH_TIMEOUT(im_->connectionStage(), ImConnectionStage::connected, 10000);
    QVERIFY(im_->isAuthenticated());
    const Json auths = svc_->receivedFrames(QStringLiteral("auth"));
    // The newest auth frame marks the live socket. After a sign-out and second sign-in, the
    // service still holds frames of the earlier one, which must not be counted.
    const Json live = auths.back()["connection"];
    const auto delegateListsOnLive = [&] {
      int count = 0;
      for (const Json& f : svc_->receivedFrames(QStringLiteral("delegate_list")))
        count += f["connection"] == live ? 1 : 0;
      return count;
    };
    // delegate_list stands for the post-auth steps: exactly one on the live socket shows they were
    // neither cut short nor run twice.
    QTRY_COMPARE_WITH_TIMEOUT(delegateListsOnLive(), 1, 10000);
    // Past every grace window the banner stays away.
    clock_->advance(6000);
    QVERIFY(!yorb::startup::isConnectionBannerDue(*im_));
    QCOMPARE(im_->connectionStage(), ImConnectionStage::connected);
  }

  void kicks_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("staysSignedIn");
    QTest::newRow("same platform login") << "same_platform_login" << true;
    QTest::newRow("other") << "other" << false;
  }

  void kicks() {
    QFETCH(QString, reason);
    QFETCH(bool, staysSignedIn);
    QVERIFY(signInAndConnect());
    QCOMPARE(svc_->kickSockets(reason, DevService::alice().id), 1);
    if (staysSignedIn) {
      QTRY_COMPARE_WITH_TIMEOUT(im_->connectionStage(), ImConnectionStage::kicked, 10000);
      // Far beyond the first reconnect delay, which is below 1700 ms, so a reconnect planned by
      // mistake would fire here.
      clock_->advance(120000);
      // Nothing is expected to happen, so there is no condition to wait for; the real pause gives
      // a wrongly opened socket time to send its auth frame.
      QTest::qWait(200);
      QVERIFY(auth_->isLoggedIn());
      QVERIFY(!im_->isConnected());
      QCOMPARE(framesOf(QStringLiteral("auth")), 1);
      QCOMPARE(nav_.resets, 0);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(!auth_->isLoggedIn(), 10000);
      QTRY_COMPARE_WITH_TIMEOUT(nav_.route, QStringLiteral("/login"), 10000);
      // Being signed out must lead to the login page once, not once for the kick and again for the
      // closed socket.
      QCOMPARE(nav_.resets, 1);
      QVERIFY(!im_->isConnected());
    }
  }

  void busyServerKeepsTheSession() {
    // Scripted before signing in, so that it answers the first auth frame. It applies once: the
    // auth after the reconnect gets the normal answer.
    QVERIFY(svc_->scriptSocketReply(
        QStringLiteral("auth"),
        Json{{"cmd", "auth_ack"}, {"payload", {{"code", 10003}, {"msg", "busy"}}}}));
    LogCapture log;
    QVERIFY(signIn());
    im_->reconnectIfConfigured();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(kReconnecting), 1, 10000);
    QCOMPARE(log.count(QStringLiteral("⚠️ Server temporarily unavailable, keep session")), 1);
    // The longest first delay is 1699 ms, so this covers it whatever the clock shows.
    clock_->advance(1700);
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
    QVERIFY(auth_->isLoggedIn());
  }

  void silentServerTimesOutTheHeartbeat() {
    QVERIFY(signInAndConnect());
    // The service still records the pings but leaves them unanswered, so the time of the last pong
    // stops moving.
    QVERIFY(svc_->stallSocketCommand(QStringLiteral("ping")));
    LogCapture log;
    // Pings go out at 30, 60 and 90 seconds of silence without giving up. Each must arrive before
    // the clock moves on, or the count would not match the tick.
    for (int tick = 1; tick <= 3; ++tick) {
      clock_->advance(30000);
      QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("ping")), tick, 10000);
    }
    // At 120 seconds the service gives up instead of waiting further. The timer runs inside
    // advance(), so the log can be checked without waiting.
    clock_->advance(30000);
    QCOMPARE(log.count(QStringLiteral("⚠️ Heartbeat timeout, force reconnect")), 1);
    QVERIFY(!im_->isConnected());
    QVERIFY(svc_->stallSocketCommand(QStringLiteral("ping"), false));
    clock_->advance(1700);
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
  }

  void refreshedTokenGoesOutAsReAuth() {
    QVERIFY(signInAndConnect());
    LogCapture log;
    // The token has only just been issued, so the refresh is forced with true.
    const auto status = awaitTask(auth_->refreshTokenIfNeeded(true));
    QCOMPARE(status, std::optional(yorb::http::TokenRefreshStatus::ready));
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("re_auth")), 1, 10000);
    const Json reAuth = svc_->receivedFrames(QStringLiteral("re_auth")).at(0)["frame"];
    // Read after the refresh, so the frame must carry the new token and not the one from the first
    // auth.
    QCOMPARE(reAuth["payload"]["token"], Json(auth_->accessToken().toStdString()));
    QCOMPARE(log.count(QStringLiteral("📤 Sending re_auth...")), 1);
    // The answer arrives and ends the handshake wait: no time-out follows.
    QTRY_VERIFY_WITH_TIMEOUT(!im_->state().connection.handshakeTimer.isPending(), 10000);
    clock_->advance(12000);
    QCOMPARE(log.count(QStringLiteral("handshake timeout")), 0);
    QVERIFY(im_->isAuthenticated());
  }

  void readReceiptIsAcknowledgedAndViewingAnnounced() {
    QVERIFY(signInAndConnect());
    const QString session = QStringLiteral("s_alice_bob");
    QVERIFY(awaitDone(im_->queueSessionRead(session, QStringLiteral("42"))));
    // An entry stays in this table until the server acknowledges it, so an empty table means the
    // answer has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(im_->state().sessions.pendingReadStates.isEmpty(), 10000);
    QCOMPARE(svc_->receivedFrames(QStringLiteral("session_read")).at(0)["frame"]["payload"],
             Json({{"session_id", "s_alice_bob"}, {"last_read_msg_id", "42"}}));
    const auto prefs = im_->preferences();
    // The saved copy, kept under the account's id, must go as well, or it would outlast the
    // acknowledgement.
    QVERIFY(!prefs->contains(QStringLiteral("pending_read_states_") + DevService::alice().id));
    // Acknowledged: nothing is sent again.
    clock_->advance(60000);
    QCOMPARE(framesOf(QStringLiteral("session_read")), 1);

    // Opening the session announces it as a separate activity frame; the read receipt above does
    // not do so.
    im_->startViewing(session);
    QTRY_COMPARE_WITH_TIMEOUT(framesOf(QStringLiteral("session_activity_set")), 1, 10000);
    QCOMPARE(svc_->receivedFrames(QStringLiteral("session_activity_set")).at(0)["frame"]["payload"],
             Json({{"session_id", "s_alice_bob"}, {"kind", "viewing"}, {"active", true}}));
  }
};

// As the class is declared in this .cpp file, its generated .moc is included after it.
YORB_TEST(ImServiceDevServiceTest)
#include "ImServiceDevServiceTest.moc"
