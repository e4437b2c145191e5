/*
 * Checks how uniqueFilePath names a file in a folder where the wanted name may be taken. Each data
 * row fills a fresh temporary folder, so rows cannot affect each other.
 */
#include "TestRegistry.h"

#include "core/io/UniqueFilePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb::core;
using namespace Qt::StringLiterals;

class UniqueFilePathTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void firstFreeNumberedName_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free name") << QStringList{} << u"a.mp4"_s << u"a.mp4"_s;
    QTest::newRow("taken twice") << QStringList{u"a.mp4"_s, u"a(1).mp4"_s} << u"a.mp4"_s
                                 << u"a(2).mp4"_s;
    // The lowest free number is used, not one past the highest: a(2).mp4 exists, yet a(1).mp4 is
    // the answer.
    QTest::newRow("gap is filled")
        << QStringList{u"a.mp4"_s, u"a(2).mp4"_s} << u"a.mp4"_s << u"a(1).mp4"_s;
    QTest::newRow("last dot splits")
        << QStringList{u"x.tar.gz"_s} << u"x.tar.gz"_s << u"x.tar(1).gz"_s;
    QTest::newRow("no extension") << QStringList{u"notes"_s} << u"notes"_s << u"notes(1)"_s;
    // A dot at the very start does not begin an extension, so the number goes at the end and not
    // before the dot.
    QTest::newRow("leading dot only")
        << QStringList{u".hidden"_s} << u".hidden"_s << u".hidden(1)"_s;
  }
  void firstFreeNumberedName() {
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& p : present) {
      QFile f(dir.filePath(p));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(uniqueFilePath(dir.path(), name), dir.filePath(expected));
  }

  // A dangling link would lead a write to wherever it points.
  void danglingLinkIsTaken() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The target is never created, so a check that follows links would report a.png as free.
    QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"a.png"_s)));
    QCOMPARE(uniqueFilePath(dir.path(), u"a.png"_s), dir.filePath(u"a(1).png"_s));
  }
};

YORB_TEST(UniqueFilePathTest)
#include "UniqueFilePathTest.moc"
