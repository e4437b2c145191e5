#include "TestRegistry.h"

#include "core/profile/ProfileLock.h"

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <memory>

using yorb::core::ProfileLock;

namespace {

constexpr int kExitLimitMs = 20000;

// A `yorb` process with its own home, so that its application-support folder is the test's.
// Outside a test run: the child's environment has no YORB_TEST_RUN.
struct YorbRun {
  explicit YorbRun(const QString& home) : home(home) {}
  ~YorbRun() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  void start(const QStringList& arguments, const std::optional<QString>& profileEnv) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("YORB_TEST_RUN"));
    env.remove(QStringLiteral("YORB_PROFILE"));
    if (profileEnv) env.insert(QStringLiteral("YORB_PROFILE"), *profileEnv);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(qEnvironmentVariable("YORB_BIN"), arguments);
  }

  // Waits for the end; false when the process still runs at the limit.
  bool finish() { return process.waitForFinished(kExitLimitMs); }

  QString stderrText() {
    err += QString::fromUtf8(process.readAllStandardError());
    return err;
  }

  QString home;
  QProcess process;
  QString err;
};

QString profilesRoot(const QString& home) {
  return home + QStringLiteral("/data/Yorb/Yorb/profiles");
}

} // namespace

class ProfileProcessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> home_;

  QString freshHome() {
    home_ = std::make_unique<QTemporaryDir>();
    QDir(home_->path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home_->path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home_->path();
  }

  // Holds the lock of a profile as a running first process would.
  static std::unique_ptr<ProfileLock> holdProfile(const QString& home, const QString& name) {
    const QString folder = profilesRoot(home) + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    auto lock = std::make_unique<ProfileLock>();
    if (lock->tryAcquire(folder).outcome != ProfileLock::Outcome::acquired) return nullptr;
    return lock;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("YORB_BIN")), "YORB_BIN"); }

  void selection_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("env");     // "<unset>" leaves YORB_PROFILE out
    QTest::addColumn<QString>("profile"); // empty: invalid
    QTest::addColumn<QString>("raw");

    const QString unset = QStringLiteral("<unset>");
    const QString n32(32, QLatin1Char('a'));
    const QString n33(33, QLatin1Char('a'));
    QTest::newRow("argument beats environment, lower-cased")
        << QStringList{"--profile=Work_1"} << "other"
        << "work_1"
        << "";
    QTest::newRow("first argument counts")
        << QStringList{"--verbose", "--profile=first", "--profile=second"} << unset << "first"
        << "";
    QTest::newRow("empty argument is default, environment not consulted")
        << QStringList{"--profile="} << "other"
        << "default"
        << "";
    QTest::newRow("no argument, no environment") << QStringList{} << unset << "default"
                                                 << "";
    QTest::newRow("environment, trimmed") << QStringList{} << "  Env-2\t"
                                          << "env-2"
                                          << "";
    QTest::newRow("blanks trimmed") << QStringList{"--profile=  padded "} << unset << "padded"
                                    << "";
    QTest::newRow("32 characters") << QStringList{"--profile=" + n32} << unset << n32 << "";
    QTest::newRow("33 characters") << QStringList{"--profile=" + n33} << unset << "" << n33;
    QTest::newRow("dot") << QStringList{"--profile=Bad.Name"} << unset << ""
                         << "Bad.Name";
    QTest::newRow("space inside") << QStringList{"--profile= a b "} << unset << ""
                                  << " a b ";
    QTest::newRow("path separator") << QStringList{"--profile=../x"} << unset << ""
                                    << "../x";
    // Options that Qt itself reads still reach the profile guard.
    QTest::newRow("after a Qt option")
        << QStringList{"-qwindowtitle", "--profile=Bad.Name"} << unset << ""
        << "Bad.Name";
    QTest::newRow("invalid environment") << QStringList{} << "A/B"
                                         << ""
                                         << "A/B";
  }

  // A valid name is seen through the lock: with its profile held, the process hands over and
  // ends with 0 (any other profile would keep running).
  void selection() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, env);
    QFETCH(QString, profile);
    QFETCH(QString, raw);
    const QString home = freshHome();
    std::unique_ptr<ProfileLock> held;
    if (!profile.isEmpty()) {
      held = holdProfile(home, profile);
      QVERIFY(held);
    }
    YorbRun run(home);
    run.start(arguments, env == QLatin1String("<unset>") ? std::nullopt : std::optional(env));
    QVERIFY2(run.finish(), "the process did not end: it selected another profile");
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    if (profile.isEmpty()) {
      QCOMPARE(run.process.exitCode(), 64);
      QCOMPARE(run.stderrText(), QStringLiteral("Invalid --profile / YORB_PROFILE value: \"") +
                                     raw + QStringLiteral("\" (expected [a-z0-9_-]{1,32})\n"));
      QVERIFY(!QFileInfo::exists(profilesRoot(home))); // nothing written
    } else {
      QCOMPARE(run.process.exitCode(), 0);
      QCOMPARE(QDir(profilesRoot(home)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
               QStringList{profile});
    }
  }

  // The second process sends its proof, the files it was given (as absolute paths) and
  // "activate" to the port of "ipc_port", or gives up without one.
  void handover_data() {
    QTest::addColumn<QString>("portFile"); // "<none>", "<listening>", "<stale>" or content
    QTest::addColumn<bool>("warns");
    QTest::newRow("listening") << "<listening>" << false;
    QTest::newRow("listening, no secret (an earlier version)") << "<listening-bare>" << false;
    QTest::newRow("no ipc_port") << "<none>" << false;
    QTest::newRow("not a number") << "abc\n" << false;
    QTest::newRow("zero") << "0\n" << false;
    QTest::newRow("stale port") << "<stale>" << true;
  }

  void handover() {
    QFETCH(QString, portFile);
    QFETCH(bool, warns);
    const QString home = freshHome();
    const auto held = holdProfile(home, QStringLiteral("default"));
    QVERIFY(held);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    QString content = portFile;
    const bool listening = portFile.startsWith(QLatin1String("<listening"));
    if (portFile == QLatin1String("<listening>")) {
      content = QString::number(listener.serverPort()) + QStringLiteral("\n5ec2e7\n");
    } else if (portFile == QLatin1String("<listening-bare>")) {
      content = QString::number(listener.serverPort()) + u'\n';
    } else if (portFile == QLatin1String("<stale>")) {
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      content = QString::number(closed.serverPort()) + u'\n';
    }
    if (portFile != QLatin1String("<none>")) {
      QFile file(profilesRoot(home) + QStringLiteral("/default/ipc_port"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content.toUtf8());
    }

    // "Open with": a file named relative to where the process starts, one that does not exist.
    QDir(home).mkpath(QStringLiteral("docs"));
    QFile doc(home + QStringLiteral("/docs/notes.md"));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.close();
    YorbRun run(home);
    run.process.setWorkingDirectory(home + QStringLiteral("/docs"));
    run.start({QStringLiteral("notes.md"), QStringLiteral("missing.md")}, std::nullopt);
    QByteArray received;
    QTcpSocket* peer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(run.process.state() == QProcess::NotRunning, kExitLimitMs);
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(
        run.stderrText().contains(QStringLiteral("⚠️ Activate existing instance failed: ")),
        warns);
    if (listening) QTRY_VERIFY(listener.hasPendingConnections());
    if ((peer = listener.nextPendingConnection())) {
      QTRY_VERIFY(received.append(peer->readAll()).endsWith("activate\n") ||
                  peer->state() == QAbstractSocket::UnconnectedState);
      received += peer->readAll();
    }
    const QByteArray handedOver =
        "file " + QUrl::fromLocalFile(QFileInfo(doc).absoluteFilePath()).toEncoded() +
        "\nactivate\n";
    QByteArray expected;
    if (portFile == QLatin1String("<listening>"))
      expected = "proof 5ec2e7\n" + handedOver;
    else if (portFile == QLatin1String("<listening-bare>"))
      expected = handedOver;
    QCOMPARE(received, expected);
  }

  // Two real processes of one profile: each later one delivers "activate" to the first one's
  // listener (it would warn on standard error, which the profile guard still writes to, when it
  // could not) and ends with 0; the first keeps running and keeps listening. What the first does
  // with the line is checked in-process (ActivationServerTest, MainWindowFrontTest): release builds
  // log nothing after the guard, so there is no line to wait for.
  void secondProcessActivatesFirst() {
    const QString home = freshHome();
    YorbRun first(home);
    first.start({QStringLiteral("--profile=Two")}, std::nullopt);
    const QString portFile = profilesRoot(home) + QStringLiteral("/two/ipc_port");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(portFile).size() > 0, kExitLimitMs);
    QCOMPARE(first.process.state(), QProcess::Running);

    for (int attempt = 0; attempt < 2; ++attempt) {
      YorbRun later(home);
      later.start({}, QStringLiteral("two"));
      QVERIFY(later.finish());
      QCOMPARE(later.process.exitStatus(), QProcess::NormalExit);
      QCOMPARE(later.process.exitCode(), 0);
      QVERIFY2(
          !later.stderrText().contains(QStringLiteral("⚠️ Activate existing instance failed")),
          qPrintable(later.stderrText()));
    }
    QCOMPARE(first.process.state(), QProcess::Running);
  }
};

YORB_TEST(ProfileProcessTest)
#include "ProfileProcessTest.moc"
