// The user's files are the user's alone under the usual umask 022: a fresh profile's folders
// (the organisation's folder above the application's included) are 0700 and its files
// (preferences, sign-in state, the lock, the hand-over port and its secret, the database with its
// log and shared memory) 0600, and a profile left wider by an earlier run is narrowed by the next
// start.
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/ProfileLocalStore.h"
#include "core/prefs/Preferences.h"
#include "core/profile/ActivationServer.h"
#include "core/profile/ProfileDirectories.h"
#include "core/profile/ProfileLock.h"
#include "store/LocalDb.h"

#include <QDirIterator>
#include <QtTest/QtTest>

#include <sys/stat.h>

using namespace yorb;
using namespace yorb::test;

namespace {

// What a start writes of the profile: preferences, the sign-in state and the user's database
// while it is open (with its log and shared-memory files).
bool startProfile() {
  core::Preferences::resetForTesting();
  const core::DirectoryResult profile = core::currentProfileDirectory();
  if (!profile.ok()) return false;
  core::ProfileLock lock;
  core::ActivationServer handOver;
  if (lock.tryAcquire(profile.path).outcome != core::ProfileLock::Outcome::acquired ||
      !handOver.start(profile.path))
    return false;
  const auto prefs = core::Preferences::open(core::Preferences::Scope::profile).store;
  if (!prefs || !prefs->setString(QStringLiteral("device_identity_id"), QStringLiteral("x")))
    return false;
  auth::ProfileLocalStore::load(profile.path + QLatin1Char('/') +
                                QLatin1String(auth::kAuthSessionFileName))
      ->setValue(QStringLiteral("user_id"), QStringLiteral("1001"));
  static int starts = 0;
  const std::string id = "m" + std::to_string(++starts);
  const auto switched = awaitTask(store::LocalDb::switchUser(QStringLiteral("1001")));
  const auto written = awaitTask(store::LocalDb::insertMessageRow(
      nlohmann::json{{"msg_id", id}, {"session_id", "s1"}, {"content", "hello"}}));
  return switched && switched->ok() && written && written->ok();
}

// Every folder and file below the application's data folder (itself included) whose mode is
// not 0700 or 0600, with its mode.
QStringList wider(const QString& root) {
  QStringList out;
  const auto check = [&out](const QString& path, bool folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
      out.append(path);
      return;
    }
    const unsigned mode = st.st_mode & 0777u;
    if (mode != (folder ? 0700u : 0600u))
      out.append(path + QStringLiteral(" ") + QString::number(mode, 8));
  };
  check(root, true);
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    check(path, it.fileInfo().isDir());
  }
  return out;
}

} // namespace

class OwnerOnlyPathsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  mode_t umask_ = 0;

private Q_SLOTS:
  void initTestCase() {
    umask_ = ::umask(022);
    // As the application names itself: its data folder lies in the organisation's.
    QCoreApplication::setOrganizationName(QStringLiteral("Yorb"));
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    const auto ready = awaitTask(store::LocalDb::initDatabaseFactory());
    QVERIFY(ready && ready->ok());
  }
  void cleanupTestCase() {
    awaitTask(store::LocalDb::switchUser(std::nullopt));
    core::Preferences::resetForTesting();
    ::umask(umask_);
  }

  void aProfileIsItsOwnersAloneFreshAndAfterAWiderRun() {
    const QString root = QFileInfo(core::applicationSupportDirectory().path).path();
    QCOMPARE(QFileInfo(root).fileName(), QStringLiteral("Yorb"));
    QVERIFY(startProfile());
    const QString database = store::LocalDb::databaseFilePath(QStringLiteral("1001")).value();
    for (const char* suffix : {"", "-wal", "-shm"})
      QVERIFY2(QFile::exists(database + QLatin1String(suffix)), suffix);
    const QString profile = core::currentProfileDirectory().path;
    for (const char* name : {"profile.lock", "ipc_port"})
      QVERIFY2(QFile::exists(profile + u'/' + QLatin1String(name)), name);
    QCOMPARE(wider(root), QStringList());

    // An earlier run left everything open to others; the next start narrows it.
    QVERIFY(awaitTask(store::LocalDb::switchUser(std::nullopt)));
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext())
      paths << it.next();
    for (const QString& path : paths)
      QVERIFY(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644) ==
              0);
    QVERIFY(!wider(root).isEmpty());
    QVERIFY(startProfile());
    QCOMPARE(wider(root), QStringList());
  }
};

YORB_TEST(OwnerOnlyPathsTest)
#include "OwnerOnlyPathsTest.moc"
