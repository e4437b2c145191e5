/*
 * Checks the layered graph layout through properties of the finished boxes: layer distance,
 * spacing across the flow, straight chains, centred parents, tolerance of odd edges and repeatable
 * results. Most tests fill a Graph by hand or from a seeded generator and pass it through layOut,
 * which turns the returned positions into rectangles. The last one also builds a ProperGraph
 * directly to test the crossing count. Seeds are fixed, so the random graphs are the same on each
 * run.
 */
#include "TestRegistry.h"

#include "diagrams/paint/LayeredLayout.h"

#include <QRandomGenerator>
#include <QRectF>
#include <QtTest/QtTest>

#include <vector>

using namespace yorb::diagrams;

namespace {

struct Graph {
  std::vector<QSizeF> sizes;
  std::vector<std::pair<int, int>> edges;
};

// Nodes are added in index order, and edges refer to them by that index. The returned positions
// are taken as top-left corners in the same order, so each one pairs with the size at its index.
std::vector<QRectF> layOut(const Graph& g, LayeredOrientation orientation) {
  LayeredLayout layout;
  for (const QSizeF& s : g.sizes)
    layout.addNode(s);
  for (const auto& [a, b] : g.edges)
    layout.addEdge(a, b);
  LayeredLayoutConfig config;
  config.orientation = orientation;
  const std::vector<QPointF> positions = layout.run(config);
  std::vector<QRectF> boxes;
  for (std::size_t i = 0; i < positions.size(); ++i)
    boxes.emplace_back(positions[i], g.sizes[i]);
  return boxes;
}

// A random DAG of `n` nodes of mixed sizes, edges forward by up to 6 indices, some duplicated.
Graph randomDag(int n, int edges, quint32 seed) {
  QRandomGenerator random(seed);
  Graph g;
  for (int i = 0; i < n; ++i)
    g.sizes.emplace_back(40 + random.bounded(160), 30 + random.bounded(60));
  for (int e = 0; e < edges; ++e) {
    // The start is at most n - 2 and the end at least one higher, so each edge points forward even
    // after clamping to n - 1, and the graph has no cycle. It needs n of at least 2.
    const int a = int(random.bounded(n - 1));
    const int b = std::min(n - 1, a + 1 + int(random.bounded(6)));
    g.edges.emplace_back(a, b);
    if (e % 7 == 0) g.edges.emplace_back(a, b);
  }
  return g;
}

// Signed distance along one axis, negative when the extents overlap: 0..10 and 15..20 give
// max(-20, 5) = 5, in either order of arguments.
double gapBetween(const QRectF& a, const QRectF& b, bool alongX) {
  return alongX ? std::max(a.left() - b.right(), b.left() - a.right())
                : std::max(a.top() - b.bottom(), b.top() - a.bottom());
}

} // namespace

class LayeredLayoutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void orientationsAndShift_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("top to bottom") << 1;
    QTest::newRow("bottom to top") << 2;
    QTest::newRow("left to right") << 3;
    QTest::newRow("right to left") << 4;
  }
  // Every edge of a DAG points to a later layer, 28 further along the flow; boxes sharing a
  // layer keep 72 apart across it; the drawing starts at the shift (40, 20).
  void orientationsAndShift() {
    QFETCH(int, orientation);
    const auto o = LayeredOrientation(orientation);
    const Graph g = randomDag(60, 90, 11);
    const std::vector<QRectF> boxes = layOut(g, o);
    double minX = 1e9, minY = 1e9;
    for (const QRectF& b : boxes) {
      minX = std::min(minX, b.left());
      minY = std::min(minY, b.top());
    }
    QCOMPARE(minX, 40.0);
    QCOMPARE(minY, 20.0);
    for (const auto& [a, b] : g.edges) {
      const QRectF& u = boxes[std::size_t(a)];
      const QRectF& v = boxes[std::size_t(b)];
      double along = 0;
      switch (o) {
      case LayeredOrientation::topBottom:
        along = v.top() - u.bottom();
        break;
      case LayeredOrientation::bottomTop:
        along = u.top() - v.bottom();
        break;
      case LayeredOrientation::leftRight:
        along = v.left() - u.right();
        break;
      case LayeredOrientation::rightLeft:
        along = u.left() - v.right();
        break;
      }
      QVERIFY2(along >= 28 - 1e-9, qPrintable(QString::number(along)));
    }
    // Orientations 1 and 2 flow vertically, so their layers are rows and neighbours are spaced
    // along x. The other two swap the axes.
    const bool vertical = orientation <= 2;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        // Layers aren't exposed here, so two boxes count as sharing one when their extents along
        // the flow overlap.
        const bool sameLayer = gapBetween(boxes[i], boxes[j], !vertical) < 0;
        if (sameLayer) QVERIFY(gapBetween(boxes[i], boxes[j], vertical) >= 72 - 1e-6);
      }
  }

  void chainsAreStraightAndParentsCentred() {
    // 0 → 1 → 2, and 3 above 4 and 5 (equal sizes).
    Graph g;
    for (int i = 0; i < 6; ++i)
      g.sizes.emplace_back(80, 40);
    // Two separate components in one layout: a plain chain, and a parent with two children whose
    // midpoint it should sit above.
    g.edges = {{0, 1}, {1, 2}, {3, 4}, {3, 5}};
    const std::vector<QRectF> b = layOut(g, LayeredOrientation::topBottom);
    QCOMPARE(b[0].center().x(), b[1].center().x());
    QCOMPARE(b[1].center().x(), b[2].center().x());
    QCOMPARE(b[3].center().x(), (b[4].center().x() + b[5].center().x()) / 2);
    QCOMPARE(b[1].top(), b[0].bottom() + 28);
  }

  // Cycles, self-loops, duplicates and 1 by 1 nodes end in a layout; the same graph always gives
  // the same positions.
  void toleratesCyclesAndIsDeterministic() {
    Graph g;
    for (int i = 0; i < 5; ++i)
      g.sizes.emplace_back(i == 4 ? QSizeF(1, 1) : QSizeF(76, 46));
    // Holds the cycle 0, 1, 2, a self-loop on 2, the edge 1 → 2 three times, the two-node cycle of
    // 3 and 4, and an edge from 7, which is no node. The result must still have exactly five
    // boxes.
    g.edges = {{0, 1}, {1, 2}, {2, 0}, {2, 2}, {1, 2}, {1, 2}, {3, 4}, {4, 3}, {2, 4}, {7, 1}};
    const std::vector<QRectF> first = layOut(g, LayeredOrientation::topBottom);
    QCOMPARE(first.size(), std::size_t(5));
    QVERIFY(first[1].top() > first[0].bottom());
    QVERIFY(first[2].top() > first[1].bottom()); // the back edge 2 → 0 was reversed
    for (int run = 0; run < 3; ++run) {
      const std::vector<QRectF> again = layOut(g, LayeredOrientation::topBottom);
      for (std::size_t i = 0; i < first.size(); ++i) {
        QCOMPARE(again[i].x(), first[i].x());
        QCOMPARE(again[i].y(), first[i].y());
      }
    }
    const Graph big = randomDag(300, 600, 5);
    const auto a = layOut(big, LayeredOrientation::leftRight);
    const auto b = layOut(big, LayeredOrientation::leftRight);
    for (std::size_t i = 0; i < a.size(); ++i)
      QCOMPARE(a[i].topLeft(), b[i].topLeft());
  }

  void boxEdgesRunStraightBesideLongEdges_data() {
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
  }
  // A chain of 30 boxes with 15 forward jumps over 2 to 7 layers: the jumps' dummies pass beside
  // the chain instead of pulling its boxes aside, so the chain's edges bend little.
  void boxEdgesRunStraightBesideLongEdges() {
    QFETCH(quint32, seed);
    const int n = 30;
    Graph g;
    for (int i = 0; i < n; ++i)
      g.sizes.emplace_back(76 + 40 * (i % 3), 46);
    for (int i = 0; i + 1 < n; ++i)
      g.edges.emplace_back(i, i + 1);
    quint32 state = seed;
    // A small linear congruential generator. The unsigned arithmetic wraps by definition, and the
    // shift drops the low bits, which repeat with short periods in such a generator.
    const auto next = [&state](int bound) {
      state = state * 1103515245u + 12345u;
      return int((state >> 8) % quint32(bound));
    };
    for (int e = 0; e < n / 2; ++e) {
      // The end lies 2 to 7 ahead but is clamped to the last box. From 28 that repeats the chain
      // edge to 29, and from 29 it becomes a self-loop.
      const int a = next(n);
      g.edges.emplace_back(a, std::min(n - 1, a + 2 + next(6)));
    }
    const std::vector<QRectF> b = layOut(g, LayeredOrientation::topBottom);
    // Mean sideways step between the centres of consecutive chain boxes, over 29 edges. A few
    // bends are allowed as long as the average stays below 30.
    double drift = 0;
    for (int i = 0; i + 1 < n; ++i)
      drift += std::abs(b[std::size_t(i)].center().x() - b[std::size_t(i) + 1].center().x());
    QVERIFY2(drift / (n - 1) < 30, qPrintable(QString::number(drift / (n - 1))));
  }

  // Long edges beyond the dummy budget still order the layers; the layout stays bounded.
  void hugeSpansStayBounded() {
    Graph g;
    for (int i = 0; i < 800; ++i)
      g.sizes.emplace_back(76, 46);
    for (int i = 0; i + 1 < 800; ++i)
      g.edges.emplace_back(i, i + 1);
    // The chain puts each node in a layer of its own, so the edge from i spans 799 - i layers, and
    // the 500 spans add up to 274,750.
    for (int i = 0; i < 500; ++i)
      g.edges.emplace_back(i, 799); // 275,000 layers passed
    const std::vector<QRectF> b = layOut(g, LayeredOrientation::topBottom);
    QCOMPARE(b.size(), std::size_t(800));
    for (const auto& [u, v] : g.edges)
      QVERIFY(b[std::size_t(v)].top() > b[std::size_t(u)].bottom());
  }

  void emptyAndSingle() {
    QVERIFY(LayeredLayout().run({}).empty());
    LayeredLayout one;
    one.addNode(QSizeF(10, 10));
    // A lone node lands exactly on the default shift.
    QCOMPARE(one.run({}), std::vector<QPointF>{QPointF(40, 20)});
  }

  // The sweeps undo a crossing the first order has: the walk from 0 reaches 3 before 2.
  void sweepsRemoveCrossings() {
    layered::ProperGraph g;
    // With 3 placed before 2, the edges 0 → 2 and 1 → 3 cross once. The up and down lists state
    // the same edges from both ends and have to agree.
    g.layers = {{0, 1}, {3, 2}};
    g.layer = {0, 0, 1, 1};
    g.up = {{}, {}, {0}, {1}};
    g.down = {{2}, {3}, {}, {}};
    g.crossSize = {10, 10, 10, 10};
    g.dummy = {false, false, false, false};
    QCOMPARE(layered::countCrossings(g), 1LL);
    Graph graph;
    for (int i = 0; i < 4; ++i)
      graph.sizes.emplace_back(40, 40);
    // The order 3, 2 below 0, 1 has no crossing, whereas 2, 3 makes 0 → 3 cross 1 → 2.
    graph.edges = {{0, 3}, {0, 2}, {1, 2}};
    // The product of the two offsets is positive when both rows run the same way, so a mirrored
    // layout passes as well.
    const auto b = layOut(graph, LayeredOrientation::topBottom);
    // 1 → 2 only: 2 ends up nearer 1's side than 3 does.
    QVERIFY((b[2].center().x() - b[3].center().x()) * (b[1].center().x() - b[0].center().x()) > 0);
  }
};

YORB_TEST(LayeredLayoutTest)
#include "LayeredLayoutTest.moc"
