/*
 * Checks that text is cut and counted by code points instead of UTF-16 units, so a surrogate pair
 * is never split.
 */
#include "TestRegistry.h"

#include "core/text/CodePoints.h"

#include <QtTest/QtTest>

using namespace yorb::text;

class CodePointsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void slicing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("slice");
    QTest::addColumn<int>("total");
    const QString emoji = QString::fromUtf8("a😀b");
    QTest::newRow("pair is one") << emoji << 1 << 1 << QString::fromUtf8("😀") << 3;
    QTest::newRow("after pair") << emoji << 2 << -1 << "b" << 3;
    QTest::newRow("left never splits") << emoji << 0 << 2 << QString::fromUtf8("a😀") << 3;
    QTest::newRow("past end") << emoji << 5 << 2 << "" << 3;
    // A high surrogate, x and a low surrogate: the halves are not adjacent, so they form no pair
    // and the total is 3.
    const QString lone = QString(QChar(0xD83D)) + "x" + QChar(0xDE00);
    QTest::newRow("lone surrogates count alone") << lone << 1 << 1 << "x" << 3;
    QTest::newRow("empty") << "" << 0 << 3 << "" << 0;
  }
  void slicing() {
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, slice);
    QFETCH(int, total);
    QCOMPARE(codePointSlice(text, start, count).toString(), slice);
    QCOMPARE(codePointCount(text), total);
  }

  void boundaries() {
    // Three UTF-16 units: a at 0 and the pair at 1 and 2. Index 2 is inside the pair, where only
    // the low half remains, hence length 1; index 3 is the end, hence 0.
    const QString s = QString::fromUtf8("a😀");
    QVERIFY(isCodePointBoundary(s, 1));
    QVERIFY(!isCodePointBoundary(s, 2));
    QVERIFY(isCodePointBoundary(s, 3));
    QCOMPARE(codePointLengthAt(s, 1), 2);
    QCOMPARE(codePointLengthAt(s, 2), 1);
    QCOMPARE(codePointLengthAt(s, 3), 0);
    QCOMPARE(codePointLeft(s, 1), u"a");
  }
};

YORB_TEST(CodePointsTest)
#include "CodePointsTest.moc"
