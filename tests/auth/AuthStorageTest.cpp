/*
 * Exercises AuthStorage against a real JSON file in a temporary directory and an in-memory secret
 * store. The fixture rebuilds both from a file holding an old token, then each test drives reads,
 * writes or clearing through the storage object and checks the result in three places: the
 * storage's own answer, the secret store, and the file or its loaded store. Loading the same path
 * a second time stands for a later run of the program. The last test leaves the fixture aside and
 * goes through the static entry points with a redirected data directory.
 */
#include "TestRegistry.h"

#include "auth/AuthKeys.h"
#include "auth/AuthStorage.h"
#include "core/prefs/Preferences.h"
#include "core/secrets/MemorySecretStore.h"

#include <QtTest/QtTest>

using namespace yorb::auth;
using yorb::core::MemorySecretStore;

class AuthStorageTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString path_;
  // Shared with the backend inside storage_, so a change made through storage_ can be checked here
  // directly.
  std::shared_ptr<ProfileLocalStore> store_;
  // Declared before storage_, which is built on it: members are destroyed in reverse order, so
  // storage_ goes first.
  std::unique_ptr<MemorySecretStore> secrets_;
  std::unique_ptr<AuthStorage> storage_;

  // Reads the disk anew on each call, bypassing whatever store_ holds in memory.
  QByteArray fileBytes() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

private Q_SLOTS:
  // Qt Test calls this before each test function, so truncating the file undoes what the previous
  // test left in it.
  void init() {
    path_ = dir_.filePath(QStringLiteral("auth_session.json"));
    QFile file(path_);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"access_token":"old-access","user_id":"9"})");
    // Closing flushes the buffered JSON, which load() on the next line has to find on disk.
    file.close();
    store_ = ProfileLocalStore::load(path_);
    secrets_ = std::make_unique<MemorySecretStore>();
    storage_ = std::make_unique<AuthStorage>(AuthStorageBackend(store_), *secrets_, "work");
  }

  // A token left in the file by an earlier version is read until the next write moves it.
  void legacyTokenMovesAtNextWrite() {
    QCOMPARE(storage_->read("access_token").result(), std::optional<QString>("old-access"));
    QCOMPARE(storage_->read("refresh_token").result(), std::nullopt);

    QVERIFY(storage_->write("access_token", "new-access").result().ok);
    // Secrets are filed under the profile name given in init(): "work" plus "access_token" gives
    // "work/access_token".
    QCOMPARE(secrets_->read("work/access_token").result().value,
             std::optional<QString>("new-access"));
    QVERIFY(!store_->containsKey("access_token"));
    // One substring covers the key name and both token values, "old-access" and "new-access".
    QVERIFY(!fileBytes().contains("access"));
    QCOMPARE(storage_->read("access_token").result(), std::optional<QString>("new-access"));
    QCOMPARE(storage_->read("user_id").result(), std::optional<QString>("9"));
  }

  // Without the credential store the token is not written anywhere else and stays usable for
  // this run only; the file keeps the old one; the notice comes once.
  void failedSecretWriteKeepsTheTokenInMemory() {
    secrets_->setFailure("no keychain");
    // Static because a Qt message handler is a plain function pointer: the lambda can't capture a
    // local list.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type == QtWarningMsg) warnings << text;
        });
    QVERIFY(!storage_->write("access_token", "new-access").result().ok);
    QVERIFY(!storage_->write("refresh_token", "new-refresh").result().ok);
    qInstallMessageHandler(previous);
    // Two writes failed above, so a list with exactly one entry also proves that the second stayed
    // quiet.
    QCOMPARE(warnings, QStringList{"⚠️ Secure credential store unavailable (no keychain): "
                                   "sign-in will not be remembered on this machine"});
    QCOMPARE(storage_->read("access_token").result(), std::optional<QString>("new-access"));
    QCOMPARE(storage_->read("refresh_token").result(), std::optional<QString>("new-refresh"));
    QVERIFY(!fileBytes().contains("new-"));
    QCOMPARE(store_->getString("access_token"), std::optional<QString>("old-access"));

    // The next run has no memory of it.
    AuthStorage nextRun(AuthStorageBackend(ProfileLocalStore::load(path_)), *secrets_, "work");
    // Built on a fresh load of the file but the same failing secrets_, so only the token held
    // inside storage_ is gone.
    QCOMPARE(nextRun.read("access_token").result(), std::optional<QString>("old-access"));
    QCOMPARE(nextRun.read("refresh_token").result(), std::nullopt);

    // Cleared sessions forget the held tokens as well.
    QVERIFY(storage_->clearSessionKeys().isFinished());
    // Empty means the file's "old-access" went too; otherwise the read would fall back to it, as
    // nextRun did.
    QCOMPARE(storage_->read("access_token").result(), std::nullopt);
  }

  void clearSessionKeysKeepsTheRest() {
    for (const char* key : kSessionKeys)
      store_->setValue(key, StoreValue(QStringLiteral("v")));
    store_->setValue(kAppRegionKey, StoreValue(QStringLiteral("cn")));
    store_->setValue(kSavedAccountsKey, StoreValue(QStringLiteral("[]")));
    QVERIFY(storage_->write("access_token", "a").result().ok);
    QVERIFY(storage_->write("refresh_token", "r").result().ok);

    QFuture<void> cleared = storage_->clearSessionKeys();
    // Checked without waiting: with this store the future must already be complete on return.
    QVERIFY(cleared.isFinished());
    for (const char* key : kSessionKeys)
      QVERIFY2(!store_->containsKey(key), key);
    QVERIFY(!secrets_->contains("work/access_token"));
    QVERIFY(!secrets_->contains("work/refresh_token"));
    // A fresh load shows that the clearing and the kept keys reached the file, not just store_.
    const auto onDisk = ProfileLocalStore::load(path_);
    QCOMPARE(onDisk->getString(kAppRegionKey), std::optional<QString>("cn"));
    QCOMPARE(onDisk->getString(kSavedAccountsKey), std::optional<QString>("[]"));
    QVERIFY(!onDisk->containsKey("user_id"));
  }

  // A test run keeps everything in the preference store and never creates auth_session.json.
  void testRunUsesThePreferenceStore() {
    QTemporaryDir home;
    // Set before the resets, so that instances created afterwards see the temporary directory.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    yorb::core::Preferences::resetForTesting();
    ProfileLocalStore::resetInstanceForTesting();

    const auto storage = AuthStorage::create();
    QVERIFY(storage);
    QVERIFY(!storage->backend().usesProfileStore());
    storage->writeAccessExpiresAtMs(5);
    QCOMPARE(storage->readAccessExpiresAtMs(), std::optional<qint64>(5));
    QVERIFY(AuthStorage::writeString(kAppWsEndpointKey, "wss://x/ws"));
    QCOMPARE(readStoredWsEndpoint(), std::optional<QString>("wss://x/ws"));
    QVERIFY(AuthStorage::removeString(kAppWsEndpointKey));
    QCOMPARE(readStoredWsEndpoint(), std::nullopt);

    QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
      QVERIFY(!files.next().endsWith(QLatin1String("auth_session.json")));
    yorb::core::Preferences::resetForTesting();
    qunsetenv("XDG_DATA_HOME");
  }
};

YORB_TEST(AuthStorageTest)
#include "AuthStorageTest.moc"
