/*
 * Checks the radar chart's geometry: axis angles, name anchors, ring radii, curve outlines, legend
 * placement and the repaint rule. Charts are parsed from Mermaid text, and most geometry is asked
 * of a painter directly, with the view used for padding and legend. The figures hang together on
 * one radius, half the smaller side less 34, which is 96 for the usual 260 square. Angles start at
 * the top and grow clockwise, because screen y points down.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidRadarView.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidRadarChart> radarOf(const QString& body) {
  return chartOf<ChatMermaidRadarChart>(u"radar-beta\n"_s + body);
}

// Uses an absolute tolerance because sines and cosines leave tiny errors around zero, where a
// relative comparison would fail.
bool near(double a, double b) {
  return std::abs(a - b) < 1e-9;
}

// Fixes the label style and the grid colour, so two painters made here can differ in nothing but
// their chart.
ChatMermaidRadarPainter painterOf(std::shared_ptr<const ChatMermaidRadarChart> chart) {
  return ChatMermaidRadarPainter(std::move(chart),
                                 ChatMermaidRadarView::labelStyle(chartMessageStyle(), 0xFF000000),
                                 0x73000000);
}

} // namespace

class ChatMermaidRadarViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  // Names are anchored 4 past the spoke end by the ±0.3 rule on the cosine and the sine.
  void axisNamesAnchorAtTheSpokeEnds_data() {
    QTest::addColumn<QString>("axes");
    // Per axis: x anchored at the name's start, middle or end (s, m, e) and y at its top,
    // middle or bottom (t, m, b).
    QTest::addColumn<QStringList>("anchors");
    // The three axes point at -90, 30 and 150 degrees. At 30 the cosine is 0.87 and the sine 0.5,
    // both above 0.3, so the name starts at the anchor and hangs below it: "st".
    QTest::newRow("three axes") << "A, B, C" << QStringList{"mb", "st", "et"};
    // At 0 degrees the sine is 0, within 0.3, so the second name is centred vertically: "sm".
    QTest::newRow("four axes") << "A, B, C, D" << QStringList{"mb", "sm", "mt", "em"};
  }
  void axisNamesAnchorAtTheSpokeEnds() {
    QFETCH(QString, axes);
    QFETCH(QStringList, anchors);
    QStringList values;
    // Gives the curve one value per axis: two commas mean three axes and the values 1, 2, 3.
    for (int i = 0; i < int(axes.count(u',')) + 1; ++i)
      values << QString::number(i + 1);
    const auto chart = radarOf(u"axis "_s + axes + u"\ncurve c{"_s + values.join(u", ") + u"}"_s);
    QVERIFY(chart);
    const int n = int(chart->axes.size());
    QCOMPARE(ChatMermaidRadarPainter::angleAt(0, n), -M_PI / 2);
    if (n == 3) {
      // Three axes are 2π/3 apart, and -π/2 + 2π/3 = π/6.
      QVERIFY(near(ChatMermaidRadarPainter::angleAt(1, 3), M_PI / 6));
      QVERIFY(near(ChatMermaidRadarPainter::angleAt(2, 3), 5 * M_PI / 6));
    }
    const auto labels = painterOf(chart).axisLabels(QSizeF(260, 260));
    for (int i = 0; i < n; ++i) {
      // The anchor is taken 4 beyond the radius of 96, measured from the centre of the 260 square.
      const QPointF a = ChatMermaidRadarPainter::pointAt({130, 130}, i, n, 96 + 4);
      const auto& l = labels[i];
      const double tw = l.text.width(), th = l.text.height();
      const QChar hx = anchors[i][0], vy = anchors[i][1];
      // Turns the anchor back into a left edge: the end anchor takes off the full text width, the
      // middle one half of it. The next line does the same with the height.
      const double x = hx == u's' ? a.x() : hx == u'e' ? a.x() - tw : a.x() - tw / 2;
      const double y = vy == u't' ? a.y() : vy == u'b' ? a.y() - th : a.y() - th / 2;
      QVERIFY2(near(l.topLeft.x(), x) && near(l.topLeft.y(), y), qPrintable(QString::number(i)));
    }
  }

  void ringsAndScaledValues() {
    const auto chart = radarOf(u"axis a, b, c\ncurve c{-5, 2.5, 99}\nmax 5\nmin 0\nticks 5"_s);
    QVERIFY(chart);
    const ChatMermaidRadarPainter painter = painterOf(chart);
    const QList<double> radii = painter.ringRadii(ChatMermaidRadarPainter::radiusFor(260));
    QCOMPARE(radii.size(), 5);
    // Five ticks split the radius of 96 evenly into steps of 19.2, with the last ring on the outer
    // edge.
    for (int k = 0; k < 5; ++k)
      QVERIFY(near(radii[k], 19.2 * (k + 1)));
    // Below min: the centre; within: scaled; above max: the outer ring.
    const QPolygonF outline = painter.curveOutline(chart->curves[0], {130, 130}, 96);
    QCOMPARE(outline[0], QPointF(130, 130));
    // 2.5 is half of the range 0 to 5, so the point is half of 96 from the centre.
    QVERIFY(near(QLineF(outline[1], {130, 130}).length(), 48));
    QVERIFY(near(QLineF(outline[2], {130, 130}).length(), 96));

    // min equal to max divides by a range of 1.
    auto flat = std::make_shared<ChatMermaidRadarChart>(*chart);
    flat->min = 2;
    flat->max = 2;
    ChatMermaidRadarCurve curve{u"f"_s, {2.5, 2, 3}, 0};
    const QPolygonF f = painterOf(flat).curveOutline(curve, {0, 0}, 96);
    // With the range taken as 1, 2.5 lies 0.5 above min and reaches 48, while 3 lies a full 1
    // above and reaches 96.
    QVERIFY(near(QLineF(f[0], {0, 0}).length(), 48));
    QVERIFY(near(QLineF(f[2], {0, 0}).length(), 96));
  }

  // A chart squeezed to 68 pixels or less has no radius left and paints nothing; the title and
  // the legend still show.
  void squeezedChartPaintsNothing() {
    const auto chart = radarOf(u"title Skills\naxis a, b, c\ncurve c{1, 2, 3}"_s);
    const ChatMermaidRadarPainter painter = painterOf(chart);
    QVERIFY(!anyPainted(
        paintedImage(QSize(68, 260), [&](QPainter* p) { painter.paint(p, QSizeF(68, 260)); })));
    // Four pixels more leave a radius of 72 / 2 - 34 = 2, which is enough to paint something.
    QVERIFY(anyPainted(
        paintedImage(QSize(72, 260), [&](QPainter* p) { painter.paint(p, QSizeF(72, 260)); })));
    const ChatMermaidRadarView narrow(chart, chartMessageStyle(), 90);
    // A width of 90 less 12 on both sides leaves 66, below the limit of 68; the height stays at
    // 260.
    QCOMPARE(narrow.chartBox().size(), QSizeF(66, 260));
    QCOMPARE(narrow.legend().size(), 1);
  }

  void legendOnlyWhenAsked() {
    const ChatMermaidRadarView shown(radarOf(u"axis a, b, c\ncurve c{1, 2, 3}"_s),
                                     chartMessageStyle(), 400);
    QCOMPARE(shown.legend().size(), 1);
    QCOMPARE(shown.legend().first().box.top(), 12.0 + 260 + 10);
    const ChatMermaidRadarView hidden(
        radarOf(u"axis a, b, c\ncurve c{1, 2, 3}\nshowLegend false"_s), chartMessageStyle(), 400);
    QVERIFY(hidden.legend().isEmpty());
    // Without a legend its gap of 10 goes too, and the bottom padding of 12 follows the chart
    // directly.
    QCOMPARE(hidden.size().height(), 12.0 + 260 + 12);
    QCOMPARE(ChatMermaidRadarPainter::curveColor(8), 0xFF2563EBu);
  }

  void repaintComparesIdentityStyleAndGrid() {
    const auto chart = radarOf(u"axis a, b, c\ncurve c{1, 2, 3}"_s);
    const auto copy = radarOf(u"axis a, b, c\ncurve c{1, 2, 3}"_s);
    QVERIFY(!painterOf(chart).shouldRepaint(painterOf(chart)));
    // The copy was parsed from the same text but is another object, so it repaints.
    QVERIFY(painterOf(chart).shouldRepaint(painterOf(copy)));
    // Chart and grid colour match painterOf here, so the label style alone causes the repaint.
    const ChatMermaidRadarPainter other(chart, chartMessageStyle(), 0x73000000);
    QVERIFY(other.shouldRepaint(painterOf(chart)));
  }
};

YORB_TEST(ChatMermaidRadarViewTest)
#include "ChatMermaidRadarViewTest.moc"
