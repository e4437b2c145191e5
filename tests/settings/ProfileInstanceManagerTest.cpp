/*
 * Checks how profile folders turn into a list of instances, and how another instance is brought
 * forward or started. Each case works in its own temporary home; environment() gives the manager
 * callbacks into that home and a spawner that records starts instead of making them. Instances
 * meant to be running are real ActivationServer objects started on a profile's folder, so the
 * manager has to find and reach them itself. One case puts the settings section on top, with a
 * fake login item and a timer source that the test moves by hand.
 */
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/ProfileLocalStore.h"
#include "core/desktop/LaunchAtStartupController.h"
#include "core/i18n/Translations.h"
#include "core/profile/ActivationServer.h"
#include "settings/InstancesSettingsController.h"
#include "settings/ProfileInstanceManager.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::settings;
using core::Outcome;
using test::awaitDone;
using test::awaitTask;

namespace {

// What one start was given. Of the environment only two variables are kept: the profile passed to
// the child, and PATH as a sample of what should be handed on unchanged.
struct Started {
  QString program;
  QStringList arguments;
  QString profileVariable;
  QString path;
};

// Records each start instead of launching a process, so the tests can compare program, arguments
// and environment.
class FakeSpawner : public core::ProcessSpawner {
public:
  QList<Started> started;
  // When not empty, each start fails with this text and nothing is recorded.
  QString fail;
  Outcome<void> startDetached(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment) override {
    if (!fail.isEmpty()) return Outcome<void>::failure(fail);
    started << Started{program, arguments, environment.value(QStringLiteral("YORB_PROFILE")),
                       environment.value(QStringLiteral("PATH"))};
    return Outcome<void>::success();
  }
};

// A login-item layer whose changes fail on demand.
class FakeLoginItem : public core::LoginItemLayer {
public:
  bool enabled = false;
  bool failChanges = false;
  void setup(const QString&, const QString&) override {}
  core::Task<Outcome<bool>> isEnabled() override { co_return Outcome<bool>::success(enabled); }
  core::Task<Outcome<void>> setEnabled(bool value) override {
    // A refused change leaves `enabled` as it was, like a system setting that could not be
    // written.
    if (failChanges) co_return Outcome<void>::failure(QStringLiteral("refused"));
    enabled = value;
    co_return Outcome<void>::success();
  }
};

// The "name/current/running/displayName" of each row.
QStringList rowsOf(const QList<ProfileInstanceInfo>& rows) {
  // A missing display name is written as "null", so it cannot be confused with an empty one.
  QStringList out;
  for (const ProfileInstanceInfo& row : rows)
    out << QStringLiteral("%1/%2/%3/%4")
               .arg(row.name, row.isCurrent ? "current" : "-", row.isRunning ? "running" : "-",
                    row.displayName.value_or(QStringLiteral("null")));
  return out;
}

// Listening without a port number lets the system choose a free one. The server is closed when it
// goes out of scope, so the returned port is valid but no longer has this listener behind it.
quint16 closedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

} // namespace

class ProfileInstanceManagerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> home_;
  // Shared with the manager's environment, so a test can read `started` or set `fail` while the
  // manager uses the same object.
  std::shared_ptr<FakeSpawner> spawner_;
  // This and testRun_ are read by the environment's callbacks on each call, not copied when the
  // manager is built.
  QString current_;
  bool testRun_ = false;

  QString root() const { return home_->filePath(QStringLiteral("profiles")); }
  QString folder(const QString& name) const { return root() + u'/' + name; }
  // QVERIFY returns from this helper only: a failure is recorded, but the calling test runs on.
  void makeFolder(const QString& name) const { QVERIFY(QDir().mkpath(folder(name))); }
  // The folder must exist already. The file is flushed and closed when `file` goes out of scope,
  // so the manager can read it straight afterwards.
  void writeFile(const QString& path, const QByteArray& bytes) const {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Writes through the real store class, so the file has the format a signed-in instance leaves
  // behind. Calls for the same profile use the same file.
  void storeSession(const QString& profile, const QString& key, const QString& value) const {
    makeFolder(profile);
    auth::ProfileLocalStore::load(folder(profile) + QStringLiteral("/auth_session.json"))
        ->setValue(key, auth::StoreValue(value));
  }

  // The callbacks capture this test object, so a manager must not outlive the case. profilesRoot
  // only names its folder, which may be missing as on a fresh installation, while profileDirectory
  // creates the folder it is asked for.
  ProfileInstanceManager::Environment environment() {
    ProfileInstanceManager::Environment e;
    e.isTestRun = [this] { return testRun_; };
    e.currentProfile = [this] { return current_; };
    e.profilesRoot = [this] { return core::DirectoryResult{root(), {}}; };
    e.profileDirectory = [this](const QString& name) {
      QDir().mkpath(folder(name));
      return core::DirectoryResult{folder(name), {}};
    };
    e.spawner = spawner_;
    e.executablePath = [] { return QStringLiteral("/opt/yorb/yorb"); };
    // A small fixed environment instead of the real one, so that the PATH seen by the spawner can
    // be compared exactly.
    e.processEnvironment = [] {
      QProcessEnvironment env;
      env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
      return env;
    };
    return e;
  }

  QStringList listed(ProfileInstanceManager& manager) {
    const auto rows = awaitTask(manager.listProfiles());
    // A listing that failed or did not finish gives the single entry "failed", which keeps it
    // apart from an empty list.
    if (!rows || !rows->ok()) return {QStringLiteral("failed")};
    return rowsOf(rows->value());
  }

private Q_SLOTS:
  // New home and spawner for each case and data row, so folders and recorded starts do not carry
  // over.
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    spawner_ = std::make_shared<FakeSpawner>();
    current_ = QStringLiteral("default");
    testRun_ = false;
  }

  // Which folders become rows, and in which order.
  void listing_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("folders"); // none at all: no profiles folder
    QTest::addColumn<QStringList>("names");
    // The default profile is listed even when no profiles folder exists.
    QTest::newRow("fresh installation") << "default" << QStringList() << QStringList{"default"};
    // The current profile comes before default, and the rest sort by their normalised names, so
    // the folder "Beta" becomes "beta" and falls between alpha and zed.
    QTest::newRow("current first, then default, then by name")
        << "work" << QStringList{"default", "zed", "work", "alpha", "Beta"}
        << QStringList{"work", "default", "alpha", "beta", "zed"};
    // "Foo " is trimmed and lowered to "foo". A dot, an inner blank or a length of 33 characters
    // makes a folder no profile, while digits, "_" and "-" are accepted.
    QTest::newRow("names normalised, others ignored")
        << "default" << QStringList{"Foo ", "a.b", "has space", QString(33, u'x'), "ok_1-2"}
        << QStringList{"default", "foo", "ok_1-2"};
  }
  void listing() {
    QFETCH(QString, current);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, names);
    current_ = current;
    for (const QString& name : folders)
      makeFolder(name);
    // Skipped when there are no folders, because then the root does not exist and the file could
    // not be written.
    if (!folders.isEmpty()) writeFile(root() + QStringLiteral("/notafolder"), "x"); // no profile
    ProfileInstanceManager manager(environment());
    QStringList got;
    // Keeps the part before the first slash, which is the profile's name in the text made by
    // rowsOf.
    for (const QString& row : listed(manager))
      got << row.section(u'/', 0, 0);
    QCOMPARE(got, names);
  }

  void testRunListsNothing() {
    testRun_ = true;
    ProfileInstanceManager manager(environment());
    // An empty list and not "failed": the listing succeeds without looking at the folders.
    QCOMPARE(listed(manager), QStringList());
  }

  // Who is signed in, and which others answer on their port.
  void rowDetails() {
    current_ = QStringLiteral("work");
    // Three sessions for the three outcomes of the name: a nickname is shown, a username is used
    // when there is no nickname, and a session with only a region gives no name.
    storeSession(QStringLiteral("work"), QStringLiteral("nickname"), QStringLiteral("Wendy"));
    storeSession(QStringLiteral("alpha"), QStringLiteral("username"), QStringLiteral("al"));
    storeSession(QStringLiteral("beta"), QStringLiteral("region"), QStringLiteral("cn"));
    makeFolder(QStringLiteral("gamma"));
    // Two ways of not running: gamma names a port where the connection fails, and delta's file
    // holds no number. Neither may make the listing fail.
    writeFile(folder(QStringLiteral("gamma")) + QStringLiteral("/ipc_port"),
              QByteArray::number(closedPort()));
    makeFolder(QStringLiteral("delta"));
    writeFile(folder(QStringLiteral("delta")) + QStringLiteral("/ipc_port"), " not a port ");
    core::ActivationServer alpha;
    QVERIFY(alpha.start(folder(QStringLiteral("alpha"))));

    ProfileInstanceManager manager(environment());
    // "work" counts as running because it is the current profile, though no server was started for
    // it. "default" has a row without having a folder.
    QCOMPARE(listed(manager),
             (QStringList{"work/current/running/Wendy", "default/-/-/null", "alpha/-/running/al",
                          "beta/-/-/null", "delta/-/-/null", "gamma/-/-/null"}));
  }

  // Opening a running instance tells it to come to the front and starts nothing; one that does
  // not answer is started; the current profile and invalid names do nothing.
  void openInstance() {
    makeFolder(QStringLiteral("work"));
    core::ActivationServer running;
    QVERIFY(running.start(folder(QStringLiteral("work"))));
    // Attached before the first call, so no activation can be missed.
    QSignalSpy activated(&running, &core::ActivationServer::activateRequested);
    ProfileInstanceManager manager(environment());

    // The name is normalised first: " Work " reaches the server running in the folder "work".
    QVERIFY(
        awaitTask(manager.openInstance(QStringLiteral(" Work "))).value_or(Outcome<void>()).ok());
    // The request arrives over a connection and needs the event loop, so the signal may come after
    // the call has ended.
    QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 5000);
    QVERIFY(spawner_->started.isEmpty());

    QVERIFY(
        awaitTask(manager.openInstance(QStringLiteral("default"))).value_or(Outcome<void>()).ok());
    // An invalid name still reports success; the empty spawner list below shows that nothing was
    // started for it or for the current profile.
    QVERIFY(awaitTask(manager.openInstance(QStringLiteral("a.b"))).value_or(Outcome<void>()).ok());
    QVERIFY(spawner_->started.isEmpty());

    QVERIFY(awaitTask(manager.openInstance(QStringLiteral("Home"))).value_or(Outcome<void>()).ok());
    QCOMPARE(spawner_->started.size(), 1);
    QCOMPARE(spawner_->started[0].program, QStringLiteral("/opt/yorb/yorb"));
    QCOMPARE(spawner_->started[0].arguments, QStringList{QStringLiteral("--profile=home")});
    // The normalised name reaches the child twice, as an argument and as an environment variable,
    // and the two must agree.
    QCOMPARE(spawner_->started[0].profileVariable, QStringLiteral("home"));
    QCOMPARE(spawner_->started[0].path, QStringLiteral("/usr/bin"));
    QCOMPARE(activated.count(), 1);
  }

  // A new account window takes the first free "profile-N" from 2 on.
  void addAccountWindow_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("started");
    QTest::newRow("none yet") << QStringList() << "profile-2";
    // The lowest gap is taken, not the number after the highest: with 2 and 4 present the next is
    // 3.
    QTest::newRow("2 and 4 present") << QStringList{"profile-2", "profile-4"} << "profile-3";
  }
  void addAccountWindow() {
    QFETCH(QStringList, folders);
    QFETCH(QString, started);
    for (const QString& name : folders)
      makeFolder(name);
    ProfileInstanceManager manager(environment());
    QVERIFY(awaitTask(manager.addAccountWindow()).value_or(Outcome<void>()).ok());
    QCOMPARE(spawner_->started.size(), 1);
    QCOMPARE(spawner_->started[0].arguments, QStringList{QStringLiteral("--profile=") + started});
    QCOMPARE(spawner_->started[0].profileVariable, started);
  }

  void spawnFailureIsPassedOn() {
    spawner_->fail = QStringLiteral("no such file");
    ProfileInstanceManager manager(environment());
    const auto spawned = awaitTask(manager.spawnInstance(QStringLiteral("profile-2")));
    QVERIFY(spawned && !spawned->ok());
    // The spawner's text arrives unchanged, so the section above can show the actual reason.
    QCOMPARE(spawned->error().message, QStringLiteral("no such file"));
  }

  // The section's state: switch values read at opening, the list after each action (1 s after
  // adding a window), a failed start leaves the list, a failed login-item change the switch.
  void sectionState() {
    test::FakeTimerSource timers;
    auto loginItem = std::make_unique<FakeLoginItem>();
    // Ownership moves to `launch` below. This plain pointer stays usable as long as `launch`
    // lives, and lets the test make changes fail later on.
    FakeLoginItem* item = loginItem.get();
    item->enabled = true;
    core::LaunchAtStartupController launch(std::move(loginItem));
    // Awaited before the section opens, so that open() already finds the login item's real value.
    QVERIFY(awaitDone(launch.init()));
    ProfileInstanceManager manager(environment());
    InstancesSettingsController::Dependencies dependencies;
    dependencies.launchAtStartup = &launch;
    dependencies.manager = &manager;
    dependencies.isTestRun = [] { return false; };
    dependencies.timers = &timers;
    InstancesSettingsController section(dependencies);
    section.open();
    QVERIFY(section.autoStart());
    QVERIFY(section.closeToTray());
    QTRY_COMPARE_WITH_TIMEOUT(section.instances().size(), 1, 5000);

    // The task is kept and not awaited yet, since it ends only after the delay that the test has
    // to advance by hand.
    const core::Task<void> adding = section.addAccountWindow();
    // Wait for the start before moving the clock; advancing earlier could pass before the delay
    // has been set.
    QTRY_COMPARE_WITH_TIMEOUT(spawner_->started.size(), 1, 5000);
    // The fake spawner starts nothing that would use the new profile, so the test makes sure its
    // folder exists before the list is read again.
    makeFolder(QStringLiteral("profile-2"));
    // At 999 ms the list must still be the old one; the next millisecond completes the second and
    // triggers the reload.
    timers.advance(999);
    QCOMPARE(section.instances().size(), 1);
    timers.advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(section.instances().size(), 2, 5000);
    QVERIFY(awaitDone(adding));

    // The new folder makes a reload visible: had the failed start refreshed the list, it would
    // hold 3 entries and not 2.
    makeFolder(QStringLiteral("profile-3"));
    spawner_->fail = QStringLiteral("no such file");
    QVERIFY(awaitDone(section.openInstance(QStringLiteral("profile-3"))));
    QCOMPARE(section.instances().size(), 2);

    // With the change refused, the switch still shows the user's choice (off), while `launch` goes
    // on reporting the state that is really in force (on).
    item->failChanges = true;
    section.setAutoStart(false);
    QCoreApplication::processEvents();
    QVERIFY(!section.autoStart());
    QVERIFY(launch.enabled());
  }

  void instanceRowTexts_data() {
    // A QVariant can be invalid, which lets a row say "no name at all" as distinct from a blank
    // name.
    QTest::addColumn<QVariant>("displayName");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    // Both flags are set, yet only "current" is shown: it takes precedence over "running".
    QTest::newRow("current") << QVariant(" Bob ") << true << true << "Bob"
                             << "work · current";
    QTest::newRow("running") << QVariant("Ann") << false << true << "Ann"
                             << "work · running";
    QTest::newRow("signed out") << QVariant() << false << false << "not signed in"
                                << "work";
    QTest::newRow("blank name") << QVariant("  ") << false << false << "not signed in"
                                << "work";
  }
  void instanceRowTexts() {
    QFETCH(QVariant, displayName);
    QFETCH(bool, current);
    QFETCH(bool, running);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    i18n::setTranslationTable(
        {{QStringLiteral("system_instance_not_logged_in"), QStringLiteral("not signed in")},
         {QStringLiteral("system_instance_current"), QStringLiteral("current")},
         {QStringLiteral("system_instance_running"), QStringLiteral("running")}});
    // An invalid variant becomes an empty optional and a blank one stays "  "; both must give the
    // signed-out title.
    ProfileInstanceInfo info{QStringLiteral("work"), current, running,
                             displayName.isValid() ? std::optional(displayName.toString())
                                                   : std::nullopt};
    QCOMPARE(instanceRowTitle(info), title);
    QCOMPARE(instanceRowSubtitle(info), subtitle);
  }
};

YORB_TEST(ProfileInstanceManagerTest)
#include "ProfileInstanceManagerTest.moc"
