/*
 * Calls the profile guard inside the test run and checks that it returns as skipped, with the
 * default profile and no side effects.
 */
#include "TestRegistry.h"

#include "core/profile/ActivationServer.h"
#include "core/profile/AppProfile.h"
#include "core/profile/ProfileGuard.h"

#include <QtTest/QtTest>

using namespace yorb::core;

class ProfileGuardTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Under the test runner: no profile selection, no lock, no listener, nothing on disk.
  void testRunSkipsTheGuard() {
    QTemporaryDir home;
    // Points the data folder at an empty directory, where anything created would show; the invalid
    // profile name must not even give an error.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const ProfileGuardResult result = runProfileGuard({QStringLiteral("--profile=Bad.Name")});
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(result.skipped);
    QVERIFY(!result.exitCode);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(AppProfile::current().name, QStringLiteral("default"));
    QVERIFY(ActivationServer::processInstance() == nullptr);
    QVERIFY(QDir(home.path()).isEmpty());
  }
};

YORB_TEST(ProfileGuardTest)
#include "ProfileGuardTest.moc"
