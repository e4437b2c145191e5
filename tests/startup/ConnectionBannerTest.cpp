/*
 * Plays short scripts of connection events against an ImService running on a fake clock and
 * compares the banner's text key, or its absence, with the expected one. Each step either calls
 * the service or advances the clock that the service shares with the test. The banner question is
 * asked before the first step and after each one, because asking is part of what opens the waiting
 * windows. The rows come largely in pairs around a limit: 6000 ms for a first connection, 5000 ms
 * after a drop or a lifecycle change.
 */
#include "FakeImAuth.h"
#include "FakeImScheduler.h"
#include "TestRegistry.h"

#include "WiredChatService.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "im/connection/ImAuthLink.h"
#include "startup/root/ConnectionBanner.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using im::ImConnectionStage;

namespace {} // namespace

// Whether the connection banner is due, stage by stage on a clock of the test's own. A script is
// read left to right: "pending" marks the first connection as pending, "stage:<name>" sets the
// stage, "+<ms>" moves the clock, "life" is a change of the application's lifecycle.
class ConnectionBannerTest : public QObject {
  Q_OBJECT
  QTemporaryDir prefs_;

private Q_SLOTS:
  void bannerIsDue_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("key"); // "": not due
    QTest::newRow("connected") << "pending stage:connecting +100 stage:connected +9000"
                               << "";
    QTest::newRow("kicked") << "pending stage:connecting stage:connected stage:kicked +9000"
                            << "";
    QTest::newRow("first connection, 5999 ms") << "pending stage:connecting +5999"
                                               << "";
    QTest::newRow("first connection, 6 s") << "pending stage:connecting +6000"
                                           << "connection_connecting";
    // 3000 + 3000 reaches the 6 s: a change of stage does not restart the wait, and the text
    // follows the latest stage.
    QTest::newRow("first connection, still authenticating")
        << "pending stage:connecting +3000 stage:authenticating +3000"
        << "connection_authenticating";
    QTest::newRow("first connection, reconnecting")
        << "pending stage:connecting stage:reconnecting +6000"
        << "chat_connection_lost";
    QTest::newRow("drop back within 5 s")
        << "pending stage:connecting stage:connected stage:reconnecting +4999 stage:connected "
           "+9000"
        << "";
    QTest::newRow("drop, 4999 ms")
        << "pending stage:connecting stage:connected stage:reconnecting +4999"
        << "";
    QTest::newRow("drop stays down")
        << "pending stage:connecting stage:connected stage:reconnecting +5000"
        << "chat_connection_lost";
    QTest::newRow("drop to disconnected")
        << "pending stage:connecting stage:connected stage:disconnected +5000"
        << "connection_disconnected";
    // Once the drop has lasted 5 s, a new stage changes the text at once instead of starting
    // another wait.
    QTest::newRow("outage then connecting")
        << "pending stage:connecting stage:connected stage:reconnecting +5000 stage:connecting"
        << "connection_connecting";
    // The banner is already due at 6000; the lifecycle change takes it back for another 5 s.
    QTest::newRow("lifecycle change while down")
        << "pending stage:connecting stage:connected stage:reconnecting +6000 life +4999"
        << "";
    QTest::newRow("lifecycle quiet over")
        << "pending stage:connecting stage:connected stage:reconnecting +6000 life +5000"
        << "chat_connection_lost";
    QTest::newRow("never started, 5 s") << "+5000"
                                        << "connection_disconnected";
  }
  void bannerIsDue() {
    QFETCH(QString, script);
    QFETCH(QString, key);
    core::Preferences::resetForTesting();
    auto clock = std::make_shared<test::FakeImScheduler>();
    // Declared before chat, which is given its address, and so destroyed after it.
    core::ServiceRegistry registry;
    im::ImService::Environment env;
    env.registry = &registry;
    env.scheduler = clock;
    env.auth = std::make_shared<test::FakeImAuth>();
    const QString file = prefs_.filePath(QStringLiteral("prefs.ini"));
    env.preferences = [file](QString*) { return core::Preferences::openFile(file).store; };
    im::ImService chat(test::wiredChatEnvironment(std::move(env)));

    // The overlay asks from the start and at every change; so does this script, so windows open
    // as they would.
    startup::isConnectionBannerDue(chat);
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
      if (step == QLatin1String("pending")) {
        chat.markInitialConnectPending();
      } else if (step == QLatin1String("life")) {
        chat.openLifecycleGrace();
      } else if (step.startsWith(u'+')) {
        clock->advance(step.mid(1).toLongLong());
      } else {
        // Six is the length of "stage:". A mistyped step also lands here and fails with its text,
        // unless the rest happens to name a stage.
        const auto stage = core::enumFromName<ImConnectionStage>(step.mid(6));
        QVERIFY2(stage, qPrintable(step));
        chat.setConnectionStage(*stage);
      }
      startup::isConnectionBannerDue(chat);
    }
    const bool due = startup::isConnectionBannerDue(chat);
    // The key is looked up only when the banner is due; otherwise the empty string matches the
    // rows marked as not due.
    QCOMPARE(due ? startup::connectionBannerTextKey(chat.connectionStage()) : QString(), key);
  }
};

YORB_TEST(ConnectionBannerTest)
#include "ConnectionBannerTest.moc"
