/*
 * Checks how radar chart text turns into axes, curves, scale and display settings. Apart from
 * splitList, the tests go through chartOf, which puts the radar-beta header before a body, runs
 * the whole parser and hands back the shared chart or null. A curve ends up with one value per
 * axis, so the value tests fix the axes A, B and C and watch where written values land and what
 * fills the rest. The scale and settings rows append lines to a fixed chart, so a difference in
 * the result comes from those lines alone.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidRadar.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

using Values = QList<double>;
// Lets a test data column carry a list of doubles. The macro has to stand at global scope, so it
// comes before the unnamed namespace.
Q_DECLARE_METATYPE(Values)

namespace {

// Returns null when the parser refuses the text. The returned pointer shares ownership of the
// chart, so it stays valid after the local result is gone. The cast is static and relies on the
// radar-beta header to decide the model. If error is given it is always written, with an empty
// string when there is none.
std::shared_ptr<const ChatMermaidRadarChart> chartOf(const QString& body,
                                                     QString* error = nullptr) {
  const ChatMermaidParseResult r = MP::parse(u"radar-beta\n"_s + body);
  if (error) *error = r.error().value_or(QString());
  if (!r.ok()) return nullptr;
  return std::static_pointer_cast<const ChatMermaidRadarChart>(r.diagram());
}

} // namespace

class MermaidRadarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void basicChart() {
    const auto chart = chartOf(u"title Skills\naxis A, B, C\ncurve c1{1, 2, 3}"_s);
    QVERIFY(chart);
    QCOMPARE(chart->title, u"Skills"_s);
    const QList<ChatMermaidRadarAxis> axes = {{"A", "A"}, {"B", "B"}, {"C", "C"}};
    QCOMPARE(chart->axes, axes);
    QCOMPARE(chart->curves, QList<ChatMermaidRadarCurve>({{"c1", {1, 2, 3}, 0}}));
    QCOMPARE(chart->min, 0.0);
    QCOMPARE(chart->max, 3.0);
    QCOMPARE(chart->ticks, 5);
    QCOMPARE(chart->graticule, ChatMermaidRadarGraticule::circle);
    QVERIFY(chart->showLegend);
  }

  // A comma splits only outside quotes, brackets and braces, so c{1, 2} stays one item. A bracket
  // within quotes opens nothing, and a closer without an opener does not stop the next comma from
  // splitting: a]],b} gives a]] and b}.
  void splitList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << " a , b,c " << QStringList{"a", "b", "c"};
    QTest::newRow("brackets and braces")
        << "x[\"l, m\"], c{1, 2}, d[a]{k: 1, j: 2}"
        << QStringList{"x[\"l, m\"]", "c{1, 2}", "d[a]{k: 1, j: 2}"};
    QTest::newRow("quoted comma") << "\"a,b\",c" << QStringList{"\"a,b\"", "c"};
    QTest::newRow("bracket in quotes") << "\"[\",b" << QStringList{"\"[\"", "b"};
    QTest::newRow("stray closers") << "a]],b}" << QStringList{"a]]", "b}"};
    QTest::newRow("empty items dropped") << ",a,,b," << QStringList{"a", "b"};
  }
  void splitList() {
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(MP::splitRadarList(text), items);
  }

  // The first declaration of an id wins: a keeps Alpha when a[Again] follows. An empty label, as
  // in c[] or d[''], falls back to the id. Text with no id before the bracket, or with a closing
  // bracket that was never opened, is no axis.
  void axisLabels() {
    const auto chart =
        chartOf(u"axis a[\"Alpha\"], b [Beta], c[], d['']\naxis a[Again], e\ncurve x{1}"_s);
    QVERIFY(chart);
    const QList<ChatMermaidRadarAxis> axes = {
        {"a", "Alpha"}, {"b", "Beta"}, {"c", "c"}, {"d", "d"}, {"e", "e"}};
    QCOMPARE(chart->axes, axes);
    QVERIFY(!MP::parseRadarAxis(u"[x]"_s));
    QVERIFY(!MP::parseRadarAxis(u"a]"_s));
  }

  // On the axes A, B, C with min 0 unless the body sets another.
  void curveValues_data() {
    QTest::addColumn<QString>("curve");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Values>("values");
    QTest::newRow("positional") << "c1{1, 2, 3}"
                                << "c1" << Values{1, 2, 3};
    // A value that cannot be read is removed before places are given out, so 3 moves up to B and C
    // is filled with min, 0.
    QTest::newRow("unreadable holds no place") << "c1{1, x, 3}"
                                               << "c1" << Values{1, 3, 0};
    QTest::newRow("extra values dropped") << "c1{1, 2, 3, 4}"
                                          << "c1" << Values{1, 2, 3};
    QTest::newRow("keyed") << "c1{C: 5, A: 2, Z: 9}"
                           << "c1" << Values{2, 0, 5};
    QTest::newRow("later key wins") << "c1{A: 1, A: 4}"
                                    << "c1" << Values{4, 0, 0};
    // A: 1: 2 has three parts, B: x no number and C 3 no colon, so only C: 7 is placed.
    QTest::newRow("keyed piece needs two parts") << "c1{A: 1: 2, B: x, C 3, C: 7}"
                                                 << "c1" << Values{0, 0, 7};
    QTest::newRow("label") << "c1[\"Car\"]{1}"
                           << "Car" << Values{1, 0, 0};
    QTest::newRow("empty label") << "c1 [] {1}"
                                 << "c1" << Values{1, 0, 0};
    QTest::newRow("exponent") << "c1{1e1, -2}"
                              << "c1" << Values{10, -2, 0};
  }
  void curveValues() {
    QFETCH(QString, curve);
    QFETCH(QString, label);
    QFETCH(Values, values);
    const auto chart = chartOf(u"axis A, B, C\ncurve "_s + curve);
    QVERIFY(chart);
    QCOMPARE(chart->curves.size(), 1);
    QCOMPARE(chart->curves[0].label, label);
    QCOMPARE(chart->curves[0].values, values);
  }

  void curvesBeforeAxesAndMin() {
    // Values are placed only once all axes are known; min fills the gaps.
    const auto chart = chartOf(u"curve a{B: 4}, b{1}\nmin 2\naxis A, B, C"_s);
    QVERIFY(chart);
    // The 1 in b lies below min 2 and is kept as written, while missing places get 2. The maximum
    // of 4 comes from a.
    QCOMPARE(chart->curves,
             QList<ChatMermaidRadarCurve>({{"a", {2, 4, 2}, 0}, {"b", {1, 2, 2}, 1}}));
    QCOMPARE(chart->min, 2.0);
    QCOMPARE(chart->max, 4.0);
  }

  void scale_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::newRow("data maximum") << "" << 0.0 << 3.0;
    QTest::newRow("explicit maximum") << "max 10" << 0.0 << 10.0;
    QTest::newRow("cleared maximum") << "max 10\nmax abc" << 0.0 << 3.0;
    // The largest value, 3, does not exceed min 3, so the maximum becomes 4, one above min.
    QTest::newRow("all at or below min") << "min 3" << 3.0 << 4.0;
    QTest::newRow("unreadable min") << "min 3\nmin x" << 0.0 << 3.0;
  }
  void scale() {
    QFETCH(QString, lines);
    QFETCH(double, min);
    QFETCH(double, max);
    const auto chart = chartOf(u"axis A, B, C\ncurve c{1, 3, 2}\n"_s + lines);
    QVERIFY(chart);
    QCOMPARE(chart->min, min);
    QCOMPARE(chart->max, max);
  }

  // Zero, negative, fractional and non-numeric ticks give the default of 5. A later graticule word
  // other than polygon goes back to circle, and FALSE turns the legend off while no leaves it on.
  void settings_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<bool>("polygon");
    QTest::addColumn<bool>("legend");
    QTest::newRow("defaults") << "" << 5 << false << true;
    QTest::newRow("ticks") << "ticks 8" << 8 << false << true;
    QTest::newRow("ticks zero") << "ticks 0" << 5 << false << true;
    QTest::newRow("ticks negative") << "ticks -2" << 5 << false << true;
    QTest::newRow("ticks word") << "ticks x" << 5 << false << true;
    QTest::newRow("ticks fraction") << "ticks 2.5" << 5 << false << true;
    QTest::newRow("later ticks win") << "ticks 3\nticks 4" << 4 << false << true;
    QTest::newRow("polygon any case") << "graticule Polygon" << 5 << true << true;
    QTest::newRow("back to circle") << "graticule polygon\ngraticule square" << 5 << false << true;
    QTest::newRow("legend off") << "showLegend FALSE" << 5 << false << false;
    QTest::newRow("legend no") << "showLegend no" << 5 << false << true;
  }
  void settings() {
    QFETCH(QString, lines);
    QFETCH(int, ticks);
    QFETCH(bool, polygon);
    QFETCH(bool, legend);
    const auto chart = chartOf(u"axis A, B, C\ncurve c{1}\n"_s + lines);
    QVERIFY(chart);
    QCOMPARE(chart->ticks, ticks);
    QCOMPARE(chart->graticule == ChatMermaidRadarGraticule::polygon, polygon);
    QCOMPARE(chart->showLegend, legend);
  }

  void rejected_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    const QString error = u"radar requires at least 3 axes and 1 curve"_s;
    QTest::newRow("duplicate axis") << "axis A, A, B\ncurve c{1, 2}" << error;
    QTest::newRow("no curve") << "axis A, B, C" << error;
    QTest::newRow("curve without braces") << "axis A, B, C\ncurve c[1, 2]" << error;
    QTest::newRow("comment") << "axis A, B\n%% axis C\ncurve c{1}" << error;
    // A curve holds one value per axis even if only one is written, so 2000 axes and 1000 curves
    // would mean 2,000,000 values from a short text. The trailing commas only produce empty items,
    // which are dropped.
    QString many = u"axis "_s;
    for (int i = 0; i < 2000; ++i)
      many += u"a"_s + QString::number(i) + u',';
    many += u"\ncurve "_s;
    for (int i = 0; i < 1000; ++i)
      many += u"c{1},"_s;
    QTest::newRow("too many values") << many << "radar chart is too large";
  }
  void rejected() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!chartOf(body, &got));
    QCOMPARE(got, error);
  }
};

YORB_TEST(MermaidRadarTest)
#include "MermaidRadarTest.moc"
