/*
 * Checks how ImService turns connection stages, app lifecycle changes and elapsed time into the
 * state behind its connection banner, its app-state frames and its reconnects. The service tests
 * drive it through an ImHarness whose clock is advanced by hand, so the last millisecond of a
 * window can be checked exactly. Results are read from the grace queries, from a revision counter
 * that rises when the banner has to look again, and from the channels and frames the harness
 * recorded. Preferences, region endpoints and stored keys live outside the harness, so the tests
 * reset them explicitly.
 */
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "core/http/AppRegion.h"
#include "im/connection/ImLifecycleObserver.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::AppLifecycleState;
using yorb::im::ImConnectionStage;
using yorb::im::ImService;

// QTest::addColumn and QFETCH handle a column by its meta type, and both optionals serve as column
// types below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<yorb::im::AppLifecycleState>)

class ImStageTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

private Q_SLOTS:
  // On Linux QStandardPaths reads this variable, so data files resolved through it land in a
  // temporary directory that goes away with the test object.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  // QtTest calls this before each test function and before each data row, so no row sees
  // preferences left by another.
  void init() { yorb::core::Preferences::resetForTesting(); }

  // Walks one service through a first connection, an outage and a kick, keeping a running total of
  // banner revisions. The stages build on each other, so a step inserted in the middle shifts the
  // expected totals after it.
  void graceWindowsOfTheFirstConnectionAndOfAnOutage() {
    ImHarness h;
    ImService& im = *h.im;
    const qint64 start = im.connectionIndicatorRevision();
    // Counts from the value at the start, so the totals below do not depend on where the counter
    // begins.
    auto bumps = [&] { return im.connectionIndicatorRevision() - start; };

    // First connection: hidden for 6000 ms whatever stages it passes through.
    im.markInitialConnectPending();
    im.setConnectionStage(ImConnectionStage::connecting);
    // Repeating a stage must not disturb the banner: the pending mark and both calls add up to one
    // bump.
    im.setConnectionStage(ImConnectionStage::connecting);
    QCOMPARE(bumps(), 1);
    im.setConnectionStage(ImConnectionStage::authenticating);
    // Reconnecting before the first success is still part of the first connection, so it must not
    // open the shorter outage window.
    im.setConnectionStage(ImConnectionStage::reconnecting);
    QVERIFY(!im.isInReconnectGrace());
    h.clock->advance(5999);
    QVERIFY(im.isInConnectingGrace());
    // The end is exclusive: at 5999 ms the window is open, at 6000 ms it is closed. Expiry itself
    // gives the second bump, which also shows that the two stages before it gave none.
    h.clock->advance(1);
    QVERIFY(!im.isInConnectingGrace());
    QCOMPARE(bumps(), 2);

    im.setConnectionStage(ImConnectionStage::connected);
    QCOMPARE(bumps(), 3);
    // An outage: hidden for 5000 ms, then shown until connected, across further stages.
    im.setConnectionStage(ImConnectionStage::reconnecting);
    // Having been connected is what makes this an outage; the same stage opened no such window
    // earlier.
    QVERIFY(im.isInReconnectGrace());
    QCOMPARE(bumps(), 4);
    h.clock->advance(5000);
    QVERIFY(!im.isInReconnectGrace());
    QCOMPARE(bumps(), 5);
    // An outage gets one window. Were it reopened by each retry, the banner would vanish again at
    // every attempt; the total staying at 5 shows it does not.
    im.setConnectionStage(ImConnectionStage::connecting);
    im.setConnectionStage(ImConnectionStage::reconnecting);
    QVERIFY(!im.isInReconnectGrace());
    QVERIFY(!im.isInConnectingGrace());
    QCOMPARE(bumps(), 5);
    // A kick hides the banner: the window closes.
    im.setConnectionStage(ImConnectionStage::kicked);
    QCOMPARE(bumps(), 6);
    // Zero stands for no open window, so the deadline must be cleared and not merely left to pass.
    QCOMPARE(h.connection().reconnectGraceUntilMs, 0);
  }

  // Opened at 0 and again at 3000, the window must end at 8000. It is still open at 7999, which
  // also proves that the expiry due at 5000 from the first call no longer closes it.
  void lifecycleGraceLastsFiveSecondsFromTheLatestChange() {
    ImHarness h;
    ImService& im = *h.im;
    im.openLifecycleGrace();
    h.clock->advance(3000);
    im.openLifecycleGrace(); // extends to 5000 ms from now
    h.clock->advance(4999);
    QVERIFY(im.isInLifecycleGrace());
    // Read after both openings, so the one bump expected next can come only from the expiry.
    const qint64 before = im.connectionIndicatorRevision();
    h.clock->advance(1);
    QCOMPARE(im.connectionIndicatorRevision(), before + 1);
    QCOMPARE(h.connection().lifecycleGraceUntilMs, 0);
    QVERIFY(!im.isInLifecycleGrace());
  }

  void graceWindowsLastTheirLengthWhateverTheWallClock_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<qint64>("wallClockJumpMs");
    for (const char* window : {"connecting", "reconnect", "lifecycle"}) {
      // The qint64 cast matters: QtTest compares the streamed type with the column type, and a
      // plain int would be rejected. The jump is 60 * 60 * 1000 ms.
      QTest::addRow("%s, wall clock set back an hour", window) << window << qint64(-3600000);
      QTest::addRow("%s, wall clock set forward an hour", window) << window << qint64(3600000);
    }
  }
  // Opens one kind of window, moves the wall clock by an hour and expects the length to stay the
  // same. A deadline measured on the wall clock would end at once after the forward jump and last
  // an hour too long after the backward one.
  void graceWindowsLastTheirLengthWhateverTheWallClock() {
    QFETCH(QString, window);
    QFETCH(qint64, wallClockJumpMs);
    ImHarness h;
    ImService& im = *h.im;
    std::function<bool()> inGrace;
    qint64 lengthMs = 5000;
    if (window == QLatin1String("connecting")) {
      im.markInitialConnectPending();
      im.setConnectionStage(ImConnectionStage::connecting);
      inGrace = [&] { return im.isInConnectingGrace(); };
      lengthMs = 6000;
    } else if (window == QLatin1String("reconnect")) {
      // The outage window needs a connection to lose, so connected has to come first.
      im.setConnectionStage(ImConnectionStage::connected);
      im.setConnectionStage(ImConnectionStage::reconnecting);
      inGrace = [&] { return im.isInReconnectGrace(); };
    } else {
      im.openLifecycleGrace();
      inGrace = [&] { return im.isInLifecycleGrace(); };
    }
    h.clock->shiftWallClock(wallClockJumpMs);
    QVERIFY(inGrace());
    // Taken after the window was opened and the wall clock moved, so neither is counted in the
    // single bump expected at the end.
    const qint64 revision = im.connectionIndicatorRevision();
    h.clock->advance(lengthMs - 1);
    QVERIFY(inGrace());
    h.clock->advance(1);
    QVERIFY(!inGrace());
    QCOMPARE(im.connectionIndicatorRevision(), revision + 1); // the banner looks again, once
  }

  // An app state set before there is a socket goes out once after authentication. Later calls send
  // a frame even if the state is unchanged, as long as the name is a known one.
  void appStateIsReportedOnEveryCall() {
    ImHarness h;
    h.im->setAppState(QStringLiteral("background")); // no socket: kept for the next auth
    QVERIFY(h.connectAndAuthenticate());
    auto states = [&] { return h.record().sent("app_state_set"); };
    QCOMPARE(states().size(), size_t(1));
    QCOMPARE(states()[0]["payload"]["app_state"], Json("background"));
    h.im->setAppState(QStringLiteral(" Background "));
    // The previous call is trimmed and lowercased to a known name and sent; this unknown name is
    // neither sent nor kept, hence two frames and a state still at background.
    h.im->setAppState(QStringLiteral("sleeping"));
    QCOMPARE(states().size(), size_t(2));
    QCOMPARE(states()[1]["payload"]["app_state"], Json("background"));
    // Holds because the clock has not been advanced since the frame was sent.
    QCOMPARE(states()[1]["payload"]["updated_at"], Json(h.clock->nowMs()));
    QCOMPARE(h.connection().appState, QStringLiteral("background"));
  }

  void resumeRecovery() {
    // Open socket, token fresh: the token is renewed on the socket.
    {
      ImHarness h;
      QVERIFY(h.connectAndAuthenticate());
      const auto done = awaitDone(h.im->recoverConnectionAfterResume());
      QVERIFY(done);
      QCOMPARE(h.auth->ensureFreshCalls, 1);
      QCOMPARE(h.record().sent("re_auth").size(), size_t(1));
    }
    // No socket, a token: a connection starts unless one is already under way.
    {
      ImHarness h;
      h.im->setEndpoint(QStringLiteral("ws://chat.test/ws"));
      QVERIFY(awaitDone(h.im->recoverConnectionAfterResume()));
      QCOMPARE(h.channels.size(), size_t(1));
      QCOMPARE(h.auth->ensureFreshCalls, 0);
      QCOMPARE(h.im->connectionStage(), ImConnectionStage::connecting);
      // The first call left the stage at connecting, so a second resume must not open another
      // channel.
      QVERIFY(awaitDone(h.im->recoverConnectionAfterResume()));
      QCOMPARE(h.channels.size(), size_t(1));
    }
    // Signed out: nothing.
    {
      ImHarness h;
      h.auth->signedIn = false;
      h.im->setEndpoint(QStringLiteral("ws://chat.test/ws"));
      QVERIFY(awaitDone(h.im->recoverConnectionAfterResume()));
      QVERIFY(h.channels.empty());
    }
  }

  // A change is reported only when the window crosses between out of sight (Minimized, Hidden) and
  // on screen (Windowed, Maximized, FullScreen). Moves within one group, such as Windowed to
  // Maximized, give an empty optional.
  void desktopVisibilityIsTheLifecycle_data() {
    QTest::addColumn<QWindow::Visibility>("from");
    QTest::addColumn<QWindow::Visibility>("to");
    QTest::addColumn<std::optional<AppLifecycleState>>("change");
    using S = std::optional<AppLifecycleState>;
    QTest::newRow("restored from minimised")
        << QWindow::Minimized << QWindow::Windowed << S(AppLifecycleState::resumed);
    QTest::newRow("shown after hidden")
        << QWindow::Hidden << QWindow::Maximized << S(AppLifecycleState::resumed);
    QTest::newRow("minimised") << QWindow::Windowed << QWindow::Minimized
                               << S(AppLifecycleState::hidden);
    QTest::newRow("hidden") << QWindow::FullScreen << QWindow::Hidden
                            << S(AppLifecycleState::hidden);
    QTest::newRow("maximised") << QWindow::Windowed << QWindow::Maximized << S();
    QTest::newRow("minimised to hidden") << QWindow::Minimized << QWindow::Hidden << S();
  }

  void desktopVisibilityIsTheLifecycle() {
    QFETCH(QWindow::Visibility, from);
    QFETCH(QWindow::Visibility, to);
    QFETCH(std::optional<AppLifecycleState>, change);
    QCOMPARE(yorb::im::lifecycleForVisibility(from, to), change);
  }

  void lifecycleChangesReachTheService() {
    ImHarness h;
    // After release() h.im is null, so the service is reached through this pointer from here on.
    // The observer is handed just the registry, which is why the service has to be put there.
    ImService* im = h.registry.put<ImService>(h.im.release());
    im->setEndpoint(QStringLiteral("ws://chat.test/ws"));
    yorb::im::ImLifecycleObserver observer(h.registry);

    observer.onLifecycleChanged(AppLifecycleState::hidden);
    QCOMPARE(im->state().connection.appState, QStringLiteral("background"));
    QVERIFY(im->isInLifecycleGrace());
    QVERIFY(h.channels.empty()); // going to the background starts nothing

    // Lets the first window run out, so the grace seen after the next change must be a newly
    // opened one.
    h.clock->advance(5000);
    observer.onLifecycleChanged(AppLifecycleState::inactive);
    QVERIFY(im->isInLifecycleGrace());
    QCOMPARE(im->state().connection.appState, QStringLiteral("background"));

    observer.onLifecycleChanged(AppLifecycleState::resumed);
    QCOMPARE(im->state().connection.appState, QStringLiteral("foreground"));
    // The reconnect after resuming finishes asynchronously; this runs the event loop for up to 5
    // seconds of real time instead of checking once.
    QTRY_COMPARE_WITH_TIMEOUT(h.channels.size(), size_t(1), 5000);
  }

  void initChoosesTheEndpointAndNeverConnects_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("no override") << std::optional<QString>() << "ws://region.test/ws";
    QTest::newRow("empty override") << std::optional<QString>("") << "ws://region.test/ws";
    QTest::newRow("override") << std::optional<QString>(" ws://override.test/ws ")
                              << "ws://override.test/ws";
  }

  void initChoosesTheEndpointAndNeverConnects() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, endpoint);
    using yorb::http::AppRegion;
    // Both regions get the same endpoints, so the result does not depend on which region is in
    // force.
    for (AppRegion region : {AppRegion::cn, AppRegion::global})
      yorb::http::setRegionEndpoints(
          region, {QStringLiteral("http://region.test/v1"), QStringLiteral("ws://region.test/ws")});
    const QString key = QString::fromLatin1(yorb::auth::kAppWsEndpointKey);
    // The stored key outlives a data row, so it is cleared before the row's own value, if it has
    // one, is written. Both must happen before init() runs.
    yorb::auth::AuthStorage::removeString(key);
    if (stored) yorb::auth::AuthStorage::writeString(key, *stored);

    ImHarness h;
    h.auth->signedIn = false;
    QSignalSpy reset(h.im.get(), &ImService::runtimeStateReset);
    QVERIFY(awaitDone(h.im->init()));
    QCOMPARE(h.im->endpoint(), endpoint);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::disconnected);
    QVERIFY(h.channels.empty());

    // Setting a null endpoint must leave the chosen one in place.
    h.im->setEndpoint(QString());
    QCOMPARE(h.im->endpoint(), endpoint);
    // These settings are global and would otherwise carry over into later tests.
    yorb::http::resetRegionEndpoints();
    yorb::auth::AuthStorage::removeString(key);
  }

  // The stage and the socket are separate: after a reset the stage reads disconnected while
  // isConnected() still holds, and the unchanged frame count shows that the server was told
  // nothing.
  void resetLeavesTheSocketAndSaysNothing() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const size_t written = h.record().written.size();
    h.im->resetRuntimeState();
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::disconnected);
    QVERIFY(h.im->isConnected());
    QCOMPARE(h.record().written.size(), written);
    QVERIFY(!h.im->hasLiveActivity(QStringLiteral("  ")));
  }

  // Registration is idempotent: the second call resolves to the pointer of the first, and the
  // registry finds that same service.
  void registeringTwiceGivesTheFirstService() {
    yorb::core::ServiceRegistry registry;
    const auto first = awaitTask(ImService::registerIn(registry, &yorb::startup::wireChatService));
    const auto second = awaitTask(ImService::registerIn(registry, &yorb::startup::wireChatService));
    QVERIFY(first && *first);
    QCOMPARE(*second, *first);
    QCOMPARE(registry.find<ImService>(), *first);
  }
};

YORB_TEST(ImStageTest)
#include "ImStageTest.moc"
