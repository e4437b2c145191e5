/*
 * Checks where a quadrant chart puts its points, axis names and quadrant names, and which colours
 * it paints. Bodies are parsed from Mermaid text and laid out by a view of fixed width. Most
 * checks read the view's boxes relative to its plot rectangle, so they hold wherever the plot
 * starts; clipping and quadrant colours are checked on a rendered image, since the boxes cannot
 * show them.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidQuadrantView.h"
#include "diagrams/paint/DiagramText.h"

#include <QGuiApplication>
#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

// Adds the header line, so callers pass just the statements below it.
std::shared_ptr<const ChatMermaidQuadrantChart> quadrantOf(const QString& body) {
  return chartOf<ChatMermaidQuadrantChart>(u"quadrantChart\n"_s + body);
}

} // namespace

class ChatMermaidQuadrantViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  // Points sit on their coordinates, y upwards; a label past the plot's edge is clipped away.
  void pointsOnTheEdges() {
    const auto chart = quadrantOf(u"O: [0, 0]\nC: [1, 1]\nM: [0.5, 0.5]"_s);
    QVERIFY(chart);
    const ChatMermaidQuadrantView view(chart, chartMessageStyle(), 500);
    const QRectF plot = view.plot();
    QCOMPARE(plot.size(), QSizeF(280, 280));
    const auto& points = view.points();
    // Chart y grows upwards and screen y downwards, so [0, 0] lands on the bottom left corner and
    // [1, 1] on the top right.
    QCOMPARE(points[0].dot.center(), plot.bottomLeft());
    QCOMPARE(points[0].dot.size(), QSizeF(9, 9));
    QCOMPARE(points[1].dot.center(), plot.topRight());
    // This label starts at or beyond the plot's right edge, so clipping to the plot must hide it
    // completely.
    QVERIFY(points[1].label.box.left() >= plot.right());
    QCOMPARE(points[2].dot.center(), plot.center());
    // The label starts 6.5 right of the point: 4.5 for half the dot and 2 of space.
    QCOMPARE(points[2].label.box.topLeft(), plot.center() + QPointF(6.5, -8));
    // Nothing of the corner point's label shows outside the plot.
    const QImage image = renderScene(view);
    // The strip starts 2 right of the plot and covers rows 10 to 3 above its top. The corner
    // label's box starts 8 above that top, so unclipped text could show here.
    const QRect right(int(plot.right()) + 2, int(plot.top()) - 10, 60, 8);
    for (int x = right.left(); x <= right.right(); ++x)
      for (int y = right.top(); y <= right.bottom(); ++y)
        QCOMPARE(image.pixel(x, y), 0xFFFFFFFFu);
  }

  void axisNames_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("yText");
    QTest::addColumn<bool>("xRow");
    // Two y ends are joined by an arrow in one name, and a lone low end stands by itself.
    QTest::newRow("both y ends") << "y-axis Low --> High\nA: [0.2, 0.2]"
                                 << "Low → High" << false;
    QTest::newRow("bottom only") << "y-axis Low\nA: [0.2, 0.2]"
                                 << "Low" << false;
    QTest::newRow("none") << "x-axis Cheap --> Dear\nA: [0.2, 0.2]"
                          << "" << true;
  }
  void axisNames() {
    QFETCH(QString, body);
    QFETCH(QString, yText);
    QFETCH(bool, xRow);
    const auto chart = quadrantOf(body);
    QVERIFY(chart);
    QCOMPARE(ChatMermaidQuadrantView::yAxisText(*chart), yText);
    const ChatMermaidQuadrantView view(chart, chartMessageStyle(), 500);
    // The column keeps its 22 pixels whether or not it has a name, so the plot does not move.
    QCOMPARE(view.plot().left() - view.yAxisColumn().left(), 22.0);
    QCOMPARE(view.yAxisLabel().has_value(), !yText.isEmpty());
    // The label is absent when there is no name, so it is read only after this test.
    if (view.yAxisLabel()) QCOMPARE(view.yAxisLabel()->layout.shownText(), yText);
    QCOMPARE(view.xAxisLeft().has_value(), xRow);
    if (xRow) {
      QCOMPARE(view.xAxisLeft()->box.top(), view.plot().bottom() + 6);
      QCOMPARE(view.xAxisRight()->box.right(), view.plot().right());
    } else {
      // No row and no 6-pixel gap.
      QCOMPARE(view.size().height(), view.plot().bottom() + 16);
    }
  }

  void paletteAndQuadrantColours() {
    QCOMPARE(ChatMermaidQuadrantView::pointColor(8), 0xFFDC2626u);
    QCOMPARE(ChatMermaidQuadrantView::pointColor(7), 0xFF4D7C0Fu);
    const auto chart = quadrantOf(u"quadrant-1 Expand\nA: [0.9, 0.1]"_s);
    const ChatMermaidQuadrantView view(chart, chartMessageStyle(), 400);
    // In a plot of 280 the quadrants meet at 140, so (20, 120) lies in the upper left one and
    // (200, 250) in the lower right, clear of A's dot centred at x = 252.
    const QPoint topLeft = (view.plot().topLeft() + QPointF(20, 120)).toPoint();
    const QPoint bottomRight = (view.plot().topLeft() + QPointF(200, 250)).toPoint();
    // The same pastel quadrants on a light and on a dark message.
    for (quint32 background : {0xFFFFFFFFu, 0xFF111827u}) {
      const QImage image = renderScene(view, background);
      QCOMPARE(image.pixel(topLeft), 0xFFE3F2FDu);
      QCOMPARE(image.pixel(bottomRight), 0xFFF3E5F5u);
    }
    QVERIFY(!ChatMermaidQuadrantPainter(1).shouldRepaint(ChatMermaidQuadrantPainter(1)));
    QVERIFY(ChatMermaidQuadrantPainter(1).shouldRepaint(ChatMermaidQuadrantPainter(2)));
  }

  void longQuadrantNameEndsInAnEllipsis() {
    const auto chart = quadrantOf(
        u"quadrant-2 A name far too long to be shown on two lines of a quadrant of the plot\n"_s);
    QVERIFY(chart);
    const ChatMermaidQuadrantView view(chart, chartMessageStyle(), 400);
    // One name was given, so there is one entry; unnamed quadrants add none.
    QCOMPARE(view.quadrantNames().size(), 1);
    const DiagramTextLayout& name = view.quadrantNames().first().layout;
    // The name is held to two lines, and what does not fit is replaced by the ellipsis.
    QCOMPARE(name.lineCount(), 2);
    QVERIFY(name.shownText().endsWith(u"…"_s));
    // Quadrant 2 is the upper left one, so its name box shares the plot's left edge and starts 8
    // below its top.
    QCOMPARE(view.quadrantNames().first().box.topLeft(), view.plot().topLeft() + QPointF(0, 8));
  }
};

YORB_TEST(ChatMermaidQuadrantViewTest)
#include "ChatMermaidQuadrantViewTest.moc"
