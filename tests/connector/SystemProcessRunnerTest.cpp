/*
 * Real bash children are run through SystemProcessRunner to check exit code, decoded output, start
 * failure, time limit, program look-up and streaming. A run starts on the shared runner, finish
 * waits for its outcome, and the outcome is tested before its value or error is read. The
 * time-limit test also has the child write its pid to a file, so that /proc can tell whether the
 * process is really gone. The look-up tests build runners of their own with a hand-made
 * environment, which keeps the machine's PATH and home out of the result.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/local/ProcessRunner.h"

#include <QElapsedTimer>
#include <QtTest/QtTest>

using namespace yorb::connector;
using yorb::test::finish;

namespace {

// The state letter follows the last ')', because the command name between the parentheses may
// itself hold spaces or parentheses. In "42 (bash) S 1" the ')' is at index 8 and the state 'S' at
// 10. A zombie (Z) counts as gone: it has ended and only waits to be reaped.
bool processAlive(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
  return state != 'Z' && state != 'X';
}

// Gives 0 for a file that is missing or holds no number. The caller must rule that out, since
// processAlive(0) is false and would pass for a stopped child.
qint64 readPid(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

} // namespace

class SystemProcessRunnerTest : public QObject {
  Q_OBJECT
  SystemProcessRunner runner_;
  QTemporaryDir dir_;

private Q_SLOTS:
  // A non-zero exit is still an ok outcome. The ü takes two bytes in UTF-8, so it shows that the
  // output is decoded.
  void exitCodeAndOutput() {
    const auto outcome = finish(runner_.run(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("printf 'out ü'; printf err >&2; exit 3")}, 5000));
    QVERIFY(outcome && outcome->ok());
    QCOMPARE(outcome->value().exitCode, 3);
    QCOMPARE(outcome->value().standardOutput, QStringLiteral("out ü"));
    QCOMPARE(outcome->value().standardError, QStringLiteral("err"));
  }

  void missingProgramFails() {
    const auto outcome =
        finish(runner_.run(QStringLiteral("/nonexistent/yorb-no-such-program"), {}, 5000));
    QVERIFY(outcome && !outcome->ok());
    QVERIFY(!outcome->timedOut());
    QVERIFY(outcome->error().message.contains(u"yorb-no-such-program"));
  }

  // Past its limit the child gets SIGTERM, and SIGKILL when it ignores that.
  void timeLimitStopsTheChild_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("goneWithinMs");
    // With bash -c the first argument after the script becomes $0, here the pid file. exec puts
    // sleep in the shell's place under the same pid, so the pid written is that of the process to
    // be stopped.
    QTest::newRow("ends on SIGTERM") << "echo $$ > \"$0\"; exec sleep 30" << 1500;
    QTest::newRow("ignores SIGTERM")
        << "trap '' TERM; echo $$ > \"$0\"; while :; do sleep 0.05; done"
        << SystemProcessRunner::kKillGraceMs + 2000;
  }
  void timeLimitStopsTheChild() {
    QFETCH(QString, script);
    QFETCH(int, goneWithinMs);
    const QString pidFile = dir_.filePath(QStringLiteral("pid-%1").arg(QTest::currentDataTag()));
    QElapsedTimer clock;
    clock.start();
    const auto outcome =
        finish(runner_.run(QStringLiteral("bash"), {QStringLiteral("-c"), script, pidFile}, 400));
    QVERIFY(outcome && outcome->timedOut());
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(outcome->error().message.contains(u"did not finish within 0.4 s"));
    const qint64 pid = readPid(pidFile);
    QVERIFY(pid > 0);
    // The outcome may arrive before the child has ended, so this polls; the row that ignores
    // SIGTERM gets the kill grace plus 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), goneWithinMs);
  }

  // The look-up reads the environment the children get: PATH, then the user's program folders
  // and npm's global prefix, which a login shell's profile adds; only an executable file counts.
  void findProgramSearchesThePath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // where the files lie, below a fresh home
    QTest::addColumn<QString>("path");   // PATH, "~" standing for that home
    QTest::addColumn<QString>("npmrc");
    QTest::addColumn<bool>("found");
    QTest::newRow("on PATH") << "yorb-tool"
                             << "tools"
                             << "/nonexistent:~/tools"
                             << "" << true;
    QTest::newRow("not executable") << "yorb-plain"
                                    << "tools"
                                    << "~/tools"
                                    << "" << false;
    QTest::newRow("elsewhere") << "yorb-tool"
                               << "tools"
                               << "/nonexistent"
                               << "" << false;
    QTest::newRow("missing") << "yorb-no-such-program"
                             << "tools"
                             << "~/tools"
                             << "" << false;
    QTest::newRow("home bin") << "yorb-tool"
                              << "bin"
                              << "/nonexistent"
                              << "" << true;
    // The prefix stands on the second line, with blanks around '=' and a '~' that the look-up has
    // to expand; the program lies in the prefix's bin folder.
    QTest::newRow("npm prefix") << "yorb-tool"
                                << "npm-global/bin"
                                << "/nonexistent"
                                << "registry=http://127.0.0.1:9/\nprefix = ~/npm-global\n"
                                << true;
    QTest::newRow("nvm version") << "yorb-tool"
                                 << ".nvm/versions/node/v20.11.0/bin"
                                 << "/nonexistent"
                                 << "" << true;
  }
  void findProgramSearchesThePath() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(QString, npmrc);
    QFETCH(bool, found);
    QTemporaryDir home;
    const QString at = home.filePath(folder);
    QVERIFY(QDir().mkpath(at));
    for (const char* file : {"yorb-tool", "yorb-plain"}) {
      QFile f(at + u'/' + QLatin1String(file));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
    }
    // Both files exist in the folder, but only yorb-tool gets the executable bit, which is what
    // the "not executable" row relies on.
    QVERIFY(QFile::setPermissions(at + QStringLiteral("/yorb-tool"),
                                  QFile::ReadOwner | QFile::ExeOwner));
    if (!npmrc.isEmpty()) {
      QFile f(home.filePath(QStringLiteral(".npmrc")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(npmrc.toUtf8());
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("PATH"), path.replace(u'~', home.path()));
    SystemProcessRunner runner(env);
    QCOMPARE(runner.findProgram(name), found ? at + u'/' + name : QString());
  }

  // With no PATH and no home nothing is found, not even what the system's default folders hold.
  void findProgramWithoutPath() {
    SystemProcessRunner runner{QProcessEnvironment()};
    QCOMPARE(runner.findProgram(QStringLiteral("sh")), QString());
  }

  // The pauses keep the writes to the two pipes apart, so that b on standard error arrives between
  // a and c.
  void streamsChunksInOrder() {
    QStringList chunks;
    const auto outcome = finish(
        runner_.stream(QStringLiteral("bash"),
                       {QStringLiteral("-c"),
                        QStringLiteral("printf a; sleep 0.2; printf b >&2; sleep 0.2; printf c")},
                       5000, [&chunks](const QString& chunk) { chunks << chunk; }));
    QVERIFY(outcome && outcome->ok());
    QCOMPARE(outcome->value().exitCode, 0);
    // Joined, because only the order of the text is checked, not how it is cut into chunks.
    // Streamed text goes to the callback and is not gathered in the outcome as well.
    QCOMPARE(chunks.join(QString()), QStringLiteral("abc"));
    QVERIFY(outcome->value().standardOutput.isEmpty());
  }
};

YORB_TEST(SystemProcessRunnerTest)
#include "SystemProcessRunnerTest.moc"
