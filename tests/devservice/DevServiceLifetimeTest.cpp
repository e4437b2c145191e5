#include "DevService.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>

using yorb::test::DevService;

namespace {

constexpr int kEndLimitMs = 10000;
// The CTest limit of the crashing test below; the run must be reported well within it.
constexpr int kProbeTimeoutS = 60;

// Running, as far as the system knows: an ended process that nobody reaped yet counts as gone.
bool processAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
  return state != 'Z' && state != 'X';
}

void killIfAlive(qint64 pid) {
  if (processAlive(pid)) ::kill(pid_t(pid), SIGKILL);
}

// Reads lines from a process until each prefix has begun one (in any order): the rest of each
// such line by prefix; missing prefixes at the limit are left out.
QMap<QByteArray, QByteArray> waitForLines(QProcess& process, const QList<QByteArray>& prefixes) {
  QMap<QByteArray, QByteArray> found;
  QDeadlineTimer deadline(kEndLimitMs);
  while (found.size() < prefixes.size() && !deadline.hasExpired()) {
    while (process.canReadLine()) {
      const QByteArray line = process.readLine().trimmed();
      for (const QByteArray& prefix : prefixes)
        if (line.startsWith(prefix)) found.insert(prefix, line.mid(prefix.size()));
    }
    if (found.size() < prefixes.size() &&
        !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
      break;
  }
  return found;
}

} // namespace

// Started only by DevServiceLifetimeTest (under its own CTest run): a test that crashes while its
// service runs.
class DevServiceAbortProbe : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void abortsWhileItsServiceRuns() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QFile pidFile(qEnvironmentVariable("YORB_PROBE_PID_FILE"));
    QVERIFY(pidFile.open(QIODevice::WriteOnly));
    pidFile.write(QByteArray::number(svc.processId()));
    pidFile.close();
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
  }
};

class DevServiceLifetimeTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QList<qint64> started_;

  QString seedFile() {
    const QString path = dir_.filePath(QStringLiteral("seed.json"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write(DevService::defaultSeed());
    return path;
  }

private Q_SLOTS:
  void cleanup() {
    for (qint64 pid : std::exchange(started_, {}))
      killIfAlive(pid);
  }

  // The launcher waits for the service's port as long as the service runs, however long a busy
  // machine makes it take, and reports an exit before it listens with what it printed.
  void theLauncherWaitsForTheStartOrTheExit_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("listens");
    // Slower than a fixed start deadline of 15 s would allow.
    QTest::newRow("slow start") << QByteArray("sleep 16\nexec \"$REAL\" \"$@\"\n") << true;
    QTest::newRow("exit before listening")
        << QByteArray("echo 'cannot read the seed'\nexit 3\n") << false;
  }
  void theLauncherWaitsForTheStartOrTheExit() {
    QFETCH(QByteArray, script);
    QFETCH(bool, listens);
    const QByteArray real = qgetenv("YORB_DEVSERVICE");
    QVERIFY2(QFile::exists(QString::fromLocal8Bit(real)), "YORB_DEVSERVICE");
    QTemporaryDir dir;
    const QString wrapper = dir.filePath(QStringLiteral("slow-devservice"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("REAL", real);
    qputenv("YORB_DEVSERVICE", wrapper.toLocal8Bit());
    DevService svc;
    qputenv("YORB_DEVSERVICE", real);
    if (svc.processId() > 0) started_ << svc.processId();
    QCOMPARE(svc.isRunning(), listens);
    if (listens) {
      QVERIFY(svc.request("GET", QStringLiteral("/_control/state")).status != 0);
    } else {
      QVERIFY2(svc.errorString().contains(QStringLiteral("exited with code 3")),
               qPrintable(svc.errorString()));
      QVERIFY2(svc.errorString().contains(QStringLiteral("cannot read the seed")),
               qPrintable(svc.errorString()));
    }
  }

  // The service ends when whoever started it is gone: its parent process, or (with the flag)
  // the writer of its standard input.
  void endsWithWhatStartedIt_data() {
    QTest::addColumn<bool>("viaStdin");
    QTest::newRow("standard input closed") << true;
    QTest::newRow("parent process ended") << false;
  }
  void endsWithWhatStartedIt() {
    QFETCH(bool, viaStdin);
    const QString program = qEnvironmentVariable("YORB_DEVSERVICE");
    QVERIFY2(QFile::exists(program), "YORB_DEVSERVICE");
    QProcess process;
    qint64 pid = 0;
    if (viaStdin) {
      process.start(program,
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                     seedFile(), QStringLiteral("--exit-on-stdin-close")});
      QVERIFY(process.waitForStarted());
      pid = process.processId();
      QVERIFY(waitForLines(process, {"listening "}).contains("listening "));
    } else {
      // A shell starts the service in the background and ends when told to; the service, whose
      // standard input is then /dev/null, outlives it unless it follows its parent.
      process.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("\"$0\" --port 0 --seed \"$1\" & echo \"pid $!\"; read -r _"),
                     program, seedFile()});
      QVERIFY(process.waitForStarted());
      const auto lines = waitForLines(process, {"pid ", "listening "});
      QVERIFY2(lines.size() == 2, "the shell or the service did not report");
      pid = lines.value("pid ").toLongLong();
    }
    started_ << pid;
    QVERIFY(processAlive(pid));

    if (viaStdin) {
      process.closeWriteChannel();
      QVERIFY(process.waitForFinished(kEndLimitMs));
      QCOMPARE(process.exitStatus(), QProcess::NormalExit);
      QCOMPARE(process.exitCode(), 0);
    } else {
      process.write("\n");
      QVERIFY(process.waitForFinished(kEndLimitMs));
      QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), kEndLimitMs);
    }
  }

  // A test that crashes while its service runs is reported failed by CTest at once: the service
  // goes with it and no longer holds the runner's output open.
  void crashedTestIsReportedWithinItsLimit() {
    const QString ctest = qEnvironmentVariable("YORB_CTEST");
    QVERIFY2(QFile::exists(ctest), "YORB_CTEST");
    QTemporaryDir runDir;
    QFile testFile(runDir.filePath(QStringLiteral("CTestTestfile.cmake")));
    QVERIFY(testFile.open(QIODevice::WriteOnly));
    testFile.write(QStringLiteral("add_test(probe \"%1\" --class DevServiceAbortProbe)\n"
                                  "set_tests_properties(probe PROPERTIES TIMEOUT %2)\n")
                       .arg(QCoreApplication::applicationFilePath())
                       .arg(kProbeTimeoutS)
                       .toUtf8());
    testFile.close();

    const QString pidPath = runDir.filePath(QStringLiteral("service.pid"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YORB_PROBE_PID_FILE"), pidPath);
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    run.start(ctest, {QStringLiteral("--test-dir"), runDir.path()});
    const bool ended = run.waitForFinished(2 * kProbeTimeoutS * 1000);
    const qint64 elapsedMs = clock.elapsed();
    QFile pidFile(pidPath);
    const qint64 servicePid =
        pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().toLongLong() : 0;
    started_ << servicePid;
    if (!ended) run.kill();
    const QString output = QString::fromUtf8(run.readAll());

    QVERIFY2(servicePid > 0, qPrintable(output));
    QVERIFY2(ended && elapsedMs < kProbeTimeoutS * 1000,
             qPrintable(QStringLiteral("ctest took %1 ms: %2").arg(elapsedMs).arg(output)));
    QVERIFY2(run.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("1 tests failed out of 1")), qPrintable(output));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(servicePid), kEndLimitMs);
  }
};

YORB_TEST_HELPER(DevServiceAbortProbe)
YORB_TEST(DevServiceLifetimeTest)
#include "DevServiceLifetimeTest.moc"
