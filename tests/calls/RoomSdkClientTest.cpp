// The room client on the room SDK's prebuilt library, without a room server: it loads, a
// connection to a closed loopback port fails in time and ends the call as a refused room does,
// nothing secret reaches the log, and disposing leaves no room running. The tests that need the
// library skip, saying so, where scripts/install-room-sdk has not installed it.

#include "CallTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "calls/CallController.h"
#include "calls/roomsdk/RoomSdkClient.h"
#include "calls/roomsdk/RoomSdkLibrary.h"
#include "core/async/TimerSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <map>

using namespace yorb;
using calls::RoomSdkClient;
using calls::RoomSdkLibrary;
using namespace yorb::test;

namespace {

const char* const kToken = "room-token-5be1c0de";
const char* const kIceUser = "ice-user-77aa";
const char* const kIceCredential = "ice-pass-91bb";

// The process's threads by name.
std::map<QString, int> threadNames() {
  std::map<QString, int> names;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly)) ++names[QString::fromUtf8(comm.readAll()).trimmed()];
  }
  return names;
}

int threadCount() {
  int count = 0;
  for (const auto& [name, n] : threadNames())
    count += n;
  return count;
}

QString closedLoopbackUrl() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost)) return {};
  const quint16 port = server.serverPort();
  server.close();
  return QStringLiteral("ws://127.0.0.1:%1").arg(port);
}

calls::RoomConnectOptions withIceServer() {
  calls::RoomConnectOptions options;
  options.iceServers = QList<calls::RoomIceServer>{{{QStringLiteral("turn:127.0.0.1:3478")},
                                                    QString::fromLatin1(kIceUser),
                                                    QString::fromLatin1(kIceCredential)}};
  return options;
}

} // namespace

class RoomSdkClientTest : public QObject {
  Q_OBJECT

  QString library_ = RoomSdkClient::libraryPath();
  std::map<QString, int> threadsAfterLoad_;

  bool installed() const { return QFileInfo::exists(library_); }

private Q_SLOTS:
  void redactsForwardedSdkLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("hidden");
    QTest::newRow("the token") << QStringLiteral("join failed for room-token-5be1c0de")
                               << QString::fromLatin1(kToken);
    QTest::newRow("an ICE credential") << QStringLiteral("turn auth ice-pass-91bb rejected")
                                       << QString::fromLatin1(kIceCredential);
    QTest::newRow("a token in a URL")
        << QStringLiteral("GET ws://h/rtc?access_token=abc.def.ghi&auto_subscribe=1")
        << QStringLiteral("abc.def.ghi");
    QTest::newRow("a signed token") << QStringLiteral("token eyJhbGciOi.eyJzdWIiOiJ4.c2lnbmF0dXJl")
                                    << QStringLiteral("eyJzdWIiOiJ4");
  }
  void redactsForwardedSdkLines() {
    QFETCH(QString, line);
    QFETCH(QString, hidden);
    const QStringList secrets{QString::fromLatin1(kToken), QString::fromLatin1(kIceCredential)};
    const QString shown = calls::redactRoomSdkLogLine(line, secrets);
    QVERIFY2(!shown.contains(hidden), qPrintable(shown));
    QVERIFY(!shown.isEmpty());
  }

  // Runs before any load succeeds: a later load gives the loaded library whatever the path.
  void aMissingOrBrokenLibraryFailsCleanly() {
    QTemporaryDir dir;
    const RoomSdkLibrary::Loaded missing =
        RoomSdkLibrary::load(dir.filePath(QStringLiteral("none.node")), RoomSdkClient::stubPath());
    QVERIFY(!missing.library);
    QVERIFY(missing.error.contains(QStringLiteral("not found")));

    const QString broken = dir.filePath(QStringLiteral("broken.node"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a shared object");
    file.close();
    const RoomSdkLibrary::Loaded unreadable =
        RoomSdkLibrary::load(broken, RoomSdkClient::stubPath());
    QVERIFY(!unreadable.library);
    QVERIFY2(unreadable.error.contains(QStringLiteral("did not load")),
             qPrintable(unreadable.error));

    // A room of a client whose library cannot load fails to connect with the reason.
    RoomSdkClient client(broken, RoomSdkClient::stubPath());
    const std::shared_ptr<calls::Room> room = client.createRoom();
    const auto outcome = awaitTask(
        room->connect(QStringLiteral("ws://127.0.0.1:1"), QString::fromLatin1(kToken), {}));
    QVERIFY(outcome && !outcome->ok());
    QVERIFY(outcome->error().message.contains(QStringLiteral("did not load")));
  }

  void loadsAndInitializes() {
    if (!installed())
      QSKIP(qPrintable(QStringLiteral("SKIPPED: the room SDK library is not installed at %1 "
                                      "(scripts/install-room-sdk)")
                           .arg(library_)));
    const int before = threadCount();
    const RoomSdkLibrary::Loaded loaded = RoomSdkLibrary::load(library_, RoomSdkClient::stubPath());
    QVERIFY2(loaded.library, qPrintable(loaded.error));
    QCOMPARE(RoomSdkLibrary::load(library_, RoomSdkClient::stubPath()).library, loaded.library);
    // Initializing starts the SDK's runtime.
    QVERIFY(threadCount() > before);
    threadsAfterLoad_ = threadNames();
  }
  // The runtime starts some of its own threads late (with its first room): whatever is still
  // running once a test's room has ended belongs to it.
  void cleanup() {
    if (threadsAfterLoad_.empty()) return;
    for (const auto& [name, count] : threadNames())
      threadsAfterLoad_[name] = std::max(threadsAfterLoad_[name], count);
  }

  void connectingToAClosedPortFailsInTime() {
    if (!RoomSdkLibrary::current()) QSKIP("SKIPPED: the room SDK library is not loaded");
    const QString url = closedLoopbackUrl();
    QVERIFY(!url.isEmpty());
    LogCapture log;
    RoomSdkClient client(library_, RoomSdkClient::stubPath());
    const std::shared_ptr<calls::Room> room = client.createRoom();
    QElapsedTimer clock;
    clock.start();
    const auto outcome =
        awaitTask(room->connect(url, QString::fromLatin1(kToken), withIceServer()), 15000);
    QVERIFY(outcome);
    QVERIFY(!outcome->ok());
    QVERIFY(!outcome->error().message.isEmpty());
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!room->hasLocalParticipant());
    QVERIFY(finish(room->disconnect()));
    // Let the SDK's last lines about the attempt arrive.
    QTest::qWait(300);
    QCOMPARE(log.count(QStringLiteral("tokenLen=%1 iceServers=1").arg(qstrlen(kToken))), 1);
    for (const char* secret : {kToken, kIceUser, kIceCredential})
      QCOMPARE(log.count(QString::fromLatin1(secret)), 0);
  }

  // A grant that points at a closed port ends the call as a refused connection does.
  void aCallOnAClosedPortEndsWithMicFailed() {
    if (!RoomSdkLibrary::current()) QSKIP("SKIPPED: the room SDK library is not loaded");
    calls::CallControllerSetup setup;
    setup.timers = &core::TimerSource::system();
    setup.isFeatureEnabled = [](QStringView) { return true; };
    setup.keepAwake = std::make_shared<test::FakeKeepAwake>();
    setup.roomClient = std::make_shared<RoomSdkClient>(library_, RoomSdkClient::stubPath());
    calls::CallController controller(std::move(setup));
    controller.onInit();
    controller.storeSender([](const nlohmann::json&) {});
    ToastCapture toasts;
    calls::CallSession call;
    call.callId = QStringLiteral("c1");
    call.state = calls::CallState::connecting;
    controller.currentCall = call;
    QVERIFY(
        finish(controller.connectRoom(closedLoopbackUrl(), QString::fromLatin1(kToken)), 15000));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("call_mic_failed"), true}));
    QVERIFY(controller.currentCall.value());
    QCOMPARE(controller.currentCall.value()->state, calls::CallState::ended);
    QVERIFY(!controller.room());
  }

  // Last: disposing ends the library for the rest of the process.
  void disposeLeavesNoRoomRunning() {
    RoomSdkLibrary* library = RoomSdkLibrary::current();
    if (!library) QSKIP("SKIPPED: the room SDK library is not loaded");
    library->dispose();
    QVERIFY(library->disposed());
    // The connection attempts' threads are gone; only the SDK's runtime, which lives as long as
    // the process, remains. Its worker pool grows and shrinks on its own (idle workers leave
    // after some seconds), so its size says nothing of a room left running.
    const auto extraThreads = [&] {
      QStringList extra;
      for (const auto& [name, count] : threadNames()) {
        if (name.startsWith(QLatin1String("tokio-"))) continue;
        const auto known = threadsAfterLoad_.find(name);
        const int before = known == threadsAfterLoad_.end() ? 0 : known->second;
        if (count > before) extra << QStringLiteral("%1 x%2").arg(name).arg(count - before);
      }
      return extra;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(extraThreads().isEmpty(), qPrintable(extraThreads().join(", ")),
                              5000);
    // A room made afterwards fails at once, and nothing calls back into a disposed library.
    RoomSdkClient client(library_, RoomSdkClient::stubPath());
    const auto outcome = awaitTask(
        client.createRoom()->connect(closedLoopbackUrl(), QString::fromLatin1(kToken), {}));
    QVERIFY(outcome && !outcome->ok());
    QTest::qWait(200);
  }
};

YORB_TEST(RoomSdkClientTest)
#include "RoomSdkClientTest.moc"
