/*
 * Tests the finished flowchart view at three levels: the size and scales it reports for zooming,
 * the geometry of the markers at edge ends, and the chips and pixels it produces. The pixel tests
 * render the view at scale 1 and take their sample positions from the view's own layout, not from
 * fixed coordinates. The font is pinned before the first test, because box sizes, and with them
 * those positions, follow from text metrics.
 */
#include "TestRegistry.h"

#include "FlowLayoutTestSupport.h"

#include "diagrams/paint/ChatMermaidFlowPainters.h"
#include "diagrams/paint/ChatMermaidFlowchartView.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/paint/DiagramText.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
using Style = ChatMermaidEdgeStyle;
using Points = QList<QPointF>;

namespace {

DiagramTextStyle messageStyle() {
  DiagramTextStyle s;
  s.families = {u"DejaVu Sans"_s};
  s.fontSize = 13;
  return s;
}

std::shared_ptr<const ChatMermaidFlowchartView> viewOf(const QString& text) {
  return std::make_shared<ChatMermaidFlowchartView>(flowchartOf(text), messageStyle(),
                                                    Qt::LeftToRight);
}

// At scale 1 one image pixel is one layout unit, which lets the tests use layout coordinates as
// pixel positions.
QImage render(const ChatMermaidFlowchartView& view, quint32 background) {
  QImage image = renderDiagramScene(view, {background, std::nullopt, {}}, 1.0);
  image.setDevicePixelRatio(1.0);
  return image;
}

// An unknown id gives an empty rectangle at the origin and no failure here, so the caller would
// read pixels near the top left corner.
QRectF nodeBox(const ChatMermaidFlowchartView& view, const QString& id) {
  return view.layout().nodeBoxes().box(id).value_or(QRectF());
}

} // namespace

class ChatMermaidFlowchartViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this once before the other slots. The cache is cleared after the font change, so
  // that no text measured with the earlier font is used again.
  void initTestCase() {
    // Node labels use the ambient font: pin it like the message font.
    QGuiApplication::setFont(QFont(u"DejaVu Sans"_s));
    DiagramText::clearCache();
  }

  void viewportAndScales_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tall");
    QTest::newRow("short chart: its own height") << u"flowchart TD\nA --> B"_s << false;
    QString chain = u"flowchart TD\n"_s;
    for (int i = 0; i < 14; ++i)
      chain += u"n%1 --> n%2\n"_s.arg(i).arg(i + 1);
    QTest::newRow("tall chart: 360") << chain << true;
  }
  void viewportAndScales() {
    QFETCH(QString, text);
    QFETCH(bool, tall);
    const auto view = viewOf(text);
    const auto zoom = view->zoomSpec();
    QVERIFY(zoom);
    const double h = view->size().height();
    QCOMPARE(h > 360, tall);
    // The viewport height is the smaller of the chart's height and 360. The scale limits are the
    // same for both charts.
    QCOMPARE(zoom->viewportHeight, tall ? 360.0 : h);
    QCOMPARE(zoom->minScale, 0.8);
    QCOMPARE(zoom->maxScale, 2.2);
    QCOMPARE(view->size(), view->layout().canvasSize());
  }

  void edgeMarkers_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<Points>("points");
    QTest::addColumn<int>("kind"); // -1: no marker
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("halfWidth");
    const Points right{{0, 10}, {100, 10}};
    const Points down{{10, 0}, {10, 100}};
    const auto row = [&](const char* name, Style s, Points p, int kind, double w, double f,
                         double g) { QTest::newRow(name) << int(s) << p << kind << w << f << g; };
    using K = ChatMermaidEdgeMarker::Kind;
    // Both sizes grow with the stroke: the length is 5.5 and the half width 2.8 times the stroke
    // width, so 1.8 gives 9.9 and 5.04, and 2.6 gives 14.3 and 7.28.
    row("solid arrow", Style::solidArrow, right, int(K::arrowhead), 1.8, 9.9, 5.04);
    row("dashed arrow", Style::dashedArrow, right, int(K::arrowhead), 1.8, 9.9, 5.04);
    row("thick arrow", Style::thickArrow, right, int(K::arrowhead), 2.6, 14.3, 7.28);
    row("circle", Style::circle, right, int(K::circle), 1.8, 9.9, 5.04);
    row("cross", Style::cross, right, int(K::cross), 1.8, 9.9, 5.04);
    row("arrow, downwards", Style::solidArrow, down, int(K::arrowhead), 1.8, 9.9, 5.04);
    row("circle, downwards", Style::circle, down, int(K::circle), 1.8, 9.9, 5.04);
    row("cross, downwards", Style::cross, down, int(K::cross), 1.8, 9.9, 5.04);
    row("solid line: none", Style::solidLine, right, -1, 1.8, 0, 0);
    // The marker takes its direction from the last segment. Where that has no length, or where
    // there is just one point, there is no direction and so no marker.
    row("zero-length last segment: none", Style::solidArrow, Points{{0, 0}, {0, 50}, {0, 50}}, -1,
        1.8, 0, 0);
    row("one point: none", Style::solidArrow, Points{{0, 0}}, -1, 1.8, 0, 0);
  }
  // For an edge running to the right: the tip P, Q = P - f u, the base corners Q -+ g across, the
  // circle of radius g/2 at Q + g/2 along, the cross's strokes from (Qx, Qy - g/2) to
  // (Qx + g/2, Qy + g/2) and from Q to (Qx + g/2, Qy - g/2). Other directions turn with the edge.
  void edgeMarkers() {
    QFETCH(int, style);
    QFETCH(Points, points);
    QFETCH(int, kind);
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(double, halfWidth);
    const Style s = Style(style);
    QCOMPARE(flowEdgeStrokeWidth(s), width);
    const auto marker = flowEdgeMarker(points, s);
    QCOMPARE(marker.has_value(), kind >= 0);
    if (!marker) return;
    QCOMPARE(int(marker->kind), kind);
    QVERIFY(qFuzzyCompare(marker->length, length));
    QVERIFY(qFuzzyCompare(marker->halfWidth, halfWidth));
    const QPointF p = points.last();
    // u is the unit vector along the edge and n is u turned by a quarter, which points down the
    // screen for an edge to the right. The length is measured from the first point, so a row that
    // expects a marker must have exactly two points.
    const QPointF u = (p - points[points.size() - 2]) / QLineF(points[0], p).length();
    const QPointF n(-u.y(), u.x());
    // Local (along, across) coordinates around Q.
    const QPointF q = p - length * u;
    const auto at = [&](double along, double across) { return q + along * u + across * n; };
    const auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 1e-9; };
    const double g = halfWidth;
    switch (marker->kind) {
    case ChatMermaidEdgeMarker::Kind::arrowhead:
      QCOMPARE(marker->triangle.size(), 3);
      QVERIFY(near(marker->triangle[0], p));
      QVERIFY(near(marker->triangle[1], at(0, g)));
      QVERIFY(near(marker->triangle[2], at(0, -g)));
      break;
    case ChatMermaidEdgeMarker::Kind::circle:
      QVERIFY(near(marker->center, at(g / 2, 0)));
      QCOMPARE(marker->radius, g / 2);
      break;
    case ChatMermaidEdgeMarker::Kind::cross:
      QVERIFY(near(marker->stroke1.p1(), at(0, -g / 2)));
      QVERIFY(near(marker->stroke1.p2(), at(g / 2, g / 2)));
      QVERIFY(near(marker->stroke2.p1(), q));
      QVERIFY(near(marker->stroke2.p2(), at(g / 2, -g / 2)));
      break;
    }
  }

  // Node fills: a class fill is kept whatever the theme; unstyled nodes and frames follow the
  // background.
  void fillsFollowTheBackground_data() {
    QTest::addColumn<quint32>("background");
    QTest::addColumn<quint32>("plainFill");
    QTest::addColumn<quint32>("frameFill");
    QTest::newRow("light") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFF7F4ECu;
    QTest::newRow("dark") << 0xFF111827u << 0xFF1F2937u << 0xFF111827u;
  }
  void fillsFollowTheBackground() {
    QFETCH(quint32, background);
    QFETCH(quint32, plainFill);
    QFETCH(quint32, frameFill);
    const auto view = viewOf(u"flowchart TD\nsubgraph G [Group]\nA[Plain]\nend\n"
                             "B[Hot]:::hot\nA --> B\nclassDef hot fill:#ff0000"_s);
    const QImage image = render(*view, background);
    // Four pixels in from the left at middle height lies past the border but before the label
    // text.
    const auto fillAt = [&](const QRectF& box) {
      return image.pixel(int(box.left() + 4), int(box.center().y()));
    };
    QCOMPARE(fillAt(nodeBox(*view, u"A"_s)), plainFill);
    // The class colour is the same in both rows, while the other two fills change with the
    // background.
    QCOMPARE(fillAt(nodeBox(*view, u"B"_s)), 0xFFFF0000u);
    const QRectF frame = view->layout().subgraphFrames().first().frame;
    const QPoint inFrame(int(frame.left() + 5), int(frame.center().y()));
    // Makes sure the sampled point shows the frame itself: A's box, grown by 2 to allow for its
    // border, must not cover it.
    QVERIFY(!nodeBox(*view, u"A"_s).adjusted(-2, -2, 2, 2).contains(inFrame));
    QCOMPARE(image.pixel(inFrame), frameFill);
  }

  // Dashes of 8 in a period of 14 along the edge; a solid arrow has no gaps.
  void dashedEdgesHaveGaps_data() {
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<bool>("gap");
    QTest::newRow("dashed") << u"-.->"_s << true;
    QTest::newRow("solid") << u"-->"_s << false;
  }
  void dashedEdgesHaveGaps() {
    QFETCH(QString, arrow);
    QFETCH(bool, gap);
    const auto view = viewOf(u"flowchart TD\nA "_s + arrow + u" B"_s);
    const ChatMermaidEdgeRoute& route = view->layout().edgeRoutes().first();
    // Two points mean a straight line down, so the samples can all keep the x of the start. The
    // line must be longer than 20 for the farthest sample, at 18, to lie on it.
    QCOMPARE(route.points.size(), 2);
    const QPointF start = route.points.first();
    QVERIFY(route.points.last().y() - start.y() > 20);
    const QImage image = render(*view, 0xFFFFFFFF);
    const auto inkAt = [&](double along) {
      // Ink on the white background the export now carries.
      return qGray(image.pixel(int(start.x()), int(start.y() + along))) < 195;
    };
    QVERIFY(inkAt(4));  // the first dash
    QVERIFY(inkAt(18)); // the second
    // 11 lies between the first dash, 0 to 8, and the second, 14 to 22, so it is blank for a
    // dashed edge and inked for a solid one.
    QCOMPARE(inkAt(11), !gap);
  }

  // Painting only what meets the exposed rectangle drops nothing that shows there: a chart
  // painted tile by tile is the chart painted whole.
  void tiledPaintMatchesWholePaint() {
    const auto view = viewOf(generatedFlowchart(40, u"TD"_s, 7));
    const QImage whole = render(*view, 0xFFFFFFFF);
    QImage tiled(whole.size(), QImage::Format_ARGB32_Premultiplied);
    tiled.fill(QColor(0xFFFFFFFF));
    const int tile = 97;
    for (int y = 0; y < tiled.height(); y += tile)
      for (int x = 0; x < tiled.width(); x += tile) {
        QPainter p(&tiled);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r(x, y, tile, tile);
        p.setClipRect(r);
        // The clip and the exposed rectangle are the same. Anything the view skips although it
        // reaches into the tile leaves a hole there, and drawing beyond the tile cannot cover up a
        // hole in a neighbour.
        view->paint(&p, {0xFFFFFFFF, std::nullopt, QRectF(r)});
      }
    // Images of different formats do not compare equal, so both are converted first.
    QCOMPARE(tiled.convertToFormat(QImage::Format_ARGB32),
             whole.convertToFormat(QImage::Format_ARGB32));
  }

  // Chips: edge labels at the measured label box, as wide as it; titles fill their boxes; an
  // empty label has none.
  void chipsSitOnTheirLabelBoxes() {
    const auto view = viewOf(u"flowchart TD\nsubgraph G [Group title]\nA\nend\n"
                             "A -->|a long label| B\nB --> C"_s);
    QCOMPARE(view->edgeChips().size(), 1);
    const ChatMermaidEdgeRoute* labelled = nullptr;
    for (const ChatMermaidEdgeRoute& r : view->layout().edgeRoutes())
      if (r.edge.label && !r.edge.label->isEmpty()) labelled = &r;
    QVERIFY(labelled);
    const QRectF chip = view->edgeChips().first().box;
    QCOMPARE(chip.width(), labelled->labelSize.width());
    QCOMPARE(chip.left(), labelled->labelCenter.x() - labelled->labelSize.width() / 2);
    QCOMPARE(chip.top(), labelled->labelCenter.y() - labelled->labelSize.height() / 2);
    // The chip shares the label box's top, left and width, but its height may be smaller.
    QVERIFY(chip.height() <= labelled->labelSize.height());
    QCOMPARE(view->titleChips().size(), 1);
    QCOMPARE(view->titleChips().first().box, view->layout().subgraphFrames().first().titleBox);
  }
};

YORB_TEST(ChatMermaidFlowchartViewTest)
#include "ChatMermaidFlowchartViewTest.moc"
