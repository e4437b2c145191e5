#include "TestRegistry.h"

#include "core/profile/ActivationServer.h"
#include "core/profile/ProfileLock.h"

#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace yorb::core;

class ActivationServerTest : public QObject {
  Q_OBJECT

  // One connection that sends `bytes` and closes.
  static void send(quint16 port, const QByteArray& bytes) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(2000));
    socket.disconnectFromHost();
  }

private Q_SLOTS:
  void writesPortFile() {
    QTemporaryDir dir;
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QFile file(dir.filePath(QStringLiteral("ipc_port")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(server.port()) + '\n');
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
    send(server.port(), bytes);
    // A later connection is still served, whatever the earlier one sent.
    send(server.port(), QByteArray("activate\n"));
    QTRY_COMPARE(spy.count(), activations + 1);
    QTest::qWait(50);
    QCOMPARE(spy.count(), activations + 1);
  }

  // A second process hands over its links before it asks for the window.
  void linksOfASecondProcess() {
    QTemporaryDir dir;
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    QSignalSpy links(&server, &ActivationServer::linkReceived);
    QSignalSpy activations(&server, &ActivationServer::activateRequested);
    activateRunningInstance(dir.path(), {QStringLiteral(" yorb://share/u/a b "),
                                         QStringLiteral("yorb://share/g/x\nactivate")});
    send(server.port(), QByteArray("link \nlink  yorb://share/g/t \n"));
    QTRY_COMPARE(links.count(), 3);
    QCOMPARE(links[0][0].toString(), QStringLiteral("yorb://share/u/a%20b"));
    // A line break inside a link is data, never a line of its own.
    QCOMPARE(links[1][0].toString(), QStringLiteral("yorb://share/g/x%0Aactivate"));
    QCOMPARE(links[2][0].toString(), QStringLiteral("yorb://share/g/t"));
    QCOMPARE(activations.count(), 1);
  }

  void lockIsExclusive() {
    QTemporaryDir dir;
    ProfileLock first;
    QCOMPARE(first.tryAcquire(dir.path()).outcome, ProfileLock::Outcome::acquired);
    QFile file(dir.filePath(QStringLiteral("profile.lock")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::number(::getpid()) + '\n');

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
