#include "TestRegistry.h"

#include "core/profile/ActivationServer.h"
#include "core/profile/ProfileLock.h"

#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace yorb::core;

namespace {

unsigned modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777u;
}

} // namespace

class ActivationServerTest : public QObject {
  Q_OBJECT

  // One connection that proves it comes from the owner, sends `bytes` and closes.
  static void send(const ActivationServer& server, const QByteArray& bytes) {
    sendUnproven(server.port(), "proof " + server.secret() + '\n' + bytes);
  }
  static void sendUnproven(quint16 port, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(2000));
    socket.disconnectFromHost();
  }

private Q_SLOTS:
  // The port and the secret, readable by the owner alone, also over a file an earlier version
  // left open; each start has a secret of its own.
  void writesPortFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipc_port"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("1\n");
    old.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QCOMPARE(server.secret().size(), 64);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(server.port()) + '\n' + server.secret() + '\n');
    QCOMPARE(modeOf(path), 0600u);
    const std::optional<IpcEndpoint> endpoint = readIpcEndpoint(dir.path());
    QVERIFY(endpoint);
    QCOMPARE(endpoint->port, server.port());
    QCOMPARE(endpoint->secret, server.secret());
    ActivationServer next;
    QVERIFY(next.start(dir.path()));
    QVERIFY(next.secret() != server.secret());
  }

  void handOverWithoutTheOwnersProofIsRefused_data() {
    QTest::addColumn<QByteArray>("opening"); // what comes before the lines; "<secret>" stands in
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the proof") << QByteArray("proof <secret>\n") << true;
    QTest::newRow("the proof with blanks around") << QByteArray(" proof <secret> \r\n") << true;
    QTest::newRow("no proof") << QByteArray() << false;
    QTest::newRow("a wrong secret") << QByteArray("proof 00\n") << false;
    QTest::newRow("the secret cut short") << QByteArray("proof <short>\n") << false;
    QTest::newRow("an empty proof") << QByteArray("proof \n") << false;
    QTest::newRow("the proof after a line") << QByteArray("hello\nproof <secret>\n") << false;
  }
  // Any local account can reach the port; only one that can read "ipc_port" is listened to.
  void handOverWithoutTheOwnersProofIsRefused() {
    QFETCH(QByteArray, opening);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QSignalSpy activations(&server, &ActivationServer::activateRequested);
    QSignalSpy links(&server, &ActivationServer::linkReceived);
    QSignalSpy files(&server, &ActivationServer::fileReceived);
    opening.replace("<secret>", server.secret());
    opening.replace("<short>", server.secret().chopped(1));
    sendUnproven(server.port(),
                 opening + "activate\nlink yorb://share/u/a\nfile file:///tmp/x.md\nactivate");
    // A later connection with the proof is served either way: what came first is done by then.
    send(server, QByteArray("link yorb://share/u/last\n"));
    QTRY_COMPARE(links.count(), accepted ? 2 : 1);
    QCOMPARE(links.last()[0].toString(), QStringLiteral("yorb://share/u/last"));
    QCOMPARE(activations.count(), accepted ? 2 : 0);
    QCOMPARE(files.count(), accepted ? 1 : 0);
  }

  void lines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("activations");
    QTest::newRow("unrelated word, blanks around, alone")
        << QByteArray("activated\n  activate \t\nactivate\n") << 2;
    QTest::newRow("crlf and a last line without line feed")
        << QByteArray("activate\r\nactivate") << 2;
    QTest::newRow("other case is another word") << QByteArray("Activate\nactivate now\n") << 0;
    QTest::newRow("not UTF-8 ends the reading") << QByteArray("\xff\xfe\nactivate\n") << 0;
  }

  void lines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, activations);
    QTemporaryDir dir;
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QSignalSpy spy(&server, &ActivationServer::activateRequested);
    send(server, bytes);
    // A later connection is still served, whatever the earlier one sent.
    send(server, QByteArray("activate\n"));
    QTRY_COMPARE(spy.count(), activations + 1);
    QTest::qWait(50);
    QCOMPARE(spy.count(), activations + 1);
  }

  // A second process hands over its links and files before it asks for the window; a file
  // arrives as the absolute path it named, whatever characters the path holds.
  void linksAndFilesOfASecondProcess() {
    QTemporaryDir dir;
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QSignalSpy links(&server, &ActivationServer::linkReceived);
    QSignalSpy files(&server, &ActivationServer::fileReceived);
    QSignalSpy activations(&server, &ActivationServer::activateRequested);
    const QString odd = dir.filePath(QStringLiteral("notes 100% #1\nactivate é.md"));
    activateRunningInstance(
        dir.path(),
        {QStringLiteral(" yorb://share/u/a b "), QStringLiteral("yorb://share/g/x\nactivate")},
        {dir.filePath(QStringLiteral("doc.md")), odd});
    send(server, QByteArray("link \nlink  yorb://share/g/t \nfile relative.md\nfile http://h/x\n"));
    QTRY_COMPARE(links.count(), 3);
    QCOMPARE(links[0][0].toString(), QStringLiteral("yorb://share/u/a%20b"));
    // A line break inside a link is data, never a line of its own.
    QCOMPARE(links[1][0].toString(), QStringLiteral("yorb://share/g/x%0Aactivate"));
    QCOMPARE(links[2][0].toString(), QStringLiteral("yorb://share/g/t"));
    QCOMPARE(activations.count(), 1);
    // What is not an absolute file path is not a file.
    QCOMPARE(files.count(), 2);
    QCOMPARE(files[0][0].toString(), dir.filePath(QStringLiteral("doc.md")));
    QCOMPARE(files[1][0].toString(), odd);
  }

  void lockIsExclusive() {
    QTemporaryDir dir;
    // An earlier version made it readable by others.
    QFile old(dir.filePath(QStringLiteral("profile.lock")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(
        old.setPermissions(old.permissions() | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    ProfileLock first;
    QCOMPARE(first.tryAcquire(dir.path()).outcome, ProfileLock::Outcome::acquired);
    QFile file(dir.filePath(QStringLiteral("profile.lock")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(::getpid()) + '\n');
    QCOMPARE(modeOf(file.fileName()), 0600u);

    auto second = std::make_unique<ProfileLock>();
    QCOMPARE(second->tryAcquire(dir.path()).outcome, ProfileLock::Outcome::heldElsewhere);
    QCOMPARE(first.tryAcquire(dir.path()).outcome, ProfileLock::Outcome::acquired); // already held
  }

  void lockEndsWithItsHolder() {
    QTemporaryDir dir;
    {
      ProfileLock first;
      QCOMPARE(first.tryAcquire(dir.path()).outcome, ProfileLock::Outcome::acquired);
    }
    ProfileLock next;
    QCOMPARE(next.tryAcquire(dir.path()).outcome, ProfileLock::Outcome::acquired);
  }
};

YORB_TEST(ActivationServerTest)
#include "ActivationServerTest.moc"
