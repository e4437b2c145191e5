/*
 * Checks the arithmetic, drawing and wording behind the usage rings. Elapsed shares, label sizes,
 * radii and arcs are tested as plain functions, then the painter is run on a small transparent
 * image and single pixels are sampled. The remaining tests cover how a toolbar item is matched to
 * a limit window and how reset times become text. The current time is passed in as a value, so
 * results do not depend on the clock. Translated texts depend on a locale shared by the process,
 * so tests that compare them install it first.
 */
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "chat/RingPainter.h"
#include "chat/ToolbarProgressItems.h"
#include "chat/UsageRingMath.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;
using namespace std::chrono_literals;

namespace {

// Within the rounding of antialiased edges.
bool near(const QColor& a, const QColor& b) {
  // Each channel may differ by up to 47. The alpha test rejects pixels that were hardly painted,
  // whatever colour they report.
  return qAbs(a.red() - b.red()) < 48 && qAbs(a.green() - b.green()) < 48 &&
         qAbs(a.blue() - b.blue()) < 48 && a.alpha() > 200;
}

} // namespace

class UsageRingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void windowElapsed_data() {
    QTest::addColumn<qint64>("resetInMs");
    QTest::addColumn<qint64>("windowMs");
    QTest::addColumn<qreal>("percent");
    const qint64 hour = 3600 * 1000;
    // The window began 5 h before the reset, so 4 of its 5 hours have passed: 80 percent.
    QTest::newRow("5 h window, reset in 1 h") << hour << 5 * hour << 80.0;
    QTest::newRow("reset passed") << -hour << 5 * hour << 100.0;
    QTest::newRow("reset now") << qint64(0) << 5 * hour << 100.0;
    // One hour more than the window is left, which would give -20 percent; the result is held at
    // 0.
    QTest::newRow("reset in 6 h") << 6 * hour << 5 * hour << 0.0;
    QTest::newRow("reset exactly one window away") << 5 * hour << 5 * hour << 0.0;
    // A window of zero or less gives 0 before any division. That check also comes ahead of "reset
    // passed", or the next row would give 100.
    QTest::newRow("window of zero") << hour << qint64(0) << 0.0;
    QTest::newRow("negative window") << -hour << -hour << 0.0;
  }
  void windowElapsed() {
    QFETCH(qint64, resetInMs);
    QFETCH(qint64, windowMs);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000LL, Qt::UTC);
    QTEST(windowElapsedPercent(now.addMSecs(resetInMs), std::chrono::milliseconds(windowMs), now),
          "percent");
  }

  void labelSize_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<qreal>("diameter");
    QTest::addColumn<qreal>("size");
    // The rows fit a share of the diameter, 0.28 with an ideograph and 0.32 without, held between
    // 9 and a top of 13 or 14. So 30 x 0.28 = 8.4 is raised to 9, and 60 x 0.32 = 19.2 is cut to
    // 14.
    QTest::newRow("cjk, 30") << QStringLiteral("压缩") << 30.0 << 9.0;
    QTest::newRow("latin, 30") << QStringLiteral("5h") << 30.0 << 9.6;
    QTest::newRow("cjk, 60") << QStringLiteral("压缩") << 60.0 << 13.0;
    QTest::newRow("latin, 60") << QStringLiteral("7d") << 60.0 << 14.0;
    // A single ideograph anywhere is enough for the smaller share: 40 x 0.28 = 11.2.
    QTest::newRow("one ideograph among latin") << QStringLiteral("a压") << 40.0 << 11.2;
    // U+3400 is the first character of CJK Extension A, so the check has to reach beyond the basic
    // ideograph block.
    QTest::newRow("extension A") << QString(QChar(0x3400)) << 40.0 << 11.2;
    QTest::newRow("kana is not an ideograph") << QStringLiteral("カ") << 40.0 << 12.8;
    QTest::newRow("tiny") << QStringLiteral("5h") << 8.0 << 9.0;
  }
  void labelSize() {
    QFETCH(QString, label);
    QFETCH(qreal, diameter);
    QFETCH(qreal, size);
    QVERIFY2(qAbs(ringLabelFontSize(label, diameter) - size) < 1e-9,
             qPrintable(QString::number(ringLabelFontSize(label, diameter))));
  }

  void radiiAndArcs() {
    // The radius is half of the shorter side less 5: (30 - 5) / 2 = 12.5, and a wider box of 40 by
    // 30 changes nothing.
    QCOMPARE(outerRingRadius(30, 30), 12.5);
    QCOMPARE(outerRingRadius(40, 30), 12.5);
    // The inner radius lies 3.75 further in. At 3.75 or less nothing positive remains, so the last
    // two checks expect no value rather than zero.
    QCOMPARE(*innerRingRadius(12.5), 8.75);
    QCOMPARE(outerRingRadius(8, 8), 1.5);
    QVERIFY(!innerRingRadius(1.5)); // a ring of 8 has no room for the inner one
    QVERIFY(!innerRingRadius(3.75));
    // From the top, clockwise (negative spans), clamped to 0..100.
    QCOMPARE(ringArcFor(25).startAngle16, 90 * 16);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise, so
    // the top is 90 * 16 and 25 percent is a span of -90 * 16.
    QCOMPARE(ringArcFor(25).spanAngle16, -90 * 16);
    QCOMPARE(ringArcFor(0).spanAngle16, 0);
    QCOMPARE(ringArcFor(-5).spanAngle16, 0);
    QCOMPARE(ringArcFor(100).spanAngle16, -360 * 16);
    QCOMPARE(ringArcFor(150).spanAngle16, -360 * 16);
    // NaN compares false against both limits, so clamping alone does not settle it; it must end up
    // as an empty arc.
    QCOMPARE(ringArcFor(qQNaN()).spanAngle16, 0);
  }

  void cardFigure_data() {
    QTest::addColumn<qreal>("value");
    QTest::addColumn<QString>("text");
    // One decimal is kept and dropped again when it is zero: 42.56 gives 42.6, 37.0 gives 37.
    // Values outside 0 to 100 are clamped.
    QTest::newRow("42.56") << 42.56 << "42.6";
    QTest::newRow("42") << 42.0 << "42";
    QTest::newRow("37.0") << 37.0 << "37";
    QTest::newRow("37.5") << 37.5 << "37.5";
    QTest::newRow("over") << 150.0 << "100";
    QTest::newRow("under") << -3.0 << "0";
  }
  void cardFigure() {
    QFETCH(qreal, value);
    QTEST(formatUsagePercent(value), "text");
  }

  // The arc runs clockwise from the top: a quarter lights the upper right, not the upper left.
  void painterDrawsClockwiseFromTheTop() {
    const QColor arc(0xFF, 0, 0);
    const QColor track(0, 0, 0xFF);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the pixels are read.
      QPainter p(&image);
      // The stroke argument of 99 would flood a 40 by 40 image if it were used; the transparent
      // centre checked below shows that it is not.
      RingPainter(25, arc, track, 99).paint(p, QSizeF(40, 40));
    }
    // r = 17.5 around (20, 20); 45 degrees either side of the top.
    const QPoint upperRight(20 + 12, 20 - 13);
    // Both sample points lie about 18 from the centre, on the ring: the right one inside the first
    // quarter, the left one in the last, where just the track shows.
    const QPoint upperLeft(20 - 13, 20 - 13);
    QVERIFY(near(image.pixelColor(upperRight), arc));
    QVERIFY2(near(image.pixelColor(upperLeft), track),
             qPrintable(image.pixelColor(upperLeft).name(QColor::HexArgb)));
    QCOMPARE(image.pixelColor(20, 20).alpha(), 0);
  }

  void painterInnerRingAndRepaint() {
    const QColor c(Qt::red);
    const QColor t(Qt::blue);
    const QColor green(0x66, 0xBB, 0x6A);
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      // The outer value of 0 leaves its track bare, while the inner 100 covers its own gray track
      // completely, so each ring shows a single known colour.
      RingPainter(0, c, t, 2.5, 100.0, green, QColor(Qt::gray)).paint(p, QSizeF(40, 40));
    }
    // The inner ring (r2 = 13.75) is full; the outer one shows only its track.
    QVERIFY(near(image.pixelColor(20, 6), green));
    QVERIFY(near(image.pixelColor(20 + 12, 20 - 13), t));
    // Without its track colour there is no inner ring at all.
    QVERIFY(!RingPainter(0, c, t, 2.5, 50.0, green, std::nullopt).secondary());
    // Both values are clamped: 150 reads back as 100 and -4 as 0.
    QCOMPARE(RingPainter(150, c, t, 2.5, -4.0, green, t).value(), 100.0);
    QCOMPARE(*RingPainter(150, c, t, 2.5, -4.0, green, t).secondaryValue(), 0.0);

    // Each painter below differs from this one in at most one argument, so a failure points to the
    // field that shouldRepaint misjudges.
    const RingPainter base(40, c, t, 2.5, 10.0, green, t);
    QVERIFY(!RingPainter(40, c, t, 9, 10.0, green, t).shouldRepaint(base)); // stroke not drawn
    QVERIFY(!RingPainter(40, c, t, 2.5, 10.0, green, t).shouldRepaint(base));
    QVERIFY(RingPainter(41, c, t, 2.5, 10.0, green, t).shouldRepaint(base));
    QVERIFY(RingPainter(40, c, c, 2.5, 10.0, green, t).shouldRepaint(base));
    QVERIFY(RingPainter(40, c, t, 2.5, 11.0, green, t).shouldRepaint(base));
    // Losing the inner value altogether counts as a change too, since the inner ring disappears.
    QVERIFY(RingPainter(40, c, t, 2.5, std::nullopt, green, t).shouldRepaint(base));
    QVERIFY(RingPainter(40, c, t, 2.5, 10.0, green, c).shouldRepaint(base));
  }

  void rateLimitWindow_data() {
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QString>("centerText");
    QTest::addColumn<QString>("localAction");
    QTest::addColumn<qint64>("hours"); // 0: none
    // The item id is consulted before the centre text, so limit_5h beats a centre of 7d.
    QTest::newRow("5h in the id wins") << "limit_5h"
                                       << "7d"
                                       << "get_rate_limits" << qint64(5);
    // The centre text is trimmed and compared without regard to case.
    QTest::newRow("centre 5h") << "a"
                               << " 5H "
                               << "get_rate_limits" << qint64(5);
    QTest::newRow("7d in the id") << "RATE_7D"
                                  << ""
                                  << "get_rate_limits" << qint64(7 * 24);
    // Without 5h or 7d to go by, the words secondary and primary in the id stand for 7 days and 5
    // hours.
    QTest::newRow("secondary") << "rate_limit_secondary"
                               << ""
                               << "get_rate_limits" << qint64(7 * 24);
    QTest::newRow("primary") << "rate_limit_primary"
                             << ""
                             << "get_rate_limits" << qint64(5);
    QTest::newRow("no sign") << "rate"
                             << "%"
                             << "get_rate_limits" << qint64(0);
    // Both texts say 5h, but the local action is a different one, so the item has no window.
    QTest::newRow("other action") << "limit_5h"
                                  << "5h"
                                  << "thread_compact" << qint64(0);
  }
  void rateLimitWindow() {
    agentrun::AgentToolbarItem item;
    QFETCH(QString, itemId);
    QFETCH(QString, centerText);
    QFETCH(QString, localAction);
    QFETCH(qint64, hours);
    item.itemId = itemId;
    item.centerText = centerText;
    item.localAction = localAction;
    const auto window = rateLimitWindowOf(item);
    QCOMPARE(window.has_value(), hours > 0);
    // The window counts milliseconds, so 5 hours must come out as 18,000,000.
    if (window) QCOMPARE(qint64(window->count()), hours * 3600 * 1000);
  }

  void resetTimesAndTexts() {
    // A number above the limit is read as Unix seconds; other text has to be an ISO date.
    QCOMPARE(parseResetTime(QStringLiteral("1800000000"))->toSecsSinceEpoch(), 1800000000);
    QCOMPARE(parseResetTime(QStringLiteral("2027-01-02T03:04:05Z"))->toUTC(),
             QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QVERIFY(!parseResetTime(QStringLiteral("1000000000"))); // not above the limit, not a date
    QVERIFY(!parseResetTime(QStringLiteral("soon")));
    QVERIFY(!parseResetTime(QString()));
    // For this label the percentage replaces the text, cut down rather than rounded and held at
    // 99, so it stays within two digits. Other labels pass through unchanged, even with their
    // leading blank.
    QCOMPARE(progressCenterText(QStringLiteral("压缩"), 99.7), QStringLiteral("99"));
    QCOMPARE(progressCenterText(QStringLiteral("压缩"), 100), QStringLiteral("99"));
    QCOMPARE(progressCenterText(QStringLiteral("压缩"), -3), QStringLiteral("0"));
    QCOMPARE(progressCenterText(QStringLiteral(" 5h"), 12), QStringLiteral(" 5h"));
  }

  void resetDuration_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // At most two units are shown and the rest is cut off, so 90 s is 1min and not 1min30s.
    QTest::newRow("90 s") << qint64(90) << "1min";
    QTest::newRow("40 s") << qint64(40) << "40s";
    QTest::newRow("2 h") << qint64(7200) << "2h";
    QTest::newRow("2 h 5 min") << qint64(7500) << "2h5min";
    // Just past a day the text stays in hours and minutes. From 25 h on it switches to days and
    // hours and drops the minutes, so 48 h 10 min reads 2d.
    QTest::newRow("24 h 30 min") << qint64(24 * 3600 + 1800) << "24h30min";
    QTest::newRow("25 h") << qint64(25 * 3600) << "1d1h";
    QTest::newRow("48 h") << qint64(48 * 3600 + 600) << "2d";
    QTest::newRow("49 h") << qint64(49 * 3600) << "2d1h";
  }
  void resetDuration() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    QFETCH(qint64, seconds);
    QTEST(formatResetDuration(std::chrono::seconds(seconds)), "text");
  }

  void detailsText() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Without a reset time there is no third line. Usage of 120 is clamped first, which keeps the
    // remainder at 0 instead of -20.
    QCOMPARE(rateLimitDetailsText(QString(), 120, now),
             QStringLiteral("Used: 100%\nRemaining: 0%"));
    // The reset lies 3600 s after now, hence 1h, and the remainder keeps its decimal: 100 - 37.5 =
    // 62.5.
    QCOMPARE(rateLimitDetailsText(QStringLiteral("1800003600"), 37.5, now),
             QStringLiteral("Used: 37.5%\nRemaining: 62.5%\nResets in 1h"));
    // This reset is 1000 s in the past, so a sentence replaces the duration.
    QCOMPARE(rateLimitDetailsText(QStringLiteral("1799999000"), 37, now),
             QStringLiteral("Used: 37%\nRemaining: 63%\nThe limit has already been reset."));
    // An unreadable reset time is treated like a missing one: a single line break means two lines.
    QCOMPARE(rateLimitDetailsText(QStringLiteral("later"), 37, now).count(u'\n'), 1);
    test::installShippedTranslations(QStringLiteral("zh_CN"));
    // 90000 s are 25 h, so the third line, picked out by section, names one day and one hour.
    QCOMPARE(rateLimitDetailsText(QStringLiteral("1800090000"), 0, now).section(u'\n', 2),
             QStringLiteral("1天1小时后重置"));
    // Puts the shared locale back to English for whatever runs next in the process.
    test::installShippedTranslations(QStringLiteral("en_US"));
  }
};

YORB_TEST(UsageRingsTest)
#include "UsageRingsTest.moc"
