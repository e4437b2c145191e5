// The chat's time labels: units of the stamp, today, yesterday, the week and older dates, against
// a fixed local "now".
#include "TestRegistry.h"

#include "chat/ChatTimeFormat.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;

class ChatTimeFormatTest : public QObject {
  Q_OBJECT

  static QDateTime local(int y, int mo, int d, int h, int mi) {
    // The stamps are built in the machine's own zone and the labels are expected in it too, so the
    // texts do not depend on where the tests run.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
  }

private Q_SLOTS:
  void initTestCase() {
    // Holds just the words the rows need. The table is shared beyond this class, so
    // cleanupTestCase() empties it again.
    i18n::setTranslationTable({{"common_yesterday", "Yesterday"},
                               {"time_thursday", "Thursday"},
                               {"time_friday", "Friday"}});
  }
  void cleanupTestCase() { i18n::setTranslationTable({}); }

  void labels_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("label");
    // A Wednesday afternoon.
    const QDateTime now = local(2026, 3, 11, 14, 30);
    QTest::newRow("one minute after midnight today") << now << local(2026, 3, 11, 0, 1) << "00:01";
    QTest::newRow("yesterday one minute before midnight")
        << now << local(2026, 3, 10, 23, 59) << "Yesterday 23:59";
    QTest::newRow("six days ago") << now << local(2026, 3, 5, 10, 0) << "Thursday 10:00";
    // 6 days, 22 hours and 30 minutes have passed. Counting whole days alone would label it with
    // the weekday that today has as well, so the date is expected.
    QTest::newRow("seven days ago at a later hour: six whole days, same weekday")
        << now << local(2026, 3, 4, 16, 0) << "03-04 16:00";
    // A stamp ahead of now is labelled too: this one lies 1 day, 18 hours and 35 minutes in the
    // future and gets its weekday.
    QTest::newRow("a time tomorrow counts as within the week")
        << now << local(2026, 3, 13, 9, 5) << "Friday 09:05";
    QTest::newRow("earlier this year") << now << local(2026, 1, 2, 8, 0) << "01-02 08:00";
    // 6 days and 23 hours, again the same weekday; the year is written because it differs from
    // that of now.
    QTest::newRow("seven days back across a new year")
        << local(2026, 1, 3, 9, 0) << local(2025, 12, 27, 10, 0) << "2025-12-27 10:00";
  }
  void labels() {
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, at);
    QFETCH(QString, label);
    QCOMPARE(chat::formatChatTime(at.toMSecsSinceEpoch(), now), label);
  }

  void unitsOfTheStampGiveOneLabel_data() {
    QTest::addColumn<qint64>("ms");
    QTest::newRow("today") << local(2026, 3, 11, 9, 15).toMSecsSinceEpoch();
    QTest::newRow("last year") << local(2025, 6, 1, 23, 0).toMSecsSinceEpoch();
  }
  void unitsOfTheStampGiveOneLabel() {
    QFETCH(qint64, ms);
    const QDateTime now = local(2026, 3, 11, 14, 30);
    const QString label = chat::formatChatTime(ms, now);
    QVERIFY(!label.isEmpty());
    QCOMPARE(chat::formatChatTime(ms / 1000, now), label);
    // The same instant in microseconds; the odd 999 must fall away in the division. The seconds
    // above lose nothing, as both stamps lie on a full minute.
    QCOMPARE(chat::formatChatTime(ms * 1000 + 999, now), label);
  }

  void boundsOfTheUnits() {
    QCOMPARE(chat::formatChatTime(0), QString());
    QCOMPARE(chat::formatChatTime(-1700000000), QString());
    // The size of the number decides its unit: below 10^10 it is seconds and is multiplied by
    // 1000, from there up to 10^15 - 1 it is milliseconds and stays, and the last line, above
    // that, is microseconds and is divided by 1000.
    QCOMPARE(chat::chatTimeStampMs(9999999999), 9999999999000);
    QCOMPARE(chat::chatTimeStampMs(10000000000), 10000000000);
    QCOMPARE(chat::chatTimeStampMs(999999999999999), 999999999999999);
    QCOMPARE(chat::chatTimeStampMs(1000000000000999), 1000000000000);
  }
};

YORB_TEST(ChatTimeFormatTest)
#include "ChatTimeFormatTest.moc"
