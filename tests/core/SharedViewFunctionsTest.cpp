/*
 * Checks small helpers used by shared views: version text, digit filtering, avatar colours, image
 * decode size, frame ratio and size reports. The version and decode cases are tables: Qt Test runs
 * the _data function first, then the test of the same name once per row, and QFETCH and QTEST look
 * the columns up by name. The other tests call the helpers directly with fixed values.
 */
#include "TestRegistry.h"

#include "core/views/AvatarColor.h"
#include "core/views/DigitsOnlyInputFormatter.h"
#include "core/views/SharedViewMath.h"
#include "core/views/VersionText.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::core;

class SharedViewFunctionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void versionText_data() {
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "456"
                           << "1.2.3"
                           << "1.2.3 (456)";
    // Above 999 only the remainder by 1000 is shown: 1005 gives 5, and 2000 gives a 0 that is
    // still printed.
    QTest::newRow("above 999 keeps the rest") << "1005"
                                              << "1.2.3"
                                              << "1.2.3 (5)";
    QTest::newRow("a round thousand") << "2000"
                                      << "1.2.3"
                                      << "1.2.3 (0)";
    QTest::newRow("999 stays") << "999"
                               << "1.2.3"
                               << "1.2.3 (999)";
    QTest::newRow("no build") << ""
                              << "1.2.3"
                              << "1.2.3";
    QTest::newRow("blanks are trimmed") << " 7 "
                                        << " 1.2.3 "
                                        << "1.2.3 (7)";
    QTest::newRow("not an integer") << "12a"
                                    << "1.2.3"
                                    << "1.2.3 (12a)";
    // A blank version outweighs a valid build: the result is -- with no brackets.
    QTest::newRow("no version") << "456"
                                << "  "
                                << "--";
  }
  void versionText() {
    QFETCH(QString, build);
    QFETCH(QString, version);
    QTEST(formatVersionText(build, version), "expected");
  }

  void versionTextLoadsOnce() {
    Task<QString> first = loadAppVersionText();
    // No event loop turn comes before this, so the task has to be complete on return.
    QVERIFY(first.isFinished());
    QCOMPARE(*first.result(),
             formatVersionText(appPackageInfo().buildNumber, appPackageInfo().version));
    // Brackets need both a version and a build, so this rules out two matching -- texts.
    QVERIFY(first.result()->contains(u'('));
    QVERIFY(loadAppVersionText().isFinished());
  }

  void digitsOnly() {
    // A telephone number pasted into the middle of "12|34".
    const TextEditingValue before{QStringLiteral("1234"), 2, 2};
    // The paste puts 15 characters in at 2, which leaves the caret at 17; 3 to 9 is the composing
    // range.
    const TextEditingValue pasted{QStringLiteral("12+1 (555) 123-4534"), 17, 17, 3, 9};
    const TextEditingValue out = DigitsOnlyInputFormatter().formatEditUpdate(before, pasted);
    QCOMPARE(out.text, QStringLiteral("1215551234534"));
    // The caret moves to the end of the 13 digits kept, not to 11, the number of digits before the
    // old caret.
    QCOMPARE(out.selectionBase, 13);
    QCOMPARE(out.selectionExtent, 13);
    QCOMPARE(out.composingStart, -1);
    // Digits of other scripts are not 0 to 9.
    QCOMPARE(DigitsOnlyInputFormatter().formatEditUpdate({}, {QStringLiteral("٣4")}).text,
             QStringLiteral("4"));
  }

  void avatarColor() {
    // Fixed across runs and builds: a change of the hash shows up here.
    QCOMPARE(avatarKeyHash(u""), qint32(0x811C9DC5u));
    QCOMPARE(avatarKeyHash(u"a"), qint32(0xE40C292Cu));
    // As a qint32 the hash of "a" is negative; its magnitude 0x1BF3D6D4 leaves 4 when divided by
    // 8.
    QCOMPARE(avatarColorFor(u"a"), avatarPalette()[4]);
    QCOMPARE(avatarColorFor(u"10001"), avatarColorFor(QString::number(10001)));
    for (qint64 h :
         {qint64(0), qint64(1), qint64(7), qint64(8), qint64(12345), qint64(0x7fffffff)}) {
      QCOMPARE(avatarPaletteIndex(-h), avatarPaletteIndex(h));
      QVERIFY(avatarPaletteIndex(h) >= 0 && avatarPaletteIndex(h) < 8);
    }
    // The minimum has no positive counterpart in qint64, so it can't go through the -h loop above.
    QCOMPARE(avatarPaletteIndex(std::numeric_limits<qint64>::min()), 0);
  }

  void decodeExtent_data() {
    QTest::addColumn<qreal>("side"); // -1: absent
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("expected"); // 0: none
    QTest::newRow("40 at ratio 2") << 40.0 << 2.0 << 80;
    QTest::newRow("0.2 at ratio 1 is at least 1") << 0.2 << 1.0 << 1;
    // 33.5 times 1.5 is 50.25, which becomes 50.
    QTest::newRow("rounded") << 33.5 << 1.5 << 50;
    QTest::newRow("no side") << -1.0 << 2.0 << 0;
    QTest::newRow("zero") << 0.0 << 2.0 << 0;
    QTest::newRow("not finite") << qreal(INFINITY) << 1.0 << 0;
    QTest::newRow("not a number") << qreal(NAN) << 1.0 << 0;
    QTest::newRow("no ratio counts as 1") << 40.0 << 0.0 << 40;
  }
  void decodeExtent() {
    QFETCH(qreal, side);
    QFETCH(qreal, ratio);
    // Only -1 turns into an absent side; NaN compares unequal to it and reaches the function as a
    // value.
    const std::optional<qreal> given = side == -1.0 ? std::nullopt : std::optional<qreal>(side);
    QTEST(imageDecodeExtent(given, ratio).value_or(0), "expected");
  }

  void aspectRatioAndSizeLatch() {
    QCOMPARE(frameAspectRatio(300, 100), 3.0);
    QCOMPARE(frameAspectRatio(300, 0), 1.0);
    QCOMPARE(frameAspectRatio(300, -2), 1.0);
    SizeReportLatch latch;
    QVERIFY(latch.report({100, 40}));
    QVERIFY(!latch.report({100, 40}));
    QVERIFY(latch.report({100, 41}));
    // A change in one dimension is enough to report again.
    QVERIFY(latch.report({99, 41}));
    QCOMPARE(*latch.last(), QSizeF(99, 41));
  }
};

YORB_TEST(SharedViewFunctionsTest)
#include "SharedViewFunctionsTest.moc"
