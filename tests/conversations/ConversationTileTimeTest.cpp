// The time label and badge texts of the conversation lists, on a fixed clock in a fixed zone.
#include "TestRegistry.h"

#include "conversations/ConversationTileTime.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

#include <ctime>

using yorb::conversations::countBadgeText;
using yorb::conversations::formatTileTime;

namespace {

// The text carries no offset, so Qt reads it as local time. The result depends on the zone that
// initTestCase() sets.
QDateTime local(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

class ConversationTileTimeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // The zone has to be in place before the first local time is converted. Shanghai has no
    // daylight saving in these dates, so a day is always 24 hours in the rows below.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    yorb::i18n::setTranslationTable({}); // keys show as themselves
  }

  void labels_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("at"); // empty: the timestamp 0
    QTest::addColumn<QString>("label");
    // 2026-12-23 is a Wednesday.
    QTest::newRow("no time") << "2026-12-23T12:00:00"
                             << ""
                             << "";
    QTest::newRow("same date") << "2026-12-23T12:00:00"
                               << "2026-12-23T11:30:00"
                               << "11:30";
    // Only 30 minutes have passed, yet the date differs, so the label is a weekday and not a clock
    // time.
    QTest::newRow("across midnight") << "2026-12-23T00:10:00"
                                     << "2026-12-22T23:40:00"
                                     << "time_tuesday";
    // 17 December 12:00:01 is one second less than six days back and still gets its weekday.
    QTest::newRow("six days") << "2026-12-23T12:00:00"
                              << "2026-12-17T12:00:01"
                              << "time_thursday";
    // At seven full days the weekday would be the same as today's, Wednesday, so month and day
    // take over.
    QTest::newRow("exactly seven days") << "2026-12-23T12:00:00"
                                        << "2026-12-16T12:00:00"
                                        << "12/16";
    // Times ahead are not refused: two days on also gives a weekday.
    QTest::newRow("two days ahead") << "2026-12-23T12:00:00"
                                    << "2026-12-25T12:00:00"
                                    << "time_friday";
    // Being later than now does not matter on the same date; the clock time is shown.
    QTest::newRow("later today") << "2026-12-23T12:00:00"
                                 << "2026-12-23T18:05:00"
                                 << "18:05";
  }
  void labels() {
    QFETCH(QString, now);
    QFETCH(QString, at);
    QFETCH(QString, label);
    // An empty cell stands for the timestamp 0, which means no time and gives an empty label.
    const qint64 ms = at.isEmpty() ? 0 : local(at.toLatin1().constData()).toMSecsSinceEpoch();
    QCOMPARE(formatTileTime(ms, local(now.toLatin1().constData())), label);
  }

  void outOfRangeTimesShowNothing() {
    // The real clock will do here, because neither value gives a label whatever the time is now.
    QCOMPARE(formatTileTime(-5, QDateTime::currentDateTime()), QString());
    QCOMPARE(formatTileTime(std::numeric_limits<qint64>::max(), QDateTime::currentDateTime()),
             QString());
  }

  void badgeTexts_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-3) << "";
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("one") << qint64(1) << "1";
    QTest::newRow("99") << qint64(99) << "99";
    // 99 is the last count written out; from 100 on the text stays "99+", which keeps the badge at
    // three characters.
    QTest::newRow("100") << qint64(100) << "99+";
    QTest::newRow("huge") << qint64(123456) << "99+";
  }
  void badgeTexts() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(countBadgeText(count), text);
  }
};

YORB_TEST(ConversationTileTimeTest)
#include "ConversationTileTimeTest.moc"
