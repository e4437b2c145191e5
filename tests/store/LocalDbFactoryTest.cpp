#include "TestRegistry.h"

#include "StoreTestSupport.h"
#include "core/profile/ProfileDirectories.h"

#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;

// Runs in a process where nothing has prepared the store yet (CTest starts each class alone).
class LocalDbFactoryTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

private Q_SLOTS:
  // Before start-up prepares the factory, it reports so; the first open prepares it itself.
  void firstOpenPreparesTheFactory() {
    QVERIFY(dir_.isValid());
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    const auto before = LocalDb::databaseFactory();
    QVERIFY(!before.ok());
    QCOMPARE(before.error().message,
             QStringLiteral("LocalDb database factory is not initialized."));
    QVERIFY(!LocalDb::databaseFilePath("u1").ok());

    const auto opened = awaitTask(LocalDb::switchUser(QStringLiteral("u1")));
    QVERIFY(opened && opened->ok());
    const QString expected =
        yorb::core::applicationSupportDirectory().path + "/databases/yorb_user_u1.db";
    QCOMPARE(filePathFor("u1"), expected);
    QVERIFY(QFileInfo::exists(expected));
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt)));
  }
};

YORB_TEST(LocalDbFactoryTest)
#include "LocalDbFactoryTest.moc"
