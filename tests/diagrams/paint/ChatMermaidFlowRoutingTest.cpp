/*
 * Tests how flowchart edges get their lines and where their labels end up, from the points of a
 * single route up to a whole computed layout. Most tests place the boxes by hand, so expected
 * points are literals, while label sizes come from measureEdgeLabel because they depend on the
 * font. A second placement made of plain loops is the reference that placeEdgeLabels must match
 * exactly on random input. The last tests go through parsed chart text and the full layout
 * computation.
 */
#include "TestRegistry.h"

#include "FlowLayoutTestSupport.h"

#include "diagrams/paint/ChatMermaidFlowRouting.h"
#include "diagrams/paint/DiagramText.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
using Dir = ChatMermaidFlowDirection;
using Points = QList<QPointF>;

namespace {

ChatMermaidFlowEdge edge(const QString& from, const QString& to,
                         std::optional<QString> label = std::nullopt) {
  ChatMermaidFlowEdge e;
  e.from = from;
  e.to = to;
  e.label = std::move(label);
  return e;
}

ChatMermaidEdgeRoute route(Dir d, const QRectF& s, const QRectF& t, int lane = 0,
                           std::optional<QString> label = u"yes"_s, double bottom = 0,
                           double right = 0) {
  return routeFlowEdge(lane, d, edge(u"S"_s, u"T"_s, std::move(label)), edgeLabelStyle(), s, bottom,
                       right, t, Qt::LeftToRight);
}

QSizeF yesSize() {
  return measureEdgeLabel(u"yes"_s, edgeLabelStyle(), Qt::LeftToRight);
}

QRectF centred(QPointF c, QSizeF s) {
  return QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
}

// Gap between the label and the nearest segment, 0 where they touch or overlap. A segment counts
// as its bounding rectangle, which is exact for horizontal and vertical lines. With dx 3 and dy 4
// the gap is 5; fewer than two points give infinity.
double plainDistance(const QRectF& label, const Points& points) {
  double best = qInf();
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    const QRectF seg = QRectF(points[i], points[i + 1]).normalized();
    const double dx = std::max({0.0, seg.left() - label.right(), label.left() - seg.right()});
    const double dy = std::max({0.0, seg.top() - label.bottom(), label.top() - seg.bottom()});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

// Nine candidates a segment: the middle first, then the quarter points, each on the line and then
// beside it with a gap of 6. From (0, 0) to (100, 0) with a 40 × 20 label the first three are (50,
// 0), (50, -16) and (50, 16). The order matters, because plainPlace keeps the earlier of two equal
// costs.
Points plainAlong(const Points& points, QSizeF size) {
  Points out;
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    const QPointF a = points[i], b = points[i + 1];
    const bool horizontal = std::abs(a.y() - b.y()) < std::abs(a.x() - b.x());
    for (const double f : {0.5, 0.25, 0.75}) {
      const QPointF p = a + (b - a) * f;
      out << p;
      if (horizontal)
        out << QPointF(p.x(), p.y() - size.height() / 2 - 6)
            << QPointF(p.x(), p.y() + size.height() / 2 + 6);
      else
        out << QPointF(p.x() + size.width() / 2 + 6, p.y())
            << QPointF(p.x() - size.width() / 2 - 6, p.y());
    }
  }
  return out;
}

// The placement as first written: every obstacle, every placed label and every other route's
// segment, for every candidate.
QList<ChatMermaidEdgeRoute> plainPlace(QList<ChatMermaidEdgeRoute> routes,
                                       const QList<QRectF>& obstacles) {
  QList<QRectF> placed;
  for (qsizetype n = 0; n < routes.size(); ++n) {
    ChatMermaidEdgeRoute& r = routes[n];
    // A route without a label keeps its centre and takes no room in placed. Its line still counts
    // against the other labels.
    if (r.labelSize.isEmpty()) continue;
    const QPointF origin = r.labelCenter;
    QPointF best = origin;
    double bestCost = qInf();
    const bool routed = r.points.size() >= 2;
    Points candidates;
    for (const QPointF& c : labelCandidates(origin, r.labelSize))
      candidates << c;
    if (routed) candidates << plainAlong(r.points, r.labelSize);
    for (const QPointF& c : candidates) {
      const QRectF l = centred(c, r.labelSize);
      // Distance weighs little: moving 100 away costs 1, as much as one square unit of overlap.
      // The order of the terms matters, since a floating-point sum can change in its last bits
      // when reordered and the comparison with placeEdgeLabels is exact.
      double cost = overlapArea(l, obstacles, 6) + overlapArea(l, placed, 3) +
                    0.01 * std::hypot(c.x() - origin.x(), c.y() - origin.y());
      if (routed) {
        // A horizontal or vertical segment has no area of its own. overlapArea widens it by 3 on
        // each side, so a label pays for coming within 3 of another route's line.
        QList<QRectF> lines;
        for (qsizetype o = 0; o < routes.size(); ++o)
          for (qsizetype i = 0; o != n && i + 1 < routes[o].points.size(); ++i)
            lines << QRectF(routes[o].points[i], routes[o].points[i + 1]).normalized();
        // The label's own line holds it close instead of pushing it off: a gap of up to 6 is free
        // and each unit beyond costs 40, so a gap of 10 adds 160.
        cost += overlapArea(l, lines, 3) + 40 * std::max(0.0, plainDistance(l, r.points) - 6);
      }
      if (cost < bestCost) {
        bestCost = cost;
        best = c;
      }
      // Any move away from the origin adds to the cost, so 0 is reached only at the origin itself
      // and no later candidate could be cheaper.
      if (cost == 0) break;
    }
    r.labelCenter = best;
    placed << centred(best, r.labelSize);
  }
  return routes;
}

} // namespace

// Qt Test finds the tests as private slots. Because Q_OBJECT stands in a .cpp file, the generated
// .moc has to be included after the class.
class ChatMermaidFlowRoutingTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A missing label and an empty one both measure 0 × 0. Other text is laid out within a width of
  // 220 and then padded by 10 across and 6 down.
  void edgeLabelSize() {
    QCOMPARE(measureEdgeLabel(std::nullopt, edgeLabelStyle(), Qt::LeftToRight), QSizeF(0, 0));
    QCOMPARE(measureEdgeLabel(QString(), edgeLabelStyle(), Qt::LeftToRight), QSizeF(0, 0));
    DiagramTextOptions o;
    o.maxWidth = 220;
    o.align = DiagramTextAlign::center;
    const DiagramTextLayout t = DiagramText::layout(u"yes"_s, edgeLabelStyle(), o);
    QCOMPARE(yesSize(), QSizeF(t.width() + 10, t.height() + 6));
  }

  void topDownRoutes() {
    const QRectF a(100, 0, 80, 40);
    const QSizeF size = yesSize();
    // Equal centres: straight down, the label 6 right of the line.
    const ChatMermaidEdgeRoute straight = route(Dir::topDown, a, QRectF(100, 100, 80, 40));
    QCOMPARE(straight.points, (Points{{140, 40}, {140, 100}}));
    QCOMPARE(straight.labelCenter, QPointF(146 + size.width() / 2, 70));
    QCOMPARE(straight.labelSize, size);
    // Apart: an elbow at the middle height, the label above it.
    const ChatMermaidEdgeRoute elbow = route(Dir::topDown, a, QRectF(400, 100, 80, 40));
    QCOMPARE(elbow.points, (Points{{140, 40}, {140, 70}, {440, 70}, {440, 100}}));
    QCOMPARE(elbow.labelCenter, QPointF(290, 64 - size.height() / 2));
    // Bottom to top leaves through the top.
    const ChatMermaidEdgeRoute up = route(Dir::bottomTop, QRectF(100, 100, 80, 40), a);
    QCOMPARE(up.points, (Points{{140, 100}, {140, 40}}));
    // Against the flow: out of the right side, along x = R + 46 + 34 × lane.
    const ChatMermaidEdgeRoute back =
        route(Dir::topDown, QRectF(100, 200, 80, 40), a, 1, std::nullopt, 0, 300);
    // With R = 300 and lane 1 the line runs at 300 + 46 + 34 = 380. There is no label, yet
    // labelCenter is still set, 6 right of the line and halfway between y 220 and 20.
    QCOMPARE(back.points, (Points{{180, 220}, {380, 220}, {380, 20}, {180, 20}}));
    QCOMPARE(back.labelCenter, QPointF(386, 120));
    QCOMPARE(back.labelSize, QSizeF(0, 0));
  }

  void leftRightRoutes() {
    const QRectF a(0, 100, 80, 40);
    const ChatMermaidEdgeRoute straight = route(Dir::leftRight, a, QRectF(200, 100, 80, 40));
    QCOMPARE(straight.points, (Points{{80, 120}, {200, 120}}));
    const ChatMermaidEdgeRoute elbow = route(Dir::rightLeft, QRectF(200, 0, 80, 40), a);
    QCOMPARE(elbow.points, (Points{{200, 20}, {140, 20}, {140, 120}, {80, 120}}));
    // Against the flow: out of the bottom, along y = B + 38 + 30 × lane, the label below.
    const ChatMermaidEdgeRoute back =
        route(Dir::leftRight, QRectF(200, 100, 80, 40), a, 2, u"yes"_s, 500, 0);
    QCOMPARE(back.points, (Points{{240, 140}, {240, 598}, {40, 598}, {40, 140}}));
    QCOMPARE(back.labelCenter, QPointF(140, 604 + yesSize().height() / 2));
  }

  void selfLoop() {
    const QRectF box(0, 0, 80, 40);
    const ChatMermaidEdgeRoute loop =
        routeFlowEdge(0, Dir::topDown, edge(u"A"_s, u"A"_s, u"again"_s), edgeLabelStyle(), box, 0,
                      0, box, Qt::LeftToRight);
    QCOMPARE(loop.points, (Points{{80, 12}, {110, 12}, {110, 28}, {80, 28}}));
    const QSizeF size = measureEdgeLabel(u"again"_s, edgeLabelStyle(), Qt::LeftToRight);
    QCOMPARE(loop.labelCenter, QPointF(116 + size.width() / 2, 20));
  }

  void detourLanes() {
    // C → A and D → B overlap: lanes 0 and 1; E → D starts more than 24 after both end.
    const auto chart = flowchartOf(
        u"flowchart TD\nA\nB\nC\nD\nE\nF\nC --> A\nD --> B\nF --> E\nA --> C\nX --> A"_s);
    QVERIFY(chart);
    ChatMermaidBoxMap map;
    const double ys[] = {0, 50, 100, 150, 300, 350};
    for (int i = 0; i < 6; ++i)
      map.insert(chart->nodes[i].id, QRectF(0, ys[i], 80, 40));
    // The keys are edge positions in the chart. Edge 3, A → C, runs with the flow and edge 4
    // starts at X, which has no box in the map, so neither gets a lane. Edge 2 lies well below the
    // first two and can use lane 0 again.
    const QHash<int, int> lanes = assignDetourLanes(*chart, map);
    QCOMPARE(lanes.size(), 3);
    QCOMPARE(lanes.value(0), 0);
    QCOMPARE(lanes.value(1), 1);
    QCOMPARE(lanes.value(2), 0);
  }

  void labelPositions() {
    const QSizeF size(40, 20);
    QCOMPARE(labelRightOf({}, QSizeF(), 10, 10), QPointF(16, 10));
    QCOMPARE(labelAbove({}, QSizeF(), 10, 10), QPointF(10, 4));
    QCOMPARE(labelBelow({}, QSizeF(), 10, 10), QPointF(10, 16));
    // A box overlapping the label's span pushes it clear.
    QCOMPARE(labelRightOf({QRectF(0, 0, 100, 30)}, size, 10, 20), QPointF(106 + 20, 20));
    // Here the first number is the line's y and the second the label's centre x, hence 50 in both
    // results. Above, the label ends 6 over the box's top at 50; below, it starts 6 under the
    // box's bottom at 80.
    QCOMPARE(labelAbove({QRectF(0, 50, 100, 30)}, size, 100, 50), QPointF(50, 44 - 10));
    QCOMPARE(labelBelow({QRectF(0, 50, 100, 30)}, size, 60, 50), QPointF(50, 86 + 10));
  }

  void placement() {
    const QSizeF size(40, 20);
    ChatMermaidEdgeRoute free;
    free.labelCenter = QPointF(500, 500);
    free.labelSize = size;
    ChatMermaidEdgeRoute onNode = free;
    onNode.labelCenter = QPointF(50, 50);
    ChatMermaidEdgeRoute none;
    none.labelCenter = QPointF(50, 50);
    const QList<QRectF> obstacles{QRectF(0, 0, 100, 100)};
    const auto placed = placeEdgeLabels({free, onNode, none}, obstacles);
    QCOMPARE(placed[0].labelCenter, QPointF(500, 500)); // touches nothing: stays
    QCOMPARE(placed[2].labelCenter, QPointF(50, 50));   // no label: untouched
    const QPointF moved = placed[1].labelCenter;
    QVERIFY(moved != QPointF(50, 50));
    QCOMPARE(overlapArea(centred(moved, size), obstacles, 6), 0.0);
    // Candidates are spaced by the label size plus 6, here 46 and 26. One step right puts the
    // label's left edge at 76, still over the box; two steps put it at 122, past 100 + 6.
    QCOMPARE(moved, QPointF(50 + 2 * 46, 50)); // the nearest clear candidate
    QCOMPARE(labelCandidates(QPointF(0, 0), size)[16], QPointF(-92, 26));
    // Grown by 3, the first box covers x 9 to 20 and y -3 to 8, sharing 1 × 8 with the label; the
    // second covers 2 to 18 both ways, sharing 8 × 8. Area covered by both boxes counts twice.
    QCOMPARE(overlapArea(QRectF(0, 0, 10, 10), {QRectF(12, 0, 5, 5), QRectF(5, 5, 10, 10)}, 3),
             1 * 8 + 8 * 8.0);
  }

  // The placement through the spatial grids chooses what the plain loops choose, bit for bit,
  // drawn routes and their lines included.
  void placementMatchesThePlainLoops() {
    QRandomGenerator random(5);
    for (int round = 0; round < 200; ++round) {
      QList<QRectF> obstacles;
      const int n = int(random.bounded(60));
      for (int i = 0; i < n; ++i)
        // Arbitrary fractions, so that a sum taken in another order would show.
        obstacles << QRectF(random.generateDouble() * 400, random.generateDouble() * 400,
                            1 + random.generateDouble() * 150, 1 + random.generateDouble() * 90);
      QList<ChatMermaidEdgeRoute> routes;
      const int m = int(random.bounded(40));
      for (int i = 0; i < m; ++i) {
        ChatMermaidEdgeRoute r;
        r.labelCenter = QPointF(random.bounded(400), random.bounded(400));
        if (random.bounded(5))
          r.labelSize = QSizeF(10 + random.bounded(100), 16 + random.bounded(30));
        // Most routes are drawn: an orthogonal line of up to five points near the label.
        if (random.bounded(4)) {
          QPointF p(r.labelCenter.x() + random.generateDouble() * 80 - 40,
                    r.labelCenter.y() + random.generateDouble() * 80 - 40);
          r.points << p;
          for (int k = 1 + int(random.bounded(4)); k > 0; --k) {
            const double step = random.generateDouble() * 300 - 150;
            // An odd number of points so far means a horizontal step, so the directions alternate,
            // starting sideways.
            p += r.points.size() % 2 ? QPointF(step, 0) : QPointF(0, step);
            r.points << p;
          }
        }
        routes << r;
      }
      const auto fast = placeEdgeLabels(routes, obstacles);
      const auto plain = plainPlace(routes, obstacles);
      for (int i = 0; i < m; ++i) {
        // Compared with == because QCOMPARE on doubles tolerates small differences, which would
        // hide a sum taken in another order.
        QVERIFY(fast[i].labelCenter.x() == plain[i].labelCenter.x());
        QVERIFY(fast[i].labelCenter.y() == plain[i].labelCenter.y());
      }
    }
  }

  void normalisation() {
    const ChatMermaidFlowLayoutConfig config;
    ChatMermaidBoxMap boxes;
    boxes.insert(u"A"_s, QRectF(500, 300, 80, 40));
    boxes.insert(u"B"_s, QRectF(700, 400, 80, 40));
    ChatMermaidEdgeRoute r;
    r.points = {QPointF(540, 340), QPointF(740, 400)};
    r.labelCenter = QPointF(800, 450);
    r.labelSize = QSizeF(40, 20); // its rectangle reaches x 820 and y 460
    // The contents, label included, span x 500 to 820 and y 300 to 460. Shifting by -458 and -278
    // brings their corner to (42, 22) and the label centre to (342, 172). The far side keeps the
    // same margin: 404 - 42 - 320 = 42.
    const ChatMermaidFlowLayout layout = normaliseFlowLayout(config, boxes, {}, {r});
    QCOMPARE(layout.nodeBoxes().boxAt(0).topLeft(), QPointF(42, 22));
    QCOMPARE(layout.canvasSize(), QSizeF(320 + 4 + 80, 160 + 4 + 40));
    QCOMPARE(layout.edgeRoutes()[0].labelCenter, QPointF(342, 172));
    QCOMPARE(normaliseFlowLayout(config, {}, {}, {}).canvasSize(), QSizeF(80, 40));
  }

  // Through the whole computation: an edge to a subgraph ends on its frame; one to an unknown
  // id has no route.
  void edgesToSubgraphsAndUnknownIds() {
    const auto parsed = flowchartOf(u"flowchart TD\nsubgraph G [Group]\nB\nend\nA --> G"_s);
    QVERIFY(parsed);
    // The extra edge is added to a copy after parsing, so that the chart has an edge whose target
    // is neither a node nor a subgraph.
    ChatMermaidFlowchart chart = *parsed;
    ChatMermaidFlowEdge lost;
    lost.from = u"A"_s;
    lost.to = u"nowhere"_s;
    chart.edges.push_back(lost);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        {}, chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    QCOMPARE(layout.edgeRoutes().size(), 1);
    const QRectF frame = layout.subgraphFrames()[0].frame;
    const QPointF end = layout.edgeRoutes()[0].points.last();
    QVERIFY(qAbs(end.y() - frame.top()) < 1e-9 || qAbs(end.y() - frame.bottom()) < 1e-9);
    QCOMPARE(end.x(), frame.center().x());
  }

  // A → B then B → A is one graph edge, but both edges are routed; the second runs against the
  // flow, around the drawing.
  void bothDirectionsAreRouted() {
    const auto chart = flowchartOf(u"flowchart TD\nA --> B\nB --> A"_s);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        {}, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    QCOMPARE(layout.edgeRoutes().size(), 2);
    QCOMPARE(layout.edgeRoutes()[0].points.size(), 2);
    const QRectF a = *layout.nodeBoxes().box(u"A"_s);
    const Points back = layout.edgeRoutes()[1].points;
    QCOMPARE(back.size(), 4);
    QCOMPARE(back[1].x(), a.right() + 46);
    QCOMPARE(back.last(), QPointF(a.right(), a.center().y()));
  }
};

YORB_TEST(ChatMermaidFlowRoutingTest)
#include "ChatMermaidFlowRoutingTest.moc"
