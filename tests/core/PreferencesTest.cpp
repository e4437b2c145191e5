/*
 * Checks that values written through Preferences keep their type and text across a reopen, that
 * writes do not block on the lock file, and that the device id is stable. The tests share one
 * temporary folder, so each uses file names of its own. Reading back from disk goes through
 * reopen(), which drops the open store first; cleanup() resets the same process-wide state between
 * tests.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/prefs/Preferences.h"
#include "core/profile/DeviceId.h"

#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QtTest/QtTest>

using namespace yorb::core;

class PreferencesTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  std::shared_ptr<Preferences> reopen(const QString& name) {
    Preferences::resetForTesting(); // read the file again, not the open store
    return Preferences::openFile(dir_.filePath(name)).store;
  }

private Q_SLOTS:
  // Runs even after a failed check, which leaves a test early; without it the switch set by
  // reportsUnavailable() would reach the tests that follow.
  void cleanup() {
    Preferences::setUnavailableForTesting(false);
    Preferences::resetForTesting();
  }

  // The INI file keeps text only; each value still reads back as the type it was written as.
  void typesSurviveTheFile() {
    auto prefs = Preferences::openFile(dir_.filePath("types.ini")).store;
    QVERIFY(prefs);
    // Text that looks like a number, or like the stored form of one (the integer 7 is kept as
    // "i:7"), must not come back as an integer.
    prefs->setString("text_digits", "5");
    prefs->setString("text_prefixed", "i:7");
    prefs->setString("text_empty", "");
    // 2^53 + 1: a detour through a double would round it to 9007199254740992.
    prefs->setInt("int", 9007199254740993LL);
    prefs->setBool("bool", false);
    prefs->setDouble("double", 0.1);
    // A join and split on plain commas would turn "b,c" into two items.
    prefs->setStringList("list", {"a", "b,c", ""});
    prefs->setString("auth.bind_phone_prompt_dismissed.42", "x");

    prefs = reopen("types.ini");
    QCOMPARE(prefs->getString("text_digits"), std::optional<QString>("5"));
    QCOMPARE(prefs->getInt("text_digits"), std::nullopt);
    QCOMPARE(prefs->getString("text_prefixed"), std::optional<QString>("i:7"));
    QCOMPARE(prefs->getString("text_empty"), std::optional<QString>(""));
    QCOMPARE(prefs->getInt("int"), std::optional<qint64>(9007199254740993LL));
    QCOMPARE(prefs->getString("int"), std::nullopt);
    QCOMPARE(prefs->getBool("bool"), std::optional<bool>(false));
    QCOMPARE(prefs->getDouble("double"), std::optional<double>(0.1));
    QCOMPARE(prefs->getStringList("list"), std::optional<QStringList>(QStringList{"a", "b,c", ""}));
    QCOMPARE(prefs->getString("auth.bind_phone_prompt_dismissed.42"), std::optional<QString>("x"));
    QCOMPARE(prefs->getString("missing"), std::nullopt);

    QVERIFY(prefs->remove("int"));
    QVERIFY(!reopen("types.ini")->contains("int"));
  }

  // A write never waits for the file's lock: a leftover of a writer killed mid-write is cleared,
  // a lock another writer holds keeps the value in memory until it is released.
  void writesDoNotWaitForTheLock_data() {
    QTest::addColumn<bool>("liveHolder");
    QTest::newRow("empty lock left by a killed writer") << false;
    QTest::newRow("lock held by a live writer") << true;
  }

  void writesDoNotWaitForTheLock() {
    QFETCH(bool, liveHolder);
    const QString file = dir_.filePath(liveHolder ? "held.ini" : "leftover.ini");
    const QString lockPath = file + ".lock";
    auto prefs = Preferences::openFile(file).store;
    QVERIFY(prefs);
    QLockFile holder(lockPath);
    if (liveHolder) {
      QVERIFY(holder.tryLock(0));
    } else {
      QFile empty(lockPath);
      QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // Reads the raw entry past Preferences, so the tagged text "i:7" is seen; a key not yet
    // written gives an empty string.
    const auto onDisk = [&file] {
      return QSettings(file, QSettings::IniFormat).value("cursor").toString();
    };
    yorb::test::LogCapture log;
    QVERIFY(prefs->setInt("cursor", 7));
    QCOMPARE(prefs->getInt("cursor"), std::optional<qint64>(7));
    if (!liveHolder) {
      QCOMPARE(onDisk(), QStringLiteral("i:7"));
      QVERIFY(!QFile::exists(lockPath));
      QCOMPARE(log.count(QStringLiteral("leftover lock")), 1);
      return;
    }
    QCOMPARE(onDisk(), QString());
    QVERIFY(QFile::exists(lockPath));
    holder.unlock();
    // Nothing calls the store again, so the late write has to come from the store itself while
    // this macro runs the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(onDisk(), QStringLiteral("i:7"), 10000);
  }

  void sameFileSameStore() {
    auto a = Preferences::openFile(dir_.filePath("shared.ini")).store;
    // The second path differs only in its "./", so stores are shared by file, not by the spelling
    // of the path.
    auto b = Preferences::openFile(dir_.filePath("./shared.ini")).store;
    QCOMPARE(a.get(), b.get());
  }

  void reportsUnavailable() {
    Preferences::setUnavailableForTesting(true);
    const Preferences::Opened opened = Preferences::open(Preferences::Scope::profile);
    QVERIFY(!opened.store);
    QVERIFY(!opened.error.isEmpty());
  }

  void deviceId() {
    auto prefs = Preferences::openFile(dir_.filePath("device.ini")).store;
    prefs->setString("device_identity_id", "  "); // blank counts as missing
    const QString id = loadOrCreateDeviceId(*prefs);
    // The fixed 4 and the [89ab] are the version and variant digits of a random (version 4) UUID.
    QVERIFY2(QRegularExpression(
                 "^macOS_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                 .match(id)
                 .hasMatch(),
             qPrintable(id));
    QCOMPARE(loadOrCreateDeviceId(*reopen("device.ini")), id);

    prefs = reopen("device.ini");
    // A stored id is trimmed but otherwise taken as it is, even when it lacks the generated shape.
    prefs->setString("device_identity_id", " abc ");
    QCOMPARE(loadOrCreateDeviceId(*prefs), QStringLiteral("abc"));
    // Without a store the process keeps one id.
    const QString ephemeral = loadOrCreateDeviceId(static_cast<Preferences*>(nullptr));
    QVERIFY(ephemeral.startsWith(QLatin1String("macOS_")));
    QCOMPARE(loadOrCreateDeviceId(static_cast<Preferences*>(nullptr)), ephemeral);
  }
};

YORB_TEST(PreferencesTest)
#include "PreferencesTest.moc"
