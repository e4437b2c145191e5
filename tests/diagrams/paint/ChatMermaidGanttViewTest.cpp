/*
 * Checks the numbers a Gantt view computes and paints, and the zoom that goes with it. Charts are
 * built directly as a model or parsed from Mermaid text, then given to a view whose rows, widths,
 * labels and pixels are compared with fixed values. Bar rectangles are relative to the day area
 * and their row, so view coordinates need 1 plus the label width and the row's top added. The zoom
 * tests use no chart: they drive a controller and count callbacks and signals.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidGanttView.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/parse/MermaidParser.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <ctime>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

// Midnight in UTC, where every day has 24 hours, so these charts don't depend on the machine's
// time zone.
QDateTime utc(int y, int m, int d) {
  return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// A chart whose section i holds tasks[i] tasks, each one day long on consecutive days.
std::shared_ptr<ChatMermaidGantt> chartOf(QList<int> tasks, qint64 days = 10) {
  auto g = std::make_shared<ChatMermaidGantt>();
  g->axisFormat = u"%m-%d"_s;
  g->start = utc(2024, 3, 1);
  g->end = g->start.addDays(days);
  // n runs on across sections and wraps at days, so no task starts outside the chart: {2, 3} fills
  // days 0 to 4, and with days = 10 an eleventh task would start on day 0 again. days must not be
  // 0.
  int n = 0;
  for (int i = 0; i < tasks.size(); ++i) {
    ChatMermaidGanttSection s{u"S%1"_s.arg(i), i, {}};
    for (int t = 0; t < tasks[i]; ++t, ++n)
      s.tasks.push_back({std::nullopt, u"T%1"_s.arg(n), g->start.addDays(n % days), 1});
    g->sections.push_back(s);
  }
  return g;
}

// The cast checks no type at run time; the "gantt" line put in front selects the kind. A null
// diagram stays null, which callers test before they build a view.
std::shared_ptr<const ChatMermaidGantt> parsed(const QString& body) {
  const ChatMermaidParseResult r = MermaidParser::parse(u"gantt\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidGantt>(r.diagram());
}

DiagramTextStyle style() {
  DiagramTextStyle s;
  s.fontSize = 13;
  return s;
}

} // namespace

class ChatMermaidGanttViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The box height counts rows by their nominal heights and stops at 420.
  void viewHeight_data() {
    QTest::addColumn<QList<int>>("tasks");
    QTest::addColumn<double>("height");
    QTest::newRow("2 sections, 5 tasks") << QList<int>{2, 3} << 336.0;
    QTest::newRow("8 tasks are capped") << QList<int>{4, 4} << 420.0;
  }
  void viewHeight() {
    QFETCH(QList<int>, tasks);
    QFETCH(double, height);
    const ChatMermaidGanttView view(chartOf(tasks), style());
    QCOMPARE(view.viewHeight(), height);
  }

  // A chart at most 8 wider than offered is narrowed to fit; a wider one keeps its days.
  void widthFit_data() {
    QTest::addColumn<double>("offered");
    QTest::addColumn<double>("dayWidth");
    QTest::addColumn<double>("width");
    // At scale 0.8 a day is 57.6 wide; ten days, the 166.4 label column and 2 more make 744.4.
    // Offered 740, the days share 740 - 168.4 = 571.6, so 57.16 each. Offered 736.4, the gap is
    // exactly 8 and still closes, at 56.8 a day.
    QTest::newRow("unbounded") << qInf() << 57.6 << 744.4;
    QTest::newRow("4.4 too narrow") << 740.0 << 57.16 << 740.0;
    QTest::newRow("exactly 8 too narrow") << 736.4 << (736.4 - 168.4) / 10 << 736.4;
    QTest::newRow("44.4 too narrow: scrolls") << 700.0 << 57.6 << 744.4;
    QTest::newRow("wide enough") << 900.0 << 57.6 << 744.4;
  }
  void widthFit() {
    QFETCH(double, offered);
    QFETCH(double, dayWidth);
    QFETCH(double, width);
    const ChatMermaidGanttView view(chartOf({1}), style(), 0.8, offered);
    // The label column is the same for every width offered: only the days give way.
    QCOMPARE(view.labelWidth(), 166.4);
    QVERIFY2(qAbs(view.dayWidth() - dayWidth) < 1e-9, qPrintable(QString::number(view.dayWidth())));
    QVERIFY(qAbs(view.contentWidth() - width) < 1e-9);
  }

  // At scale 1 a bar leaves 6 free at each end of its days and 10 above; its label is the id
  // or the length.
  void bars_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("detail");
    QTest::newRow("one day") << u"One: 2024-03-01, 1d"_s << 6.0 << 66.0 << u"1d"_s
                             << u"2024-03-01 \u00B7 1d"_s;
    // A day is 72 wide at scale 1, so 2 to 4 March spans 72 to 288; 6 off each end gives 78 and
    // 282.
    QTest::newRow("three days from the second")
        << u"Three: 2024-03-02, 3d"_s << 78.0 << 282.0 << u"3d"_s << u"2024-03-02 \u00B7 3d"_s;
    QTest::newRow("with an id") << u"Named: a1, 2024-03-02, 3d"_s << 78.0 << 282.0 << u"a1"_s
                                << u"2024-03-02 \u00B7 3d"_s;
  }
  void bars() {
    QFETCH(QString, line);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(QString, label);
    QFETCH(QString, detail);
    // The task "First" fixes the chart's start at 1 March; without it a line dated 2 March would
    // begin in the first column. The line under test comes last, hence rows().back().
    const auto g = parsed(u"axisFormat %Y-%m-%d\nsection S\nFirst: 2024-03-01, 1d\n"_s + line);
    QVERIFY(g);
    const ChatMermaidGanttView view(g, style(), 1.0);
    const ChatMermaidGanttView::Row& row = view.rows().back();
    QCOMPARE(row.bar.left(), left);
    QCOMPARE(row.bar.right(), right);
    QCOMPARE(row.bar.top(), 10.0);
    QCOMPARE(row.bar.height(), 36.0);
    QCOMPARE(row.barLabel.shownText(), label);
    QCOMPARE(row.detail.shownText(), detail);
  }

  void axisLabels_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("range");
    QTest::newRow("year, month and day")
        << u"axisFormat %Y-%m-%d\n"_s << u"2024-03-01"_s << u"2024-03-01 - 2024-03-04"_s;
    QTest::newRow("default") << QString() << u"03-01"_s << u"03-01 - 03-04"_s;
    QTest::newRow("other text") << u"axisFormat %Y-%m\n"_s << u"03-01"_s << u"03-01 - 03-04"_s;
  }
  void axisLabels() {
    QFETCH(QString, format);
    QFETCH(QString, first);
    QFETCH(QString, range);
    const auto g = parsed(format + u"section S\nA: 2024-03-01, 2d\nB: 2024-03-03, 2d"_s);
    QVERIFY(g);
    const ChatMermaidGanttView view(g, style());
    // A covers 1 and 2 March and B covers 3 and 4 March. The range text names that last day, not
    // the midnight on 5 March where B ends.
    QCOMPARE(view.totalDays(), 4);
    QCOMPARE(view.dayLabel(0), first);
    QCOMPARE(view.rangeText(), range);
  }

  // Days are calendar dates: a range over the spring change (23 hours that day) keeps its last
  // column and names each day once.
  void daylightSavingRange() {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    auto g = std::make_shared<ChatMermaidGantt>();
    g->axisFormat = u"%m-%d"_s;
    g->start = QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::LocalTime);
    g->end = g->start.addDays(3);
    g->sections.push_back({u"S"_s, 0, {{std::nullopt, u"T"_s, g->start.addDays(2), 1}}});
    const qint64 secs = g->start.secsTo(g->end);
    const ChatMermaidGanttView view(g, style(), 1.0);
    // The zone is put back before the first QCOMPARE, because a failed check returns from the slot
    // at once and would leave Berlin set for later tests. secs and the view are made above, while
    // Berlin still applies.
    if (oldTz.isNull())
      qunsetenv("TZ");
    else
      qputenv("TZ", oldTz);
    tzset();
    // These 255600 seconds are about 2.96 days of 86400, so a count by whole division would give 2
    // and lose 1 April, the column that holds the task.
    QCOMPARE(secs, 3 * 86400 - 3600); // the range does hold the change
    QCOMPARE(view.totalDays(), 3);
    QCOMPARE(view.dayLabel(1), u"03-31"_s);
    QCOMPARE(view.dayLabel(2), u"04-01"_s);
    QCOMPARE(view.rangeText(), u"03-30 - 04-01"_s);
    QCOMPARE(view.rows().back().bar.left(), 2 * 72.0 + 6);
  }

  // A year of 100 tasks is about 36,000 cells; a repaint asks only for the columns it shows.
  void visibleColumnsOnly() {
    const ChatMermaidGanttView view(chartOf({50, 50}, 365), style(), 1.0);
    QCOMPARE(view.totalDays(), 365);
    const double x0 = 1 + view.labelWidth();
    QCOMPARE(view.columnsIn(0, 700), (std::pair<qint64, qint64>{0, 7}));
    // The pair is the first column and one past the last. A left edge 10 into column 100 still
    // includes it, and a right edge on the border at 105 adds nothing. Past the last day both ends
    // stop at 365, an empty range.
    QCOMPARE(view.columnsIn(x0 + 72 * 100 + 10, x0 + 72 * 105),
             (std::pair<qint64, qint64>{100, 105}));
    QCOMPARE(view.columnsIn(x0 + 72 * 400, x0 + 72 * 401), (std::pair<qint64, qint64>{365, 365}));
  }

  // Steps of 0.1 from 0.8 reach 2.2 after 14 steps; a step past a bound changes nothing and
  // tells nobody.
  void zoomSteps() {
    ChatMermaidZoomController controller;
    int rescaled = 0;
    ChatMermaidGanttZoom zoom(&controller, [&] { ++rescaled; });
    QCOMPARE(controller.minScale(), 0.8);
    QCOMPARE(controller.maxScale(), 2.2);
    // Each getter returns an action that may be empty; the second pair of parentheses in the loops
    // below runs it.
    QVERIFY(controller.zoomIn() && controller.zoomOut());
    QSignalSpy changed(&controller, &ChatMermaidZoomController::changed);
    for (int i = 0; i < 14; ++i)
      controller.zoomIn()();
    QCOMPARE(zoom.scale(), 2.2);
    QCOMPARE(controller.scale(), 2.2);
    QCOMPARE(rescaled, 14);
    QCOMPARE(changed.count(), 14);
    controller.zoomIn()();
    QCOMPARE(rescaled, 14);
    QCOMPARE(changed.count(), 14);
    // Of these 20 steps 14 lead back to 0.8 and 6 meet the bound, so the counts reach 28, not 34.
    for (int i = 0; i < 20; ++i)
      controller.zoomOut()();
    QCOMPARE(zoom.scale(), 0.8);
    QCOMPARE(rescaled, 28);
    QCOMPARE(changed.count(), 28);
  }

  // The zoom actions move with the controller and leave it on dispose; the scale stays.
  void zoomControllerHandOver() {
    ChatMermaidZoomController first, second;
    auto zoom = std::make_unique<ChatMermaidGanttZoom>(&first);
    zoom->zoomBy(0.1);
    QSignalSpy firstChanged(&first, &ChatMermaidZoomController::changed);
    // The second controller takes over 0.9, the 0.8 start plus the step made under the first.
    zoom->update(&second);
    QVERIFY(!first.zoomIn() && !first.zoomOut());
    QCOMPARE(firstChanged.count(), 1);
    QVERIFY(second.zoomIn() && second.zoomOut());
    QCOMPARE(second.scale(), 0.9);
    QSignalSpy secondChanged(&second, &ChatMermaidZoomController::changed);
    zoom.reset();
    QVERIFY(!second.zoomIn() && !second.zoomOut());
    QCOMPARE(secondChanged.count(), 1);
    QCOMPARE(second.scale(), 0.9);
  }

  // The sixth section takes the first colour again; every bar colour is dark, so labels are
  // white.
  void barColours() {
    const ChatMermaidGanttView view(chartOf({1, 1, 1, 1, 1, 1}), style());
    QImage image(view.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DiagramPaintContext context;
    view.paint(&painter, context);
    painter.end();
    QList<QRgb> fills;
    for (const ChatMermaidGanttView::Row& row : view.rows()) {
      if (row.kind != ChatMermaidGanttView::RowKind::task) continue;
      // A point 3 inside the bar's right end, at mid height, moved from row to view coordinates.
      const QPointF at(1 + view.labelWidth() + row.bar.right() - 3, row.top + row.bar.center().y());
      fills << image.pixel(at.toPoint());
    }
    QCOMPARE(fills.size(), 6);
    QCOMPARE(fills[0], QRgb(0xFF0F766E));
    QCOMPARE(fills[1], QRgb(0xFF1D4ED8));
    QCOMPARE(fills[4], QRgb(0xFF9A3412));
    QCOMPARE(fills[5], fills[0]);
    // Covers the third and fourth colours too, which the pixel checks leave out.
    for (quint32 c : {0xFF0F766Eu, 0xFF1D4ED8u, 0xFFB45309u, 0xFF166534u, 0xFF9A3412u})
      QVERIFY(isDarkDiagramBackground(c));
  }
};

YORB_TEST(ChatMermaidGanttViewTest)
#include "ChatMermaidGanttViewTest.moc"
