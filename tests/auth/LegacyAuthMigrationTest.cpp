/*
 * Checks the one-time move of sign-in data from the old preference store into the profile store
 * and the credential store. Each test builds fresh stores in a temporary directory, plants legacy
 * keys, runs migrate() and compares both sides: what arrived and what was left behind. The
 * AuthStorage writes to the same profile store the test holds, and tokens go through it to the
 * credential store. A flag in the profile store ends the migration for good, so repeated runs are
 * checked as well.
 */
#include "TestRegistry.h"

#include "auth/AuthStorage.h"
#include "auth/LegacyAuthMigration.h"
#include "core/prefs/Preferences.h"
#include "core/secrets/MemorySecretStore.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::auth;
using yorb::core::MemorySecretStore;
using yorb::core::Preferences;

class LegacyAuthMigrationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // Shared with storage_, whose backend is built on this same store, so keys moved directly and
  // values written through the storage meet in one file.
  std::shared_ptr<ProfileLocalStore> store_;
  std::shared_ptr<Preferences> legacy_;
  std::unique_ptr<MemorySecretStore> secrets_;
  std::shared_ptr<AuthStorage> storage_;

  QString storePath() const { return dir_->filePath("auth_session.json"); }

  // The migration is asynchronous, so this keeps the event loop running until its future has
  // finished.
  void migrate(bool isDefault = true) {
    QFuture<void> done = migrateLegacyAuthPrefs(isDefault, store_, legacy_, storage_);
    QTRY_VERIFY(done.isFinished());
  }

private Q_SLOTS:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    Preferences::resetForTesting();
    store_ = ProfileLocalStore::load(storePath());
    legacy_ = Preferences::openFile(dir_->filePath("preferences.ini")).store;
    QVERIFY(legacy_);
    secrets_ = std::make_unique<MemorySecretStore>();
    storage_ = std::make_shared<AuthStorage>(AuthStorageBackend(store_), *secrets_, "default");
  }

  void movesOnce() {
    legacy_->setString("access_token", "acc");
    legacy_->setString("refresh_token", "ref");
    // The value is above the 32-bit range, so it also shows that integers are moved at full 64-bit
    // width.
    legacy_->setInt("access_expires_at_ms", 1700000000000);
    legacy_->setString("user_id", "42");
    legacy_->setString("username", "old-name");
    legacy_->setBool("username_modified", true);
    legacy_->setDouble("nickname", 1.5); // neither text, integer nor boolean
    legacy_->setString("app_region", "cn");
    legacy_->setString("unrelated", "stays");
    // The profile already has a username, and an existing value wins: the legacy one is neither
    // copied nor removed.
    store_->setValue("username", StoreValue(QStringLiteral("profile-name")));

    // ignoreMessage() fails the test when the message does not come, so the count is checked too.
    // The six are the two tokens, the expiry, user_id, username_modified and app_region; username,
    // nickname and unrelated are not counted.
    QTest::ignoreMessage(QtInfoMsg, "✅ Migrated 6 legacy auth keys into profile store");
    migrate();

    QCOMPARE(secrets_->read("default/access_token").result().value, std::optional<QString>("acc"));
    QCOMPARE(secrets_->read("default/refresh_token").result().value, std::optional<QString>("ref"));
    // Loads the path again and does not ask store_, so the checks are about what the migration
    // saved.
    const auto onDisk = ProfileLocalStore::load(storePath());
    QVERIFY(!onDisk->containsKey("access_token"));
    QVERIFY(!onDisk->containsKey("refresh_token"));
    QCOMPARE(onDisk->getInt("access_expires_at_ms"), std::optional<qint64>(1700000000000));
    QCOMPARE(onDisk->getString("user_id"), std::optional<QString>("42"));
    QCOMPARE(onDisk->getBool("username_modified"), std::optional<bool>(true));
    QCOMPARE(onDisk->getString("app_region"), std::optional<QString>("cn"));
    QCOMPARE(onDisk->getString("username"), std::optional<QString>("profile-name"));
    QVERIFY(!onDisk->containsKey("nickname"));
    QCOMPARE(onDisk->getBool("__legacy_prefs_migrated_v1"), std::optional<bool>(true));

    // Moved keys leave the preference store; the rest stays.
    for (const char* key : {"access_token", "refresh_token", "access_expires_at_ms", "user_id",
                            "username_modified", "app_region"}) {
      QVERIFY2(!legacy_->contains(key), key);
    }
    QCOMPARE(legacy_->getString("username"), std::optional<QString>("old-name"));
    QCOMPARE(legacy_->getDouble("nickname"), std::optional<double>(1.5));
    QCOMPARE(legacy_->getString("unrelated"), std::optional<QString>("stays"));

    // Once only: a later start moves nothing, even what came back into the preference store.
    legacy_->setString("email", "a@b.c");
    migrate();
    QVERIFY(!store_->containsKey("email"));
  }

  void flagSetWhenNothingMoves() {
    // Any warning fails the test from here on. Having nothing to move is a normal start and still
    // sets the flag.
    QTest::failOnWarning(QRegularExpression(".*"));
    migrate();
    QCOMPARE(ProfileLocalStore::load(storePath())->getBool("__legacy_prefs_migrated_v1"),
             std::optional<bool>(true));
  }

  // Once migrated, a preference store that cannot be opened is no failure.
  void migratedNeedsNoPreferenceStore() {
    store_->setValue("__legacy_prefs_migrated_v1", StoreValue(true));
    QTest::failOnWarning(QRegularExpression(".*"));
    // The future is finished on return, without the event loop running, and the null store causes
    // no warning: the flag is enough to end the call.
    QVERIFY(migrateLegacyAuthPrefs(true, store_, nullptr, storage_).isFinished());
  }

  void nonDefaultProfileTouchesNothing() {
    legacy_->setString("user_id", "42");
    migrate(false);
    // The file does not exist at all, so not even the migrated flag was written for such a
    // profile.
    QVERIFY(!QFile::exists(storePath()));
    QCOMPARE(legacy_->getString("user_id"), std::optional<QString>("42"));
  }

  // A token the credential store already holds is kept there; the legacy one stays behind.
  void heldTokenIsNotReplaced() {
    // The held token is written before the migration runs, so both places have a value and the
    // test can tell which one wins. Keeping the legacy copy means that nothing is lost by the
    // choice.
    QVERIFY(secrets_->write("default/access_token", "current").result().ok);
    legacy_->setString("access_token", "legacy");
    migrate();
    QCOMPARE(secrets_->read("default/access_token").result().value,
             std::optional<QString>("current"));
    QCOMPARE(legacy_->getString("access_token"), std::optional<QString>("legacy"));
  }

  // A machine without a credential store: the other keys move, the token stays usable for this
  // run through the process's storage but reaches no file, one line says so, and the migration
  // does not run again.
  void keychainlessMachineMigratesOnce() {
    legacy_->setString("access_token", "acc");
    legacy_->setString("refresh_token", "ref");
    legacy_->setString("user_id", "42");
    legacy_->setString("app_region", "cn");
    legacy_->setString("app_ws_endpoint", "wss://x/ws");
    // From here on the credential store answers with a failure. The five migrated keys in the
    // message below include both tokens, although they reach no file.
    secrets_->setFailure("no keychain");
    QTest::ignoreMessage(QtWarningMsg, "⚠️ Secure credential store unavailable (no keychain): "
                                       "sign-in will not be remembered on this machine");
    QTest::ignoreMessage(QtInfoMsg, "✅ Migrated 5 legacy auth keys into profile store");
    migrate();

    // Read through storage_ and not secrets_: the failed credential store cannot return the
    // tokens, but the storage object still holds them in memory.
    QCOMPARE(storage_->read("access_token").result(), std::optional<QString>("acc"));
    QCOMPARE(storage_->read("refresh_token").result(), std::optional<QString>("ref"));
    const auto onDisk = ProfileLocalStore::load(storePath());
    QCOMPARE(onDisk->getString("user_id"), std::optional<QString>("42"));
    QCOMPARE(onDisk->getString("app_region"), std::optional<QString>("cn"));
    QCOMPARE(onDisk->getString("app_ws_endpoint"), std::optional<QString>("wss://x/ws"));
    QCOMPARE(onDisk->getBool("__legacy_prefs_migrated_v1"), std::optional<bool>(true));
    QVERIFY(!onDisk->containsKey("access_token"));
    QFile file(storePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The quotes matter: acc without them would also match key names such as access_expires_at_ms.
    // Searching the raw bytes finds a token whatever key it was stored under.
    QVERIFY(!bytes.contains("\"acc\"") && !bytes.contains("\"ref\""));
    QVERIFY(!legacy_->contains("access_token"));
    QVERIFY(!legacy_->contains("refresh_token"));

    // The flag was saved although the credential store failed, so the second run moves nothing.
    legacy_->setString("email", "a@b.c");
    migrate();
    QVERIFY(!store_->containsKey("email"));
  }
};

YORB_TEST(LegacyAuthMigrationTest)
#include "LegacyAuthMigrationTest.moc"
