/*
 * Tests the reading of xy charts from the small helpers up to whole diagrams. The range and series
 * helpers are called directly with numbers or text. The axis tests append a bar line to each body,
 * because a chart without data is rejected, and then look at the parsed model. The remaining tests
 * cover titles, series, the derived maximum and the condition for having data.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidXyChart.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

using Values = QList<double>;
// Test columns carry their values through Qt's meta-type system. The macro has to stand at global
// scope, ahead of the functions that use the type.
Q_DECLARE_METATYPE(Values)

namespace {

// Null stands for rejected text, so callers check the pointer first. The cast does not check the
// model's kind, so the header has to be one of an xychart.
std::shared_ptr<const ChatMermaidXyChart> chartOf(const QString& body,
                                                  const QString& header = u"xychart-beta"_s) {
  const ChatMermaidParseResult r = MP::parse(header + u'\n' + body);
  if (!r.ok()) return nullptr;
  return std::static_pointer_cast<const ChatMermaidXyChart>(r.diagram());
}

} // namespace

class MermaidXyChartTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void rangeCategories_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("years") << 2000.0 << 2004.0
                           << QStringList{"2000", "2001", "2002", "2003", "2004"};
    QTest::newRow("step 5") << 0.0 << 25.0 << QStringList{"0", "5", "10", "15", "20", "25"};
    QTest::newRow("step 10") << 0.0 << 100.0 << QStringList{"0",  "10", "20", "30", "40", "50",
                                                            "60", "70", "80", "90", "100"};
    QTest::newRow("step 100") << 0.0 << 1000.0
                              << QStringList{"0",   "100", "200", "300", "400", "500",
                                             "600", "700", "800", "900", "1000"};
    // The step of 11 is 101 / 10 rounded up. The steps reach 99, and the high bound is then added
    // as the last label, which leaves a shorter gap of 2.
    QTest::newRow("ceiling step") << 0.0 << 101.0 << QStringList{"0",  "11", "22", "33", "44", "55",
                                                                 "66", "77", "88", "99", "101"};
    QTest::newRow("fractional high")
        << 0.0 << 7.5 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "7.5"};
    // Steps count from the low bound itself, not from a whole number: 0.5, 1.5, 2.5, then the
    // bound 3.
    QTest::newRow("fractional low") << 0.5 << 3.0 << QStringList{"0.5", "1.5", "2.5", "3"};
    QTest::newRow("equal") << 5.0 << 5.0 << QStringList{"5"};
    // With the high bound below the low one there is a single label, the low bound cut towards
    // zero: -2.7 gives "-2".
    QTest::newRow("reversed truncates low") << -2.7 << -9.0 << QStringList{"-2"};
    // Cutting -0.5 towards zero gives a negative zero, which must be shown without its sign.
    QTest::newRow("negative zero") << -0.5 << -0.5 << QStringList{"0"};
    // The step is lost in the bounds' precision (1e17 + 5 is 1e17): the labels must still end.
    QTest::newRow("huge bounds") << 1e17 << 1e17 + 16
                                 << QStringList{"100000000000000000", "100000000000000000",
                                                "100000000000000020", "100000000000000020",
                                                "100000000000000020"};
  }
  void rangeCategories() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, labels);
    QCOMPARE(MP::xyRangeCategories(low, high), labels);
  }

  void series_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("values");
    QTest::newRow("bracketed") << " [1, 2.5, 3] " << Values{1, 2.5, 3};
    // An unreadable piece keeps its place as 0, so the later values stay aligned with their
    // categories. An empty piece, as in the next row, is removed and the later values move up.
    QTest::newRow("unreadable is zero") << "[1, x, 3]" << Values{1, 0, 3};
    QTest::newRow("empty pieces dropped") << "[1,, 2,]" << Values{1, 2};
    QTest::newRow("no brackets") << "-4, 1e2" << Values{-4, 100};
    QTest::newRow("one bracket only") << "[5" << Values{5};
    QTest::newRow("empty") << "" << Values{};
  }
  void series() {
    QFETCH(QString, text);
    QFETCH(Values, values);
    QCOMPARE(MP::parseXySeries(text), values);
  }

  void xAxis_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("categories");
    QTest::newRow("list") << "x-axis [jan, \"feb\", , mar]" << QStringList{"jan", "feb", "mar"};
    QTest::newRow("title before list") << "x-axis \"Month\" [a,b]" << QStringList{"a", "b"};
    // A list that is never closed gives no categories, but the chart as a whole is still accepted.
    QTest::newRow("no closing bracket") << "x-axis [a, b" << QStringList{};
    QTest::newRow("later list replaces") << "x-axis [a]\nx-axis [b, c]" << QStringList{"b", "c"};
    QTest::newRow("range") << "x-axis years 2000 --> 2002" << QStringList{"2000", "2001", "2002"};
    QTest::newRow("range without title word") << "x-axis 1 --> 3" << QStringList{"1", "2", "3"};
    // The word next to the arrow is the low bound, here "x", which reads as 0; the "t" before it
    // is the title.
    QTest::newRow("unreadable bound is zero") << "x-axis t x --> 2" << QStringList{"0", "1", "2"};
    QTest::newRow("title alone") << "x-axis Months" << QStringList{};
  }
  void xAxis() {
    QFETCH(QString, body);
    QFETCH(QStringList, categories);
    const auto chart = chartOf(body + u"\nbar [1]"_s);
    QVERIFY(chart);
    QCOMPARE(chart->categories, categories);
  }

  void yAxis_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    // The bars are 1 and 2: a maximum not above 0 becomes 1.15 * 2.
    QTest::newRow("title and range") << "y-axis Revenue 0 --> 5000"
                                     << "Revenue" << 0.0 << 5000.0;
    QTest::newRow("quoted word and range") << "y-axis \"Rev\" 10 --> 90"
                                           << "Rev" << 10.0 << 90.0;
    // A later y-axis line changes only what it states, so the title of the first survives.
    QTest::newRow("range keeps title") << "y-axis Revenue\ny-axis 10 --> 90"
                                       << "Revenue" << 10.0 << 90.0;
    QTest::newRow("quoted title with blanks") << "y-axis \"Revenue (in $)\" 500"
                                              << "Revenue (in $)" << 0.0 << 500.0;
    QTest::newRow("quoted title alone") << "y-axis \"A B\""
                                        << "A B" << 0.0 << 2.3;
    QTest::newRow("title only") << "y-axis Revenue"
                                << "Revenue" << 0.0 << 2.3;
    // Without quotes the title is the first word alone and the last word is the maximum; "in k" is
    // dropped.
    QTest::newRow("title and maximum") << "y-axis Revenue in k 800"
                                       << "Revenue" << 0.0 << 800.0;
    QTest::newRow("unreadable maximum") << "y-axis Revenue k"
                                        << "Revenue" << 0.0 << 2.3;
    QTest::newRow("nothing after keyword") << "y-axis Revenue\ny-axis"
                                           << "Revenue" << 0.0 << 2.3;
    // The maximum of -1 is not above 0 and is replaced by the one taken from the bars, 1.15 * 2 =
    // 2.3, while the minimum of -5 stays.
    QTest::newRow("negative range") << "y-axis t -5 --> -1"
                                    << "t" << -5.0 << 2.3;
  }
  void yAxis() {
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    const auto chart = chartOf(body + u"\nbar [1, 2]"_s);
    QVERIFY(chart);
    QCOMPARE(chart->yAxisTitle, title);
    QCOMPARE(chart->yMin, yMin);
    QCOMPARE(chart->yMax, yMax);
  }

  void chart() {
    const auto chart = chartOf(u"title \"Sales Revenue\"\n"
                               u"%% bar [100]\n"
                               u"x-axis [jan, feb, mar]\n"
                               u"bar [3, 10, 4]\n"
                               u"line [2, 8]\n"
                               u"line"_s,
                               u"xychart-beta horizontal"_s);
    QVERIFY(chart);
    QCOMPARE(chart->title, u"Sales Revenue"_s);
    QVERIFY(chart->horizontal);
    QCOMPARE(chart->barSeries, QList<Values>{Values({3, 10, 4})});
    // Series are not padded to the three categories, and a bare "line" still adds an empty series.
    QCOMPARE(chart->lineSeries, (QList<Values>{Values({2, 8}), Values()}));
    // 1.15 times the largest value, 10. Had the commented-out bar of 100 been read, this would be
    // 115.
    QCOMPARE(chart->yMax, 11.5);
    QCOMPARE(chart->yMin, 0.0);
  }

  void validity_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ok");
    // A series counts as data even when it has no values.
    QTest::newRow("lone bar") << "bar" << true;
    QTest::newRow("categories only") << "x-axis [a]" << true;
    // The unclosed list leaves the categories empty, so only a title and a range remain, and
    // neither counts as data.
    QTest::newRow("title and axes only") << "title T\ny-axis v 0 --> 5\nx-axis [a" << false;
  }
  void validity() {
    QFETCH(QString, body);
    QFETCH(bool, ok);
    const auto r = MP::parse(u"xychart\n"_s + body);
    QCOMPARE(r.ok(), ok);
    if (!ok) QCOMPARE(*r.error(), u"xychart: no data found"_s);
  }

  void emptySeriesLeaveMaximum() {
    const auto chart = chartOf(u"x-axis [a]\nbar []"_s);
    QVERIFY(chart);
    // Without any value there is nothing to scale, so the maximum remains 0.
    QCOMPARE(chart->yMax, 0.0);
  }
};

YORB_TEST(MermaidXyChartTest)
#include "MermaidXyChartTest.moc"
