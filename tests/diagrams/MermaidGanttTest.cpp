/*
 * Checks gantt parsing from the inside out: durations, dates and single task lines first, then
 * whole charts with sections, dependencies and errors. Starts given as dates are UTC midnights,
 * while starts given as day numbers are local midnights, so the results depend on the time zone.
 * initTestCase therefore sets a fixed zone with a clock change before the other tests run, and
 * cleanupTestCase puts the old setting back.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidGantt.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

#include <ctime>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// UTC-1, and UTC+0 from 01:00 on the last Sunday of March: 26 March 2000 is 23 hours long and
// its midnight is 01:00 UTC, so adding 24-hour periods and counting elapsed time both go wrong
// on it, where calendar days do not.
constexpr char kZone[] = "XST1XDT0,M3.5.0/1,M10.5.0/2";

QDateTime utc(int y, int m, int d) {
  return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}
// Depends on the TZ in force when it is called. QtTest runs initTestCase before the _data slots,
// so the rows of tasks_data that use it are already built in the test zone.
QDateTime local(int y, int m, int d) {
  return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime);
}

// `error` must not be null here, since it is written on success as well. On failure the result
// holds no diagram, and casting the null pointer gives null.
std::shared_ptr<const ChatMermaidGantt> ganttOf(const QString& body, QString* error) {
  const ChatMermaidParseResult r = MP::parse(u"gantt\n"_s + body);
  *error = r.error().value_or(QString());
  return std::static_pointer_cast<const ChatMermaidGantt>(r.diagram());
}

// "section: task@start+days, ..." per section joined by " | ".
QString describe(const ChatMermaidGantt& g) {
  // For example, one section S with a task A of two days gives "S: A@2024-01-01T00:00:00Z+2". The
  // Z comes from the UTC start, so a local start would read differently.
  QStringList sections;
  for (const ChatMermaidGanttSection& s : g.sections) {
    QStringList tasks;
    for (const ChatMermaidGanttTask& t : s.tasks)
      tasks << t.name + u'@' + t.start.toString(Qt::ISODate) + u'+' +
                   QString::number(t.durationDays);
    sections << s.name + u": "_s + tasks.join(u", "_s);
  }
  return sections.join(u" | "_s);
}

} // namespace

class MermaidGanttTest : public QObject {
  Q_OBJECT
  QByteArray savedZone_;
  // Tells an unset TZ from one set to an empty string, which savedZone_ alone cannot do.
  bool hadZone_ = false;

private Q_SLOTS:
  void initTestCase() {
    // The old value has to be read before the next lines overwrite it.
    hadZone_ = qEnvironmentVariableIsSet("TZ");
    savedZone_ = qgetenv("TZ");
    qputenv("TZ", kZone);
    // Makes the C library read the changed TZ; without it local times could still follow the old
    // zone.
    tzset();
    // The zone must be in force, or the local-time expectations below mean nothing.
    QCOMPARE(local(2000, 3, 26).toUTC(), QDateTime(QDate(2000, 3, 26), QTime(1, 0), Qt::UTC));
    QCOMPARE(local(2000, 3, 27).toUTC(), utc(2000, 3, 27));
  }
  void cleanupTestCase() {
    // Restores the state exactly, removing the variable if it was not set, because the environment
    // is shared with whatever else runs in this process.
    if (hadZone_)
      qputenv("TZ", savedZone_);
    else
      qunsetenv("TZ");
    tzset();
  }

  void durations_data() {
    // Lengths are whole days, rounded up and at least 1: 36h is a day and a half and gives 2,
    // 1441m is one minute over a day and gives 2, and 0d gives 1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("days"); // -1: not a duration
    QTest::newRow("hours round up") << "36h" << qint64(2);
    QTest::newRow("24h") << "24h" << qint64(1);
    QTest::newRow("zero days") << "0d" << qint64(1);
    QTest::newRow("bare zero") << "0" << qint64(1);
    QTest::newRow("bare number") << "12" << qint64(12);
    QTest::newRow("minutes") << "90m" << qint64(1);
    QTest::newRow("1441 minutes") << "1441m" << qint64(2);
    QTest::newRow("weeks") << "2w" << qint64(14);
    // Letter case decides the unit: M is a month of 30 days, m a minute. That is also why "1D"
    // further down is not read as days.
    QTest::newRow("months") << "1M" << qint64(30);
    QTest::newRow("years") << "1y" << qint64(365);
    QTest::newRow("upper-case D") << "1D" << qint64(-1);
    QTest::newRow("fraction") << "1.5d" << qint64(-1);
    QTest::newRow("negative") << "-1" << qint64(-1);
    QTest::newRow("unit only") << "d" << qint64(-1);
    // One more than the largest signed 64-bit number, so reading the digits already fails.
    QTest::newRow("beyond 64 bits") << "9223372036854775808d" << qint64(-1);
    // 9223372036854775807 / 24 is 384307168202282325 with 7 hours left over, hence one day more.
    // Adding 23 before dividing would overflow, so the rounding has to work from the remainder.
    QTest::newRow("largest hours") << "9223372036854775807h" << qint64(384307168202282326);
    // The number itself fits, but multiplying it by 7 does not; the result must be no value and
    // not a wrapped one.
    QTest::newRow("weeks overflow") << "9223372036854775807w" << qint64(-1);
  }
  void durations() {
    QFETCH(QString, text);
    QFETCH(qint64, days);
    // -1 can stand for "no value" because a real duration is at least 1.
    QCOMPARE(MP::parseGanttDuration(text).value_or(-1), days);
  }

  void dates_data() {
    QTest::addColumn<QString>("text");
    // Dates need the full form of four, two and two digits and must exist in the calendar; a time
    // part is refused.
    QTest::addColumn<QDateTime>("date"); // invalid: not a date
    QTest::newRow("plain") << "2014-01-06" << utc(2014, 1, 6);
    QTest::newRow("leap day") << "2024-02-29" << utc(2024, 2, 29);
    QTest::newRow("no leap day") << "2023-02-29" << QDateTime();
    QTest::newRow("30 February") << "2024-02-30" << QDateTime();
    QTest::newRow("month 13") << "2024-13-01" << QDateTime();
    QTest::newRow("day 0") << "2024-01-00" << QDateTime();
    QTest::newRow("short month") << "2024-1-05" << QDateTime();
    QTest::newRow("time part") << "2024-01-05T10:00" << QDateTime();
  }
  void dates() {
    QFETCH(QString, text);
    QFETCH(QDateTime, date);
    const auto got = MP::parseGanttDate(text);
    QCOMPARE(got.has_value(), date.isValid());
    if (got) {
      QCOMPARE(*got, date);
      // QDateTime compares instants, so a value with another time spec could still be equal; the
      // spec is therefore checked on its own.
      QCOMPARE(got->timeSpec(), Qt::UTC);
    }
  }

  void tasks_data() {
    QTest::addColumn<QString>("line");
    // When this is false the columns after it are placeholders that the test does not read.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("after");
    QTest::addColumn<qint64>("days");
    const QDateTime none;
    // The end date is not counted as a day: from 6 to 8 January is 2 days.
    QTest::newRow("status, id, start and end date")
        << "Design :done, des1, 2014-01-06, 2014-01-08" << true << "des1" << utc(2014, 1, 6) << ""
        << qint64(2);
    QTest::newRow("statuses in any case") << "T: CRIT, Active, milestone, 2024-03-01, 36h" << true
                                          << "" << utc(2024, 3, 1) << "" << qint64(2);
    // Day numbers count from 1 January 2000 as 0, so 5 is 6 January.
    QTest::newRow("day numbers start at local midnight")
        << "Task: 5, 3" << true << "" << local(2000, 1, 6) << "" << qint64(3);
    // An end on or before the start is no error; the length is raised to the minimum of one day.
    QTest::newRow("end before start")
        << "T: 2024-01-05, 2024-01-01" << true << "" << utc(2024, 1, 5) << "" << qint64(1);
    QTest::newRow("end on the start day")
        << "T: 2024-01-05, 2024-01-05" << true << "" << utc(2024, 1, 5) << "" << qint64(1);
    // The start stays unset and only the id is recorded. A single line cannot know when "a" ends;
    // that is worked out when the whole chart is parsed.
    QTest::newRow("after") << "b: b1, after a, 2d" << true << "b1" << none << "a" << qint64(2);
    // Turning an end date into a length needs a start, which a task with "after" does not have yet
    // when its line is read.
    QTest::newRow("after with an end date")
        << "x: after a, 2024-01-05" << false << "" << none << "" << qint64(0);
    QTest::newRow("after a bad id") << "x: after a b, 1d" << false << "" << none << "" << qint64(0);
    // Status words are taken from the front only. Behind an id, "done" is an ordinary piece and
    // the line has one too many.
    QTest::newRow("status word not leading")
        << "x: a1, done, 2024-01-01, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("one piece") << "another task : 24d" << false << "" << none << "" << qint64(0);
    QTest::newRow("bad id") << "x: a b, 2024-01-01, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("30 February") << "x: 2024-02-30, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("negative day number") << "x: -1, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("unreadable length")
        << "x: 2024-01-01, soon" << false << "" << none << "" << qint64(0);
    QTest::newRow("no name") << ": 2024-01-01, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("blank name") << "  \t: 2024-01-01, 1d" << false << "" << none << "" << qint64(0);
    QTest::newRow("nothing after the colon") << "x:" << false << "" << none << "" << qint64(0);
    // The number fits into 64 bits, but the start plus that many days gives no valid date, so the
    // line is refused.
    QTest::newRow("end beyond any date")
        << "x: 2024-01-01, 9000000000000000000d" << false << "" << none << "" << qint64(0);
  }
  void tasks() {
    QFETCH(QString, line);
    QFETCH(bool, ok);
    const auto task = MP::parseGanttTask(line);
    QCOMPARE(task.has_value(), ok);
    // For a refused line there is nothing more to compare, and the optional must not be
    // dereferenced.
    if (!task) return;
    QFETCH(QString, id);
    QFETCH(QDateTime, start);
    QFETCH(QString, after);
    QFETCH(qint64, days);
    QCOMPARE(task->id.value_or(QString()), id);
    QCOMPARE(task->start.has_value(), start.isValid());
    if (task->start) {
      QCOMPARE(*task->start, start);
      // Separates local from UTC starts, which the comparison of instants above may not do.
      QCOMPARE(task->start->timeSpec(), start.timeSpec());
    }
    QCOMPARE(task->afterId.value_or(QString()), after);
    QCOMPARE(task->durationDays, days);
  }

  // A local-time task keeps to midnights across the daylight-saving change.
  void localDaysAreCalendarDays() {
    QString error;
    // Task A has a name but no id, and "after a" looks for ids, so this chart is refused. The
    // second text differs just by the id "a".
    auto g = ganttOf(u"section S\nA: 85, 1d\nB: 85, 2000-03-28\nC: after a, 1d"_s, &error);
    QVERIFY(!g);
    g = ganttOf(u"section S\nA: a, 85, 1d\nB: 85, 2000-03-28\nC: after a, 1d"_s, &error);
    QVERIFY2(g, qPrintable(error));
    const QList<ChatMermaidGanttTask>& t = g->sections[0].tasks;
    // Day 85 after 1 January 2000 is 26 March: 31 days of January and 29 of February make 1 March
    // day 60, and 25 more lead to the 26th.
    QCOMPARE(t[0].start, local(2000, 3, 26));
    QCOMPARE(t[0].endDate(), local(2000, 3, 27));
    // The task lasts one calendar day but 23 hours, since the clock moves forward on that date;
    // adding 24 hours would end it at 01:00 on the 27th.
    QCOMPARE(t[0].start.secsTo(t[0].endDate()), 23 * 3600);
    // 47 hours from local midnight to the UTC end date, yet two whole days.
    QCOMPARE(t[1].durationDays, qint64(2));
    // C starts where A ends, at the next local midnight, and stays in local time like the task it
    // follows.
    QCOMPARE(t[2].start, local(2000, 3, 27));
    QCOMPARE(t[2].endDate(), local(2000, 3, 28));
    QCOMPARE(g->start, local(2000, 3, 26));
    QCOMPARE(g->end, local(2000, 3, 28)); // 28 March 00:00 UTC is the same instant
  }

  // One text with most statement kinds. The later title wins, and the lines from excludes to
  // compact are accepted without changing the tasks: Code keeps its 7 days although it runs over
  // the weekend of 6 and 7 January.
  void model() {
    QString error;
    const auto g = ganttOf(u"title First\ntitle  Project plan\ndateFormat DD.MM.YYYY\naxisFormat "
                           u"%Y-%m\nexcludes weekends\ntodayMarker off\ndisplayMode compact\n"
                           u"compact\n%% note\nEarly: e, 2024-01-10, 2d\nsection Build\nDesign: "
                           u"d, 2024-01-01, 3d\nCode: after d, 1w\nsection Empty\nsection "
                           u"Ship\nLaunch: after e, 1d"_s,
                           &error);
    QVERIFY2(g, qPrintable(error));
    QCOMPARE(g->title, u"Project plan"_s);
    QCOMPARE(g->axisFormat, u"%Y-%m"_s);
    // Early stands before the first section header and so goes into a section without a name.
    // Empty is kept although it has no tasks. Code starts on the 4th, where Design ends (1 + 3),
    // and Launch on the 12th, where Early ends (10 + 2), across sections.
    QCOMPARE(describe(*g), u": Early@2024-01-10T00:00:00Z+2 | Build: "
                           u"Design@2024-01-01T00:00:00Z+3, Code@2024-01-04T00:00:00Z+7 | "
                           u"Empty:  | Ship: Launch@2024-01-12T00:00:00Z+1"_s);
    // The span runs from the earliest start to the latest end, not from the first task to the
    // last: Design starts before Early, and Launch ends on the 13th.
    QCOMPARE(g->start, utc(2024, 1, 1));
    QCOMPARE(g->end, utc(2024, 1, 13));
    for (int i = 0; i < g->sections.size(); ++i)
      QCOMPARE(g->sections[i].order, i);
  }

  // A task without a section header is enough for a chart, and the axis format and title have
  // their defaults.
  void defaultAxisFormat() {
    QString error;
    const auto g = ganttOf(u"T: 2024-01-01, 1d"_s, &error);
    QVERIFY2(g, qPrintable(error));
    QCOMPARE(g->axisFormat, u"%m-%d"_s);
    QCOMPARE(g->title, QString());
  }

  void errors_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    // A dependency is looked up among the tasks above it, so the order of the lines matters even
    // when the id exists further down.
    QTest::newRow("forward dependency") << "b: after a, 2d\na: a, 2024-01-01, 1d"
                                        << "unresolved gantt dependency: after a";
    // A task's own id is not yet known while its dependency is being looked up.
    QTest::newRow("self dependency") << "a: a, after a, 2d"
                                     << "unresolved gantt dependency: after a";
    // Ids are unique over the whole chart, not within a section.
    QTest::newRow("duplicate id across sections")
        << "section One\nx: a, 2024-01-01, 1d\nsection Two\ny: a, 2024-01-02, 1d"
        << "duplicate gantt task id: a";
    QTest::newRow("after with an end date") << "x: after a, 2024-01-05"
                                            << "unsupported gantt task: x: after a, 2024-01-05";
    QTest::newRow("status word not leading")
        << "x: a1, done, 2024-01-01, 1d"
        << "unsupported gantt task: x: a1, done, 2024-01-01, 1d";
    QTest::newRow("accessibility title") << "accTitle: x"
                                         << "unsupported gantt task: accTitle: x";
    // A keyword without text is not taken as a title and falls through to the task reader, which
    // finds no colon.
    QTest::newRow("bare title") << "title"
                                << "unsupported gantt task: title";
    // The dateFormat line is accepted but ignored: dates keep the year-month-day form.
    QTest::newRow("dateFormat does not change the date form")
        << "dateFormat DD.MM.YYYY\nx: 06.01.2014, 1d"
        << "unsupported gantt task: x: 06.01.2014, 1d";
    // The error names b, so the first length is accepted by itself. The limit is met once b's
    // start is known as the end of a, so it has to be checked again there.
    QTest::newRow("chained end beyond any date")
        << "a: a, 2024-01-01, 900000000d\nb: b, after a, 900000000d"
        << "unsupported gantt task: b: b, after a, 900000000d";
    // A title opens no section, while a section header does; the last row therefore gets as far as
    // the separate message about missing tasks.
    QTest::newRow("only a title") << "title T"
                                  << "gantt has no sections";
    QTest::newRow("header only") << ""
                                 << "gantt has no sections";
    QTest::newRow("a section and no task") << "section S\n%% c"
                                           << "gantt has no tasks";
  }
  void errors() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QString got;
    // Requires that no chart comes back together with the message, not just that the message is
    // right.
    QVERIFY(!ganttOf(body, &got));
    QCOMPARE(got, error);
  }
};

YORB_TEST(MermaidGanttTest)
#include "MermaidGanttTest.moc"
