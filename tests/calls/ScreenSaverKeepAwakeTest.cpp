// Keep-awake over the session bus: a private bus daemon with a screen saver of the test's own,
// a bus without one, and no bus at all (as on a headless machine).
#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "calls/ScreenSaverKeepAwake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::ScreenSaverKeepAwake;

namespace {

// The screen saver's side of the inhibition, as a desktop session offers it.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
  // Both slots write here in order of arrival. The test compares the whole list at its end, so a
  // repeated, missing or misplaced call fails it.
  QStringList calls;
  // Incremented before it is returned, so the first Inhibit yields 42 and the second 43; the
  // UnInhibit entries then show which inhibition was given back.
  uint nextCookie = 41;

public Q_SLOTS:
  uint Inhibit(const QString& application, const QString& reason) {
    calls << QStringLiteral("Inhibit %1 (%2)").arg(application, reason);
    return ++nextCookie;
  }
  void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

} // namespace

class ScreenSaverKeepAwakeTest : public QObject {
  Q_OBJECT

  QProcess daemon_;
  QString address_;

  // Qt keeps bus connections by name for the whole process: asking again for a name that is still
  // open returns that connection and ignores the address.
  QDBusConnection connect(const QString& name) {
    return QDBusConnection::connectToBus(address_, name);
  }

private Q_SLOTS:
  void initTestCase() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    QVERIFY2(daemon_.waitForStarted(10000), "dbus-daemon is missing: run scripts/setup");
    // A started process has not yet printed its address. canReadLine() turns true only with a
    // complete line, so readLine() below cannot return half of one.
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("keep-awake-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("keep-awake-client"));
    daemon_.kill();
    // Waits for the killed daemon to be gone, so that the QProcess member is not destroyed with
    // its process still running.
    daemon_.waitForFinished(5000);
  }

  void holdsAndReleasesTheInhibition() {
    QDBusConnection service = connect(QStringLiteral("keep-awake-service"));
    QVERIFY(service.isConnected());
    FakeScreenSaver saver;
    // The object goes up before the service name, so whoever finds the name also finds the object
    // behind it.
    QVERIFY(service.registerObject(ScreenSaverKeepAwake::kPath, &saver,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(ScreenSaverKeepAwake::kService));

    // A connection apart from the service's, so the calls travel through the daemon. The fake
    // lives on this thread too: a call that blocked the thread would wait for an answer that
    // cannot come.
    ScreenSaverKeepAwake awake([this] { return connect(QStringLiteral("keep-awake-client")); });
    const auto held = awaitTask(awake.setEnabled(true));
    // Two levels: the outer value says that a result arrived, the inner one must be empty for
    // success.
    QVERIFY(held && !*held);
    QVERIFY(awake.isHeld());
    const auto heldAgain = awaitTask(awake.setEnabled(true));
    QVERIFY(heldAgain && !*heldAgain);
    // Switched back and forth without waiting: each switch waits for the one before it.
    const core::Task<std::optional<QString>> off = awake.setEnabled(false);
    const core::Task<std::optional<QString>> on = awake.setEnabled(true);
    const core::Task<std::optional<QString>> offAgain = awake.setEnabled(false);
    const auto released = awaitTask(offAgain);
    QVERIFY(released && !*released);
    // Only the last switch was awaited; the two before it must have finished by then.
    QVERIFY(off.isFinished() && on.isFinished());
    QVERIFY(!awake.isHeld());
    // The second setEnabled(true) adds no entry. Then off gives back 42, on obtains 43 and
    // offAgain gives back 43.
    QCOMPARE(saver.calls, (QStringList{QStringLiteral("Inhibit Yorb (Voice call in progress)"),
                                       QStringLiteral("UnInhibit 42"),
                                       QStringLiteral("Inhibit Yorb (Voice call in progress)"),
                                       QStringLiteral("UnInhibit 43")}));
    // The next test expects a bus without a screen saver, so the name must not stay registered on
    // the shared daemon.
    service.unregisterService(ScreenSaverKeepAwake::kService);
    service.unregisterObject(ScreenSaverKeepAwake::kPath);
  }

  void failsWithoutAScreenSaver_data() {
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QString>("error");
    QTest::newRow("a bus without a screen saver")
        << true << QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    QTest::newRow("no bus") << false << QString();
  }
  void failsWithoutAScreenSaver() {
    QFETCH(bool, withBus);
    QFETCH(QString, error);
    // The unreachable bus has a connection name of its own: under the client's name Qt could hand
    // back the live connection to the daemon.
    auto awake = std::make_shared<ScreenSaverKeepAwake>([this, withBus] {
      return withBus ? connect(QStringLiteral("keep-awake-client"))
                     : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                     QStringLiteral("keep-awake-nowhere"));
    });
    LogCapture log;
    FakeTimerSource timers;
    calls::CallControllerSetup setup;
    setup.timers = &timers;
    setup.isFeatureEnabled = [](QStringView) { return true; };
    setup.keepAwake = awake;
    calls::CallController controller(std::move(setup));
    controller.onInit();
    controller.handleCallEvent(QStringLiteral("call:ring"), {{"call_id", "r1"}});
    // The controller's wish and the real inhibition are separate: this stays on while isHeld()
    // below is false.
    QVERIFY(controller.keepAwakeOn());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("wakelock_error on=true err=")), 1, 10000);
    QVERIFY(!awake->isHeld());
    // Takes everything after the first "err=": "wakelock_error on=true err=X" gives "X".
    const QString reason =
        log.matching(QStringLiteral("wakelock_error"))[0].section(QStringLiteral("err="), 1);
    QVERIFY2(!reason.isEmpty() && reason.contains(error), qPrintable(reason));
    // Failing to keep the machine awake must leave the ringing call as it was.
    QCOMPARE(controller.currentCall.value()->state, calls::CallState::ringing);
    QDBusConnection::disconnectFromBus(QStringLiteral("keep-awake-nowhere"));
  }
};

YORB_TEST(ScreenSaverKeepAwakeTest)
#include "ScreenSaverKeepAwakeTest.moc"
