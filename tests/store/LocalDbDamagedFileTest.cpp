// A user's file that SQLite cannot read as a database is moved aside whole and the
// user gets a fresh store, marked as replaced once; an empty file and a file that fails for
// another reason (an upgrade step, see the schema test) are opened or refused as they are.
#include "TestRegistry.h"

#include "StoreTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace yorb::store;
using namespace yorb::store::test;

namespace {

// The glob is built from the user's own file name, so yorb_user_damaged1.db yields
// yorb_user_damaged1.damaged-* and files set aside for other users don't match.
QStringList setAside(const QString& userId) {
  const QFileInfo file(filePathFor(userId));
  return QDir(file.absolutePath())
      .entryList({file.completeBaseName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
}

} // namespace

class LocalDbDamagedFileTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Counts up across the data rows, so each row works on a user of its own (damaged1, damaged2,
  // damaged3) and finds no file set aside by an earlier row.
  int users_ = 0;

private Q_SLOTS:
  void initTestCase() { prepareStore(dir_); }
  // Leaves the last user's store before dir_ is destroyed and deletes the directory.
  void cleanupTestCase() { awaitTask(LocalDb::switchUser(std::nullopt)); }

  void aFileThatIsNoDatabaseIsSetAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("header overwritten") << "header" << true;
    QTest::newRow("cut to half") << "half" << true;
    QTest::newRow("zero length") << "empty" << false;
  }
  void aFileThatIsNoDatabaseIsSetAside() {
    QFETCH(QString, damage);
    QFETCH(bool, replaced);
    const QString user = QStringLiteral("damaged%1").arg(++users_);
    const QString path = filePathFor(user);
    QVERIFY(awaitTask(LocalDb::switchUser(user))->ok());
    std::vector<nlohmann::json> rows;
    // 200 rows of 300 characters put at least 60,000 bytes of content in the file, so cutting it
    // to half loses real pages.
    for (int i = 0; i < 200; ++i)
      rows.push_back({{"msg_id", std::to_string(i)},
                      {"session_id", "s1"},
                      {"content", std::string(300, 'a' + i % 26)},
                      {"created_at", 1766300000000 + i}});
    QCOMPARE(awaitTask(LocalDb::batchInsertMessages(rows))->value(), 200);
    // The user is switched away from before the test changes the file's bytes behind the store's
    // back.
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt))->ok());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    // ReadWrite opens without truncating, so the write replaces just the first 100 bytes, the
    // length of SQLite's header, and keeps the size. A file of zero length is a valid empty
    // database to SQLite, which is why that row expects no replacement.
    if (damage == "header")
      file.write(QByteArray(100, 'x'));
    else
      QVERIFY(file.resize(damage == "half" ? size / 2 : 0));
    file.close();
    // Read back after the damage, to compare with the file set aside below.
    const QByteArray damaged = [&] {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    LogCapture log;
    const auto opened = awaitTask(LocalDb::switchUser(user));
    QVERIFY(opened);
    QVERIFY2(opened->ok(), qPrintable(opened->error().message));
    const auto counts = awaitTask(LocalDb::tableCounts());
    QVERIFY(counts && counts->ok());
    QCOMPARE(counts->value().messages, 0);
    QCOMPARE(LocalDb::takeStoreReplaced(user), replaced);
    // Taking the mark clears it, so a second call reports false even after a replacement.
    QCOMPARE(LocalDb::takeStoreReplaced(user), false);
    const QStringList aside = setAside(user);
    if (!replaced) {
      QVERIFY(aside.isEmpty());
      QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt))->ok());
      return;
    }
    QCOMPARE(log.count(QStringLiteral("❌ LocalDb the database of user ") + user), 1);
    // The file, whole, under a dated name.
    QCOMPARE(aside.size(), 1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^yorb_user_%1\\.damaged-\\d{8}-\\d{6}\\.db$").arg(user))
            .match(aside[0])
            .hasMatch(),
        qPrintable(aside[0]));
    QFile kept(QFileInfo(path).absolutePath() + u'/' + aside[0]);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);

    // The fresh store works, and the next open takes it as it is.
    QCOMPARE(awaitTask(LocalDb::batchInsertMessages({rows[0]}))->value(), 1);
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt))->ok());
    QVERIFY(awaitTask(LocalDb::switchUser(user))->ok());
    QCOMPARE(awaitTask(LocalDb::tableCounts())->value().messages, 1);
    QCOMPARE(LocalDb::takeStoreReplaced(user), false);
    // Still one: reopening the fresh store moved nothing aside.
    QCOMPARE(setAside(user).size(), 1);
    QVERIFY(awaitTask(LocalDb::switchUser(std::nullopt))->ok());
  }
};

YORB_TEST(LocalDbDamagedFileTest)
#include "LocalDbDamagedFileTest.moc"
