#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidXyChartView.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidXyChart> xyOf(const QString& body, bool horizontal = false) {
  return chartOf<ChatMermaidXyChart>(
      (horizontal ? u"xychart-beta horizontal\n"_s : u"xychart-beta\n"_s) + body);
}

QString bars(int n) {
  QStringList values;
  for (int i = 0; i < n; ++i)
    values << QString::number(i + 1);
  return u"bar ["_s + values.join(u", ") + u"]"_s;
}

} // namespace

class ChatMermaidXyChartViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void chartBox_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QSizeF>("box");
    QTest::newRow("3 bars") << bars(3) << false << QSizeF(200, 200);
    QTest::newRow("8 bars") << bars(8) << false << QSizeF(384, 200);
    QTest::newRow("20 bars") << bars(20) << false << QSizeF(500, 200);
    QTest::newRow("8 bars, horizontal") << bars(8) << true << QSizeF(200, 384);
    QTest::newRow("two series join")
        << u"bar [1, 2, 3, 4, 5]\nbar [5, 4, 3, 2, 1]"_s << false << QSizeF(480, 200);
    QTest::newRow("line only") << u"line [1, 2, 3]"_s << false << QSizeF(200, 200);
  }
  void chartBox() {
    QFETCH(QString, body);
    QFETCH(bool, horizontal);
    QFETCH(QSizeF, box);
    const auto chart = xyOf(body, horizontal);
    QVERIFY(chart);
    const ChatMermaidXyChartView view(chart, chartMessageStyle());
    QCOMPARE(view.chartBoxSize(), box);
    // At its own width nothing scrolls; the panel is the box and the insets.
    QVERIFY(!view.scrolls());
    QCOMPARE(view.size().width(), box.width() + 32);
  }

  void noDataShowsNothing() {
    auto chart = std::make_shared<ChatMermaidXyChart>();
    chart->categories = {u"a"_s};
    const ChatMermaidXyChartView view(chart, chartMessageStyle(), 400);
    QVERIFY(view.empty());
    QCOMPARE(view.size(), QSizeF(0, 0));
    QVERIFY(renderScene(view).isNull());
  }

  // Ranges too wide to subtract, or values that are not numbers, still lay out in bounded work.
  void extremeRangesLayOut() {
    auto chart = std::make_shared<ChatMermaidXyChart>();
    chart->yMin = -1e308;
    chart->yMax = 1e308;
    chart->barSeries = {{1e308, -1e308, qQNaN(), qInf()}};
    const ChatMermaidXyChartView view(chart, chartMessageStyle());
    QVERIFY(view.gridLines().size() <= 101);
    QVERIFY(!renderScene(view).isNull());
  }

  void gridInterval_data() {
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("interval");
    QTest::newRow("115") << 115.0 << 30.0;
    QTest::newRow("10") << 10.0 << 2.0;
    QTest::newRow("1000") << 1000.0 << 200.0;
    QTest::newRow("3.4") << 3.4 << 1.0;
    QTest::newRow("12000") << 12000.0 << 3000.0;
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("negative") << -5.0 << 0.0;
    QTest::newRow("infinite") << qInf() << 0.0;
  }
  void gridInterval() {
    QFETCH(double, maximum);
    QFETCH(double, interval);
    QCOMPARE(chartGridInterval(maximum), interval);
  }

  void formatValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << u"0"_s;
    QTest::newRow("42") << 42.0 << u"42"_s;
    QTest::newRow("3.14159") << 3.14159 << u"3.1"_s;
    QTest::newRow("9999.5") << 9999.5 << u"9999.5"_s;
    QTest::newRow("12345") << 12345.0 << u"1.2万"_s;
    QTest::newRow("20000") << 20000.0 << u"2万"_s;
    QTest::newRow("25000") << 25000.0 << u"2.5万"_s;
    QTest::newRow("-20000") << -20000.0 << u"-20000"_s;
    QTest::newRow("-2.25") << -2.25 << u"-2.3"_s;
  }
  void formatValue() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatChartValue(value), text);
  }

  // With a y maximum, value labels sit only on multiples of its grid interval (and at 0 and
  // below); without one the grid still has a spacing, never 0.
  void valueLabelsKeepToTheGrid() {
    const ChatMermaidXyChartView given(xyOf(u"y-axis \"Y\" 0 --> 115\n"_s + bars(3)),
                                       chartMessageStyle());
    QCOMPARE(given.gridInterval(), 30.0);
    QCOMPARE(given.gridStep(), 30.0);
    QVERIFY(given.valueLabel(60));
    QVERIFY(!given.valueLabel(45));
    QVERIFY(!given.valueLabel(115));
    QVERIFY(given.valueLabel(0));
    QVERIFY(given.valueLabel(-45));
    QCOMPARE(given.valueLabel(90)->shownText(), u"90"_s);
    QList<double> shown;
    for (const auto& label : given.valueLabels())
      shown << label.position;
    QCOMPARE(shown, (QList<double>{0, 30, 60, 90}));

    // Without a positive maximum (the parser leaves none only when no value is above 0).
    for (const QString& body : {u"bar [0, 0]"_s, u"bar [-5, -2]"_s}) {
      const ChatMermaidXyChartView derived(xyOf(body), chartMessageStyle());
      QCOMPARE(derived.gridInterval(), 0.0);
      QVERIFY2(derived.gridStep() > 0, qPrintable(body));
      QVERIFY2(derived.rangeMax() > derived.rangeMin(), qPrintable(body));
      QVERIFY(!derived.gridLines().isEmpty());
    }
    // Bars below the y minimum reach down from it instead of vanishing.
    const ChatMermaidXyChartView negative(xyOf(u"bar [-5, -2]"_s), chartMessageStyle());
    QCOMPARE(negative.rangeMin(), -5.0);
    QVERIFY(negative.barRect(0, -5).height() > negative.barRect(1, -2).height());
  }

  // Bars past the categories have no label and a tooltip that starts with an empty line; bar
  // colours repeat after ten.
  void labelsAndTooltips() {
    const auto chart = xyOf(u"x-axis [a, b, c, d, e]\nbar [1, 2, 3, 4, 5]\nbar [6, 7, 8, 9, 10]"_s);
    const ChatMermaidXyChartView view(chart, chartMessageStyle());
    QCOMPARE(view.barValues().size(), 10);
    QCOMPARE(view.categoryLabel(4.7)->shownText(), u"e"_s);
    QVERIFY(!view.categoryLabel(5));
    QVERIFY(!view.categoryLabel(-1));
    QCOMPARE(view.categoryLabel(-0.5)->shownText(), u"a"_s); // truncated toward zero
    QCOMPARE(view.categoryLabels().size(), 5);
    QCOMPARE(view.tooltipItem(1, 2), u"b\n2"_s);
    QCOMPARE(view.tooltipItem(7, 8), u"\n8"_s);
    QCOMPARE(view.barColor(10), view.barColor(0));
    QCOMPARE(view.barColor(2), mermaidChartPalette[2]);
    // Bars are 20 wide, spread with equal room around each, from the y minimum up.
    const QRectF plot = view.plotRect();
    const double slot = plot.width() / 10;
    const QRectF first = view.barRect(0, 1);
    QCOMPARE(first.width(), 20.0);
    QCOMPARE(first.center().x(), plot.left() + slot / 2);
    QCOMPARE(first.bottom(), plot.bottom());
  }

  // A chart wider than its panel scrolls under an 8-high bar, and pointing finds the bar
  // under the pointer wherever it is scrolled to.
  void scrollingAndPointing() {
    const ChatMermaidXyChartView view(xyOf(bars(20)), chartMessageStyle(), 300);
    QVERIFY(view.scrolls());
    QCOMPARE(view.chartViewport().width(), 300 - 32.0);
    QCOMPARE(view.maxScroll(), 500 - 268.0);
    QCOMPARE(view.scrollTrack().height(), 8.0);
    QCOMPARE(view.scrollThumb(0).left(), view.scrollTrack().left());
    QCOMPARE(view.scrollThumb(1e9).right(), view.scrollTrack().right());
    const QRectF viewport = view.chartViewport();
    for (double scroll : {0.0, 100.0, view.maxScroll()})
      for (int i : {0, 9, 19}) {
        const QRectF bar = view.barRect(i, view.barValues()[i]);
        const QPointF at = viewport.topLeft() + bar.center() - QPointF(scroll, 0);
        QCOMPARE(view.barAt(at, scroll), viewport.contains(at) ? i : -1);
      }
    QCOMPARE(view.barAt(viewport.topLeft() + QPointF(5, 5), 0), -1); // in the label room
  }

  void horizontalSwapsTheAxes() {
    const ChatMermaidXyChartView view(xyOf(u"x-axis [alpha, beta]\n"_s + bars(2), true),
                                      chartMessageStyle());
    const QRectF a = view.barRect(0, 1), b = view.barRect(1, 2);
    QCOMPARE(a.height(), 20.0);
    QVERIFY(b.width() > a.width());
    QCOMPARE(a.left(), view.plotRect().left());
    // Categories on the left, right-aligned before the plot; values along the bottom.
    const auto& label = view.categoryLabels().first();
    QCOMPARE(label.topLeft.x() + label.text.width(), view.plotRect().left() - 6);
    for (const auto& value : view.valueLabels())
      QCOMPARE(value.topLeft.y(), view.plotRect().bottom() + 6);
  }

  // Line series are drawn over the chart: a line through value i at group i's centre with a dot
  // on each value, in the palette's entries after the bars'. Their values take part in the groups
  // and in the range, alone or beside bars.
  void linesAreDrawn_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("bars");
    QTest::newRow("lines only") << u"line [3, 9, 5]\nline [1, 2]"_s << 0;
    QTest::newRow("a line beside bars") << u"bar [2, 4, 1]\nline [5, 1.5, 8, 3]"_s << 3;
  }
  void linesAreDrawn() {
    QFETCH(QString, body);
    QFETCH(int, bars);
    const auto chart = xyOf(body);
    QVERIFY(chart);
    const ChatMermaidXyChartView view(chart, chartMessageStyle());
    QVERIFY(!view.empty());
    QCOMPARE(view.barValues().size(), qsizetype(bars));
    qsizetype groups = bars;
    double highest = 0;
    for (const QList<double>& series : chart->lineSeries) {
      groups = std::max(groups, series.size());
      for (double v : series)
        highest = std::max(highest, v);
    }
    QCOMPARE(view.chartBoxSize().width(), ChatMermaidXyChartView::chartLength(groups));
    QVERIFY(view.rangeMax() >= highest);

    const QImage image = renderScene(view);
    const QRectF plot = view.plotRect();
    const QPointF origin = view.chartViewport().topLeft();
    // The colour at or right next to `p` (a 2-pixel line need not cover the pixel `p` rounds to).
    const auto near = [&image](QPointF p, QRgb color) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QRgb a = image.pixel(p.toPoint() + QPoint(dx, dy));
          if (std::abs(qRed(a) - qRed(color)) + std::abs(qGreen(a) - qGreen(color)) +
                  std::abs(qBlue(a) - qBlue(color)) <=
              60)
            return true;
        }
      return false;
    };
    for (int s = 0; s < int(chart->lineSeries.size()); ++s) {
      const QRgb color = mermaidChartPalette[(bars + s) % 10];
      QList<QPointF> points;
      const QList<double>& values = chart->lineSeries[s];
      for (int i = 0; i < int(values.size()); ++i) {
        const double t = (values[i] - view.rangeMin()) / (view.rangeMax() - view.rangeMin());
        points << origin + QPointF(plot.left() + plot.width() / double(groups) * (i + 0.5),
                                   plot.bottom() - t * plot.height());
      }
      for (const QPointF& p : points)
        QVERIFY2(
            near(p, color),
            qPrintable(QStringLiteral("dot of line %1 at %2,%3").arg(s).arg(p.x()).arg(p.y())));
      for (int i = 1; i < points.size(); ++i) {
        const QPointF middle = (points[i - 1] + points[i]) / 2;
        QVERIFY2(
            near(middle, color),
            qPrintable(QStringLiteral("line %1 at %2,%3").arg(s).arg(middle.x()).arg(middle.y())));
      }
    }
  }

  void paintsLightAndDark() {
    const ChatMermaidXyChartView view(xyOf(u"title \"T\"\n"_s + bars(3)), chartMessageStyle());
    for (quint32 bg : {0xFFFFFFFFu, 0xFF111827u}) {
      const QImage image = renderScene(view, bg);
      const QRectF bar = view.barRect(0, 1).translated(view.chartViewport().topLeft());
      QCOMPARE(image.pixel(bar.center().toPoint()), mermaidChartPalette[0]);
    }
  }
};

YORB_TEST(ChatMermaidXyChartViewTest)
#include "ChatMermaidXyChartViewTest.moc"
