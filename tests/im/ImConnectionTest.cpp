/*
 * Drives the chat connection from its start through socket ready, token check, auth frame and
 * answer to the connected stage, and from the failures on that path to a reconnect or a final
 * stop. A test calls startConnection, then makes the channel ready, then delivers the answer; the
 * connection reacts by writing frames, logging lines and changing its stage, which the checks read
 * back. Timeouts and backoff run on the harness clock, so they fire when a test advances it. Each
 * attempt adds an entry to h.channels, and the record at the same index holds what was written to
 * it. One test uses a listening server and real sockets instead.
 */
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/connection/ImConnectionState.h"

#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImConnectionStage;

Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Searches from the end, because repeated attempts log lines with the same start and the newest
// one is wanted. Returns a null string when no line matches.
QString lastLineWith(const LogCapture& log, const QString& text) {
  const QStringList lines = log.all();
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (it->contains(text)) return *it;
  return {};
}

const QString kReconnecting = QStringLiteral("🔄 Reconnecting in ");
const QString kUrl = QStringLiteral("ws://chat.test/ws");

} // namespace

class ImConnectionTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Preferences outlive a single harness. Without this reset the device id stored by one row would
  // still be there for the row that expects none.
  void init() { yorb::core::Preferences::resetForTesting(); }

  // A stored id is used trimmed. With none stored a new one is made: the platform name, an
  // underscore and a random version 4 UUID, hence the fixed 4 and the [89ab] in the pattern.
  void authFrameNamesTheDevice_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("stored id, trimmed") << std::optional<QString>(" abc ") << "^abc$";
    QTest::newRow("none stored")
        << std::optional<QString>()
        << "^macOS_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$";
  }

  void authFrameNamesTheDevice() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, pattern);
    ImHarness h;
    // Has to be stored before the connection starts, since the auth frame goes out as soon as the
    // socket is ready.
    if (stored) h.im->preferences()->setString(QStringLiteral("device_identity_id"), *stored);
    LogCapture log;

    h.im->startConnection(kUrl);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::connecting);
    QCOMPARE(h.record().url, QUrl(kUrl));
    QVERIFY(log.count(QStringLiteral("🔌 Connecting to WebSocket: ws://chat.test/ws")) == 1);
    h.channel().becomeReady();
    QVERIFY(h.im->isConnected());
    // A ready socket counts as connected but not yet as authenticated; the stage reaches connected
    // after a successful auth_ack.
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::authenticating);

    const auto auth = h.record().sent("auth");
    QCOMPARE(auth.size(), size_t(1));
    QCOMPARE(auth[0]["seq"], Json(1));
    const Json& payload = auth[0]["payload"];
    QCOMPARE(payload["token"], Json("token-1"));
    QCOMPARE(payload["platform"], Json("macOS"));
    const QString deviceId = QString::fromStdString(payload["device_id"].get<std::string>());
    QVERIFY2(QRegularExpression(pattern).match(deviceId).hasMatch(), qPrintable(deviceId));

    h.channel().deliver(
        Json{{"cmd", "auth_ack"}, {"seq", 1}, {"payload", {{"code", 0}, {"user_id", 1001}}}});
    QVERIFY(h.im->isAuthenticated());
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::connected);
    QCOMPARE(log.count(QStringLiteral("✅ Auth success, user_id: 1001")), 1);
    // The application state is the first thing said after the answer.
    // (Post-auth steps that wait for the store may add frames after it on a slow machine.)
    QVERIFY(h.record().written.size() >= size_t(2));
    QCOMPARE(h.record().written[1]["cmd"], Json("app_state_set"));
    QCOMPARE(h.record().written[1]["payload"]["app_state"], Json("foreground"));
  }

  // Backoff doubles from 1000 ms and stays at 30000 ms from the sixth attempt on. The sockets are
  // real here while the delays run on the harness clock, so the loop waits in real time for a
  // refusal and then moves the clock by hand.
  void droppedSocketReconnectsWithBackoff() {
    ImHarness h(false);
    FakeChatServer server;
    LogCapture log;
    h.im->startConnection(server.url());
    QTRY_VERIFY_WITH_TIMEOUT(h.im->isAuthenticated(), 10000);

    // The service goes away: the socket closes and every later attempt is refused.
    server.stopListening();
    // Closed after listening has stopped; the other way round a quick reconnect could still be
    // accepted.
    server.last().socket->close();
    const qint64 bases[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int i = 0; i < 7; ++i) {
      // The close and the refusals arrive through the event loop, so the line has to be polled
      // for.
      QTRY_COMPARE_WITH_TIMEOUT(log.count(kReconnecting), i + 1, 10000);
      QCOMPARE(h.im->connectionStage(), ImConnectionStage::reconnecting);
      // The jitter is the clock's time modulo 700. The clock stands still while the test polls, so
      // this reads the same time as the connection did. If it gives 250 at the third attempt, the
      // delay is 4000 + 250 = 4250 ms.
      const qint64 delay = bases[i] + h.clock->nowMs() % 700;
      QCOMPARE(lastLineWith(log, kReconnecting),
               QStringLiteral("🔄 Reconnecting in %1ms (attempt %2)").arg(delay).arg(i + 1));
      const int attempts = log.count(QStringLiteral("🔌 Connecting to WebSocket"));
      // One millisecond short of the delay nothing may start; the last one starts exactly one
      // attempt.
      h.clock->advance(delay - 1);
      QCOMPARE(log.count(QStringLiteral("🔌 Connecting to WebSocket")), attempts);
      h.clock->advance(1);
      QCOMPARE(log.count(QStringLiteral("🔌 Connecting to WebSocket")), attempts + 1);
    }
  }

  void immediateReconnectAbandonsThePendingAttempt() {
    ImHarness h;
    LogCapture log;
    h.im->startConnection(kUrl);
    // Called while the first attempt is still waiting for its socket: that attempt is given up and
    // a new one is scheduled without delay.
    h.im->ensureConnected();
    QCOMPARE(lastLineWith(log, kReconnecting), QStringLiteral("🔄 Reconnecting in 0ms (attempt 1)"));
    // Even a delay of 0 ms goes through the clock; advancing by nothing runs what is already due.
    h.clock->advance(0);
    QCOMPARE(h.channels.size(), size_t(2));

    // The first attempt's late ready is ignored and its socket closed.
    h.channels[0]->becomeReady();
    QVERIFY(h.records[0]->closed);
    QVERIFY(h.records[0]->written.empty());
    QVERIFY(!h.im->isConnected());
    h.channels[1]->becomeReady();
    QCOMPARE(h.records[1]->sent("auth").size(), size_t(1));
  }

  // An end before ready must be handled once. Handling it twice would log a second close and
  // schedule a second attempt, which the counts of 1 rule out.
  void socketClosedBeforeReadyClosesTheChannelOnce() {
    ImHarness h;
    h.im->startConnection(kUrl);
    LogCapture log;
    h.channel().end();
    QCOMPARE(log.count(QStringLiteral("🔌 WebSocket closed")), 1);
    QCOMPARE(log.count(kReconnecting), 1);
    QVERIFY(h.record().closed);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::reconnecting);
  }

  // Two limits guard an attempt: its own wait for ready and a watchdog at 20000 ms. With a wait of
  // 10000 ms the wait ends first and closes the socket itself. Raised to 60000 ms it lies behind
  // the watchdog, which then recycles the attempt while the socket is still open.
  void stuckAttemptsAreRecycled_data() {
    QTest::addColumn<int>("readyWaitMs");
    QTest::addColumn<int>("firesAtMs");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("closedAtOnce");
    QTest::newRow("no ready within 10 s")
        << 10000 << 10000 << "❌ Connect error: WebSocket ready timed out after 10000 ms" << true;
    // The attempt's own wait ends later and closes its socket then.
    QTest::newRow("wedged past the watchdog")
        << 60000 << 20000 << "⚠️ Connect attempt wedged, force recycle" << false;
  }

  void stuckAttemptsAreRecycled() {
    QFETCH(int, readyWaitMs);
    QFETCH(int, firesAtMs);
    QFETCH(QString, line);
    QFETCH(bool, closedAtOnce);
    ImHarness h;
    // Set before the start, as the attempt's wait begins there.
    h.connection().socketReadyWaitMs = readyWaitMs;
    LogCapture log;
    h.im->startConnection(kUrl);
    h.clock->advance(firesAtMs - 1);
    QCOMPARE(log.count(line), 0);
    h.clock->advance(1);
    QCOMPARE(log.count(line), 1);
    QCOMPARE(log.count(kReconnecting), 1);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::reconnecting);
    QCOMPARE(h.record().closed, closedAtOnce);
    QVERIFY(!h.connection().connecting);
  }

  // Code 10003 keeps the session and reconnects without touching the token. Code 10001 asks for a
  // token refresh, whose result decides: a refreshed token or a temporary failure leads to a
  // reconnect, an invalid session reports unauthorized and stops.
  void authAnswers_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("refresh"); // -1: not asked
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<int>("unauthorized");
    QTest::newRow("busy") << 10003 << -1 << "⚠️ Server temporarily unavailable, keep session"
                          << true << 0;
    QTest::newRow("refused, refresh unavailable")
        << 10001 << int(TokenRefreshStatus::temporaryFailure)
        << "⚠️ WS auth refresh failed temporarily, keep session" << true << 0;
    QTest::newRow("refused, session invalid")
        << 10001 << int(TokenRefreshStatus::invalidSession)
        << "❌ Session invalid after WS auth failure" << false << 1;
    QTest::newRow("refused, token refreshed")
        << 10001 << int(TokenRefreshStatus::ready)
        << "🔁 Token refreshed after auth failure, reconnecting..." << true << 0;
  }

  void authAnswers() {
    QFETCH(int, code);
    QFETCH(int, refresh);
    QFETCH(QString, line);
    QFETCH(bool, reconnects);
    QFETCH(int, unauthorized);
    ImHarness h;
    // Queued before the connection starts, because the refresh is asked for while the auth_ack is
    // being handled.
    if (refresh >= 0) h.auth->refreshResults.push_back(TokenRefreshStatus(refresh));
    LogCapture log;
    h.im->startConnection(kUrl);
    h.channel().becomeReady();
    h.channel().deliver(
        Json{{"cmd", "auth_ack"}, {"seq", 1}, {"payload", {{"code", code}, {"msg", "no"}}}});

    QCOMPARE(log.count(QStringLiteral("❌ Auth failed: code=%1 msg=no").arg(code)), 1);
    QCOMPARE(log.count(line), 1);
    QVERIFY(!h.im->isAuthenticated());
    QCOMPARE(h.auth->logoutCalls, 0);
    QCOMPARE(h.auth->unauthorizedCalls, unauthorized);
    // The refresh is forced, since the service has just refused a token that may still look valid
    // locally. The vector's length also checks the number of refreshes: one, or none for the busy
    // row.
    QCOMPARE(h.auth->refreshForced, refresh >= 0 ? std::vector<bool>{true} : std::vector<bool>{});
    QCOMPARE(log.count(kReconnecting), reconnects ? 1 : 0);
    // The first backoff is 1000 ms plus at most 699 ms of jitter, so 1700 ms is enough for a
    // scheduled second attempt to have opened its channel.
    h.clock->advance(1700); // past the first backoff
    QCOMPARE(h.channels.size(), size_t(reconnects ? 2 : 1));
  }

  // The token is checked once the socket is ready and before anything is written. A token no
  // longer valid is refreshed first; an empty one that counts as valid isn't refreshed, but the
  // connection still tries again later.
  void tokenChecksBeforeAuth_data() {
    QTest::addColumn<bool>("tokenValid");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("refresh");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("reconnects");
    QTest::newRow("session invalid") << false << "t" << int(TokenRefreshStatus::invalidSession)
                                     << "❌ Session invalid before WS auth" << false;
    QTest::newRow("refresh unavailable")
        << false << "t" << int(TokenRefreshStatus::temporaryFailure)
        << "⚠️ Token refresh unavailable before WS auth, retry later" << true;
    QTest::newRow("no token") << true << "" << -1 << "❌ No token available" << true;
  }

  void tokenChecksBeforeAuth() {
    QFETCH(bool, tokenValid);
    QFETCH(QString, token);
    QFETCH(int, refresh);
    QFETCH(QString, line);
    QFETCH(bool, reconnects);
    ImHarness h;
    h.auth->tokenValid = tokenValid;
    h.auth->token = token;
    if (refresh >= 0) h.auth->refreshResults.push_back(TokenRefreshStatus(refresh));
    LogCapture log;
    h.im->startConnection(kUrl);
    h.channel().becomeReady();
    QCOMPARE(log.count(line), 1);
    // No row gets as far as an auth frame: a socket without a usable token says nothing.
    QVERIFY(h.record().sent("auth").empty());
    // Not forced here, unlike after a refusal by the service: false is the recorded argument of
    // the one refresh.
    QCOMPARE(h.auth->refreshForced, refresh >= 0 ? std::vector<bool>{false} : std::vector<bool>{});
    QCOMPARE(h.auth->unauthorizedCalls, reconnects ? 0 : 1);
    QCOMPARE(log.count(kReconnecting), reconnects ? 1 : 0);
  }

  void unansweredHandshakesReconnect_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("auth") << "auth";
    QTest::newRow("re_auth") << "re_auth";
  }

  // Both handshakes share a limit of 12000 ms, counted from the sending of the frame. The clock
  // doesn't move between that and the first advance, so 11999 ms must stay quiet and one more
  // closes the socket and schedules a reconnect.
  void unansweredHandshakesReconnect() {
    QFETCH(QString, label);
    ImHarness h;
    LogCapture log;
    if (label == QLatin1String("auth")) {
      h.im->startConnection(kUrl);
      h.channel().becomeReady();
    } else {
      QVERIFY(h.connectAndAuthenticate());
      // Changed after the login, so the frame shows that the token is read anew when re_auth is
      // sent.
      h.auth->token = QStringLiteral("token-2");
      h.im->sendReAuth();
      const auto reAuth = h.record().sent("re_auth");
      QCOMPARE(reAuth.size(), size_t(1));
      // A re_auth frame is numbered with the clock's time, while the first auth frame has the
      // fixed number 1.
      QCOMPARE(reAuth[0]["seq"], Json(h.clock->nowMs()));
      QCOMPARE(reAuth[0]["payload"], Json({{"token", "token-2"}}));
    }
    const QString line = QStringLiteral("⚠️ %1 handshake timeout, reconnecting...").arg(label);
    h.clock->advance(11999);
    QCOMPARE(log.count(line), 0);
    h.clock->advance(1);
    QCOMPARE(log.count(line), 1);
    QCOMPARE(log.count(kReconnecting), 1);
    QVERIFY(h.record().closed);
  }

  // An accepted re_auth updates the token's expiry only if the answer gives a lifetime; the text
  // "3600" is read as 3600 and a missing one leaves the expiry alone. Code 10003 reconnects, while
  // 10001 stays on the socket and sends a second re_auth.
  void reAuthAnswers_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<std::vector<qint64>>("expiry");
    QTest::addColumn<bool>("reconnects");
    QTest::addColumn<int>("reAuthsSent");
    QTest::newRow("accepted, lifetime as text")
        << Json{{"code", 0}, {"expires_in", "3600"}} << std::vector<qint64>{3600} << false << 1;
    QTest::newRow("accepted, no lifetime")
        << Json{{"code", 0}} << std::vector<qint64>{} << false << 1;
    QTest::newRow("busy") << Json{{"code", 10003}, {"msg", "x"}} << std::vector<qint64>{} << true
                          << 1;
    // The forced refresh succeeds: the new token goes out on the same socket.
    QTest::newRow("refused") << Json{{"code", 10001}, {"msg", "invalid"}} << std::vector<qint64>{}
                             << false << 2;
  }

  // No refresh result is queued, so the refused row depends on the harness answering a refresh
  // with success by default.
  void reAuthAnswers() {
    QFETCH(Json, payload);
    QFETCH(std::vector<qint64>, expiry);
    QFETCH(bool, reconnects);
    QFETCH(int, reAuthsSent);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    LogCapture log;
    h.im->sendReAuth();
    // The answer carries no seq and is still accepted, so it is recognised by its cmd.
    h.channel().deliver(Json{{"cmd", "re_auth_ack"}, {"payload", payload}});
    QCOMPARE(h.auth->expiryUpdates, expiry);
    QCOMPARE(log.count(kReconnecting), reconnects ? 1 : 0);
    QCOMPARE(h.record().sent("re_auth").size(), size_t(reAuthsSent));
    // Rows with a code other than 0 need a msg too: get<std::string>() throws on a missing one.
    if (payload["code"] != Json(0))
      QCOMPARE(log.count(QStringLiteral("❌ re_auth failed: code=%1 %2")
                             .arg(payload["code"].get<int>())
                             .arg(QString::fromStdString(payload["msg"].get<std::string>()))),
               1);
  }

  // Two reasons keep the local login, compared after trimming; the others log out. The login page
  // is then shown unless the route is already /login, so that row has a logout but no reset. A
  // missing reason is logged as "unknown" and treated like "other".
  void kicks_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("logouts");
    QTest::addColumn<int>("loginResets");
    QTest::addColumn<QString>("line");
    QTest::newRow("same platform login")
        << Json{{"reason", " same_platform_login "}} << "/home" << 0 << 0
        << "ℹ️ Preserve local auth after kick: same_platform_login";
    QTest::newRow("replaced connection")
        << Json{{"reason", "replaced_by_new_connection"}} << "/home" << 0 << 0
        << "ℹ️ Preserve local auth after kick: replaced_by_new_connection";
    QTest::newRow("other") << Json{{"reason", "other"}} << "/home" << 1 << 1
                           << "⚠️ Kicked by server: other";
    QTest::newRow("other, login already shown")
        << Json{{"reason", "other"}} << "/login" << 1 << 0 << "⚠️ Kicked by server: other";
    QTest::newRow("no reason") << Json::object() << "/home" << 1 << 1
                               << "⚠️ Kicked by server: unknown";
  }

  void kicks() {
    QFETCH(Json, payload);
    QFETCH(QString, route);
    QFETCH(int, logouts);
    QFETCH(int, loginResets);
    QFETCH(QString, line);
    ImHarness h;
    h.auth->route = route;
    QVERIFY(h.connectAndAuthenticate());
    LogCapture log;
    h.channel().deliver(Json{{"cmd", "kicked"}, {"payload", payload}});
    QCOMPARE(log.count(line), 1);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::kicked);
    QVERIFY(!h.im->isConnected());
    QVERIFY(h.records[0]->closed);
    QCOMPARE(h.auth->logoutCalls, logouts);
    QCOMPARE(h.auth->loginResets, loginResets);
    // No reconnect follows until a start entry point is called.
    h.clock->advance(120000);
    QCOMPARE(h.channels.size(), size_t(1));
    QCOMPARE(log.count(kReconnecting), 0);
  }

  void heartbeatPingsUntilThePongIsTooOld_data() {
    QTest::addColumn<qint64>("wallClockJumpMs");
    QTest::newRow("steady wall clock") << qint64(0);
    // A resume from sleep often sets the clock: the silence is the time that passed all the same.
    QTest::newRow("wall clock set back an hour") << qint64(-3600000);
    QTest::newRow("wall clock set forward an hour") << qint64(3600000);
  }
  // The age of the last pong is measured on the monotonic clock. Measured on the wall clock, an
  // hour forward would look like a dead connection at the first tick, and an hour back would hide
  // a real silence.
  void heartbeatPingsUntilThePongIsTooOld() {
    QFETCH(qint64, wallClockJumpMs);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    h.channel().deliver(Json{{"cmd", "pong"}});
    QCOMPARE(h.connection().lastPongAtMs, h.clock->monotonicMs());
    // Shifted after the pong was recorded, so the jump falls inside the measured silence. The wall
    // time is read after it, as the ping numbers build on the new time.
    h.clock->shiftWallClock(wallClockJumpMs);
    // The pings still carry the wall clock.
    const qint64 wallAt = h.clock->nowMs();
    LogCapture log;
    // Ticks come every 30000 ms. At the third the pong is exactly 90000 ms old, which is still
    // within the limit.
    for (int tick = 1; tick <= 3; ++tick) {
      h.clock->advance(30000);
      const auto pings = h.record().sent("ping");
      QCOMPARE(pings.size(), size_t(tick));
      QCOMPARE(pings.back()["seq"], Json(wallAt + tick * 30000));
      QCOMPARE(pings.back()["payload"], Json::object());
    }
    QVERIFY(!h.record().closed); // exactly 90000 ms after the pong still pings
    // At the fourth tick the pong is 120000 ms old, so the socket is closed in place of a fourth
    // ping and a reconnect is scheduled.
    h.clock->advance(30000);
    QCOMPARE(log.count(QStringLiteral("⚠️ Heartbeat timeout, force reconnect")), 1);
    QCOMPARE(h.record().sent("ping").size(), size_t(3));
    QVERIFY(h.record().closed);
    QCOMPARE(log.count(kReconnecting), 1);
  }

  void framesOfAnOlderSocketAreDropped() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    ScriptedChannel* old = h.channels[0];
    // Closing the channel schedules a reconnect by itself; 1700 ms covers the first backoff with
    // its jitter and opens the second channel.
    h.im->closeChannel();
    h.clock->advance(1700);
    QCOMPARE(h.channels.size(), size_t(2));
    h.channel().becomeReady();
    // A kick still arriving from the closed socket changes nothing.
    QVERIFY(old);
    // On the current socket this reason would log the user out and end in the kicked stage. No
    // logout and an unchanged stage show that the frame was dropped for coming from the earlier
    // socket.
    old->deliver(Json{{"cmd", "kicked"}, {"payload", {{"reason", "other"}}}});
    QCOMPARE(h.auth->logoutCalls, 0);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::authenticating);
  }
};

YORB_TEST(ImConnectionTest)
#include "ImConnectionTest.moc"
