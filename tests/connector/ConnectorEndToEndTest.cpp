// The real runner and real processes: a login profile puts a stand-in "yorb-connector" first on
// the path; its "start" launches the stand-in connector detached and exits, as the real one does.
#include "ConnectorTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QtTest/QtTest>

#include <csignal>

using namespace yorb::connector;
using yorb::test::finish;

namespace {

// Binding to port 0 lets the system pick an unused port. The server is destroyed on return, which
// frees the port for the connector to bind. A failed listen gives 0, which the test checks for.
quint16 freePort() {
  QTcpServer server;
  return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Reads the state letter from the Linux stat file. The command name stands in parentheses and may
// itself contain some, so the search is for the last ')': in "812 (a) b) S 1" the letter two
// places after it is S. A zombie (Z) counts as dead, because a killed process keeps its /proc
// entry until its parent reaps it.
bool processAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
  return state != 'Z' && state != 'X';
}

// A short write counts as failure. The execute bit matters for the launcher script, which the
// shell could not run without it.
bool writeFile(const QString& path, const QByteArray& text, bool executable = false) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return false;
  file.close();
  return !executable || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
}

} // namespace

class ConnectorEndToEndTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  // The launcher script appends one pid per successful start, so the list is in start order and
  // its last entry is the newest. A missing file gives an empty list, so cleanup also works when
  // nothing was started.
  QList<qint64> startedPids() const {
    QFile file(home_.filePath(QStringLiteral("started-pids")));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly))
      for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) pids << line.trimmed().toLongLong();
    return pids;
  }

private Q_SLOTS:
  // Qt Test runs this after the test function even when a check has ended it early, so a detached
  // connector does not outlive the test.
  void cleanup() {
    for (qint64 pid : startedPids())
      if (processAlive(pid)) ::kill(pid_t(pid), SIGKILL);
  }

  void startKillAndWatchdogRestart() {
    yorb::test::useConnectorKeyTexts();
    const QString devservice = qEnvironmentVariable("YORB_DEVSERVICE");
    QVERIFY(!devservice.isEmpty());
    QVERIFY(home_.isValid());
    const quint16 healthPort = freePort();
    quint16 apiPort = freePort();
    // Each probe socket is closed before the next one opens, so the system may hand out the same
    // number twice.
    while (apiPort == healthPort)
      apiPort = freePort();
    QVERIFY(healthPort && apiPort);

    QVERIFY(QDir(home_.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(writeFile(home_.filePath(QStringLiteral(".bash_profile")),
                      "export PATH=\"$HOME/bin:$PATH\"\n"));
    // The flag file is removed before the script fails, so exactly one start fails. The
    // connector's streams go to /dev/null because a background child that kept the script's output
    // open would hold back end of file from its reader. A failing start exits before the pid is
    // recorded.
    const QByteArray script =
        "#!/bin/sh\n"
        "[ \"$1\" = start ] || { echo 'usage: yorb-connector start' >&2; exit 2; }\n"
        "if [ -f \"$HOME/fail-next-start\" ]; then\n"
        "  rm -f \"$HOME/fail-next-start\"; echo 'simulated start failure' >&2; exit 1\n"
        "fi\n"
        "'" +
        devservice.toUtf8() + "' --connector --health-port " + QByteArray::number(healthPort) +
        " --api-port " + QByteArray::number(apiPort) + " --watch-pid " +
        QByteArray::number(QCoreApplication::applicationPid()) +
        " >/dev/null 2>&1 </dev/null &\n"
        "echo $! >> \"$HOME/started-pids\"\n"
        "exit 0\n";
    QVERIFY(writeFile(home_.filePath(QStringLiteral("bin/yorb-connector")), script, true));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    // The clock lambda captures this by reference, so changing it later moves the controller's
    // time without any sleeping. It is declared before the controller and so outlives it.
    qint64 clockShiftS = 0;
    ConnectorSetup setup;
    setup.endpoints = ConnectorEndpoints::onPorts(healthPort, apiPort);
    setup.endpoints.npmRegistryBase =
        QStringLiteral("http://127.0.0.1:%1/npm-registry/").arg(apiPort);
    setup.runner = std::make_shared<SystemProcessRunner>(environment);
    setup.clock = [&clockShiftS] { return QDateTime::currentDateTime().addSecs(clockShiftS); };
    ConnectorController controller(setup);

    QVERIFY(finish(controller.checkInstalled()));
    QVERIFY(controller.installed);
    QCOMPARE(finish(controller.start(), 20000), std::optional(true));
    QVERIFY(controller.running);
    const qint64 first = controller.pid;
    // Proves both that a single process was launched and that the controller reports the pid the
    // script recorded.
    QCOMPARE(startedPids(), QList<qint64>({first}));

    // It dies; the first restart fails, so the next waits for the backoff.
    QVERIFY(writeFile(home_.filePath(QStringLiteral("fail-next-start")), "1"));
    yorb::test::ToastCapture toasts;
    ::kill(pid_t(first), SIGKILL);
    // The signal takes effect asynchronously; a health check made too soon could still reach the
    // old process.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(first), 5000);
    QVERIFY(finish(controller.checkHealth()));
    // The health check can finish before the restart it sets off, so the outcome is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.watchdogBusy() && controller.restartAttempts() == 1,
                             15000);
    QCOMPARE(controller.consecutiveFailures(), 1);
    QCOMPARE(controller.lastError.value(), QStringLiteral("simulated start failure"));
    QVERIFY(controller.nextRestartAt());
    QCOMPARE(toasts.size(), 1);

    // One failure means a 10 second wait, and the shifted clock has not moved yet, so this check
    // must not launch another attempt.
    QVERIFY(finish(controller.checkHealth()));
    QCOMPARE(controller.restartAttempts(), 1);

    // Ten seconds is the whole delay after one failure, so the next check finds the restart due.
    clockShiftS = 10;
    QVERIFY(finish(controller.checkHealth()));
    QTRY_VERIFY_WITH_TIMEOUT(controller.running && !controller.watchdogBusy(), 20000);
    // Attempts count failed and successful tries alike, while a success sets the run of failures
    // back to zero.
    QCOMPARE(controller.restartAttempts(), 2);
    QCOMPARE(controller.consecutiveFailures(), 0);
    QVERIFY(controller.pid.value() != first);
    // Three starts ran but only two pids were recorded, since the simulated failure wrote none.
    QCOMPARE(startedPids().size(), 2);
    QCOMPARE(startedPids().last(), controller.pid.value());
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1][0].toString(), QStringLiteral("<system_auto_restart_success>"));
  }
};

YORB_TEST(ConnectorEndToEndTest)
#include "ConnectorEndToEndTest.moc"
