/*
 * Tests the flowchart layout stage by stage and then as a whole. Slots in the first half mostly
 * hand small charts or hand-placed boxes to a single function, such as node measuring, graph
 * building, overlap removal or subgraph framing, and compare the result with worked numbers. Later
 * slots mostly run ChatMermaidFlowLayout::compute and check properties of the finished layout:
 * clearances, label placement and repeatability. Boxes pass between the stages as a
 * ChatMermaidBoxMap, read here by id or by insertion index. The tests share a constant default
 * configuration and the text cache, which one test clears to compare cold and warm runs.
 */
#include "TestRegistry.h"

#include "FlowLayoutTestSupport.h"

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/paint/ChatMermaidFlowRouting.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
using Shape = ChatMermaidNodeShape;
using Dir = ChatMermaidFlowDirection;

namespace {

// The expected numbers below rest on the default values, among them the 76 × 46 minimum node and
// the wrap at 200, so changing a default changes the expectations.
const ChatMermaidFlowLayoutConfig kConfig;

// The label doubles as the id, which is enough where a single node is measured by itself.
ChatMermaidFlowNode node(const QString& label, Shape shape) {
  ChatMermaidFlowNode n;
  n.id = label;
  n.label = label;
  n.shape = shape;
  return n;
}

// Expected widths are built from the real measured text, with the wrap and alignment given here,
// so they follow the font in use and only the paddings are fixed numbers.
double labelWidth(const QString& text, double wrap = 200) {
  DiagramTextOptions o;
  o.maxWidth = wrap;
  o.align = DiagramTextAlign::center;
  return DiagramText::layout(text, nodeLabelStyle(), o).width();
}

// Insertion order matters: the tests read results back with boxAt(0), boxAt(1) and so on, in the
// order listed here.
ChatMermaidBoxMap boxesOf(std::initializer_list<std::pair<QString, QRectF>> items) {
  ChatMermaidBoxMap m;
  for (const auto& [id, r] : items)
    m.insert(id, r);
  return m;
}

// Edges are pairs of indices into nodeIds. Pseudo node ids contain NUL characters, which are shown
// as a bar so that expectations can be written as plain text, for example
// "|group-out|S>|group-in|T".
QStringList edgeNames(const ChatMermaidFlowGraph& g) {
  QStringList out;
  for (const auto& [a, b] : g.edges) {
    QString from = g.nodeIds[a], to = g.nodeIds[b];
    from.replace(QChar(0), u'|');
    to.replace(QChar(0), u'|');
    out << from + u">"_s + to;
  }
  return out;
}

// Takes three lines at a wrap of 200, which the "long rectangle" row relies on for its height.
const QString kLongLabel =
    u"A label that is much longer than two hundred pixels and has to wrap in every shape"_s;

// How far the rectangle stands from the polyline (0 when it touches or crosses it).
double distanceToRoute(const QRectF& rect, const QList<QPointF>& points) {
  // Starting at infinity means a route with fewer than two points counts as infinitely far away,
  // so a label on such a route fails the gap check instead of passing by accident.
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i + 1 < points.size(); ++i) {
    // Routes are orthogonal: each segment is a thin rectangle.
    const QRectF seg = QRectF(points[i], points[i + 1]).normalized();
    // At most one of the two differences is positive, and the 0.0 covers extents that overlap. A
    // rectangle ending at x = 10 beside a segment at x = 13 gives dx = 3; with dy = 4 the distance
    // is 5.
    const double dx = std::max({0.0, seg.left() - rect.right(), rect.left() - seg.right()});
    const double dy = std::max({0.0, seg.top() - rect.bottom(), rect.top() - seg.bottom()});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

} // namespace

class ChatMermaidFlowLayoutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void measureFlowNode_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    const double a = labelWidth(u"A"_s); // 8.5
    const double hello = labelWidth(u"Hello world"_s);
    // Height of one label line. For "A" the padded rectangle would be 8.5 + 20 by 13.2 + 16, so
    // the minimum applies in both directions. The diamond is 2.8 × 29.2 = 81.76 wide, since 2 ×
    // 36.5 = 73 is less, and 58.4 high.
    const double line = 13.2;
    // Small labels stay at the 76 by 46 minimum.
    QTest::newRow("A rectangle") << u"A"_s << int(Shape::rectangle) << 76.0 << 46.0;
    // Twice the padded label height, kept after the minimum.
    QTest::newRow("A diamond") << u"A"_s << int(Shape::diamond)
                               << std::max(2 * (a + 28), 2.8 * (line + 16)) << 2 * (line + 16);
    // The diagonal of the padded label plus 4, used for both sides, so the corners of the label
    // stay inside the circle.
    const double diagonal = std::hypot(hello + 20, line + 16) + 4;
    QTest::newRow("circle is a square")
        << u"Hello world"_s << int(Shape::circle) << diagonal << diagonal;
    QTest::newRow("hexagon") << u"Hello world"_s << int(Shape::hexagon) << 1.5 * (hello + 20)
                             << 46.0;
    // Two lines are needed to see the height padding: 2 × 13.2 + 24 = 50.4 exceeds the minimum,
    // while one line would give 37.2 and be raised to 46.
    QTest::newRow("cylinder") << u"Hello world\nagain"_s << int(Shape::cylindrical) << hello + 28
                              << 2 * line + 24;
    // The side padding shows only while the label is wide enough to pass the 76 minimum, which is
    // why these rows use a longer label than "A".
    QTest::newRow("subroutine") << u"Hello world"_s << int(Shape::subroutine) << hello + 30 << 46.0;
    QTest::newRow("stadium") << u"Hello world"_s << int(Shape::stadium) << hello + 32 << 46.0;
    // Wider than 200: wrapped at 200, so the rectangle is 220; height by line count.
    QTest::newRow("long rectangle")
        << kLongLabel << int(Shape::rectangle) << 220.0 << 3 * line + 16;
  }
  void measureFlowNode() {
    QFETCH(QString, label);
    QFETCH(int, shape);
    QFETCH(double, width);
    QFETCH(double, height);
    // The leading :: is required: inside the class the plain name finds this test slot and not the
    // function under test.
    const QSizeF size =
        ::measureFlowNode(kConfig, node(label, Shape(shape)), Qt::LeftToRight, nodeLabelStyle());
    // QCOMPARE is fuzzy for doubles, so sums of fractional text widths need not match to the last
    // bit.
    QCOMPARE(size.width(), width);
    QCOMPARE(size.height(), height);
  }

  // A rounded node narrower than its label's first wrap is laid out again at its own width.
  void relaidHeightFollowsTheFinalWidth() {
    const QSizeF rounded = ::measureFlowNode(kConfig, node(kLongLabel, Shape::rounded),
                                             Qt::LeftToRight, nodeLabelStyle());
    QCOMPARE(rounded.width(), 232.0);
    DiagramTextOptions o;
    // The final width of 232 less 24 leaves 208 for the text. The height has to come from a layout
    // at that width, not from the first one at 200.
    o.maxWidth = 208;
    o.align = DiagramTextAlign::center;
    QCOMPARE(rounded.height(), DiagramText::layout(kLongLabel, nodeLabelStyle(), o).height() + 16);
  }

  void graphBuilding_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("extra"); // model edges naming ids the text cannot
    QTest::addColumn<QStringList>("edges");
    // The second edge would close a cycle, so the one written first wins and the graph stays
    // acyclic.
    QTest::newRow("A to B then B to A: one edge")
        << u"flowchart TD\nA --> B\nB --> A"_s << QStringList{} << QStringList{u"A>B"_s};
    QTest::newRow("self-loop adds nothing")
        << u"flowchart TD\nA --> A"_s << QStringList{} << QStringList{};
    // A group on one side only is expanded directly: each member gets its own edge to the node.
    QTest::newRow("subgraph to node: one edge per member")
        << u"flowchart TD\nsubgraph S [S]\nA\nB\nend\nS --> C"_s << QStringList{}
        << QStringList{u"A>C"_s, u"B>C"_s};
    QTest::newRow("unknown ids add nothing")
        << u"flowchart TD\nA --> B"_s << QStringList{u"A>Q"_s, u"Z>Q"_s, u"Z>A"_s}
        << QStringList{u"A>B"_s};
    // With groups on both sides, members of S lead into one exit node and one entry node leads to
    // the members of T. That makes 1 + 1 + 2 = 4 edges here, joined by a single middle edge.
    QTest::newRow("subgraph to subgraph through pseudo nodes")
        << u"flowchart TD\nsubgraph S [S]\nA\nend\nsubgraph T [T]\nB\nC\nend\nS --> T"_s
        << QStringList{}
        << QStringList{u"A>|group-out|S"_s, u"|group-out|S>|group-in|T"_s, u"|group-in|T>B"_s,
                       u"|group-in|T>C"_s};
    // B is in both groups, so B > out > in > B would be a cycle; the whole group edge is dropped,
    // including the parts for A and C.
    QTest::newRow("subgraphs sharing a node: no edge")
        << u"flowchart TD\nsubgraph S [S]\nA\nB\nend\nsubgraph T [T]\nB\nC\nend\nS --> T"_s
        << QStringList{} << QStringList{};
    // B > A already exists, and the group edge would add a path from A through the pseudo nodes to
    // B.
    QTest::newRow("a group edge closing a cycle: no edge")
        << u"flowchart TD\nsubgraph S [S]\nA\nend\nsubgraph T [T]\nB\nend\nB --> A\nS --> T"_s
        << QStringList{} << QStringList{u"B>A"_s};
    // The first group edge already leads from A to B, so the reverse one adds nothing. As with
    // plain edges, order in the text decides which survives.
    QTest::newRow("cycle through an earlier group edge")
        << u"flowchart TD\nsubgraph S [S]\nA\nend\nsubgraph T [T]\nB\nend\nS --> T\nT --> S"_s
        << QStringList{}
        << QStringList{u"A>|group-out|S"_s, u"|group-out|S>|group-in|T"_s, u"|group-in|T>B"_s};
  }
  void graphBuilding() {
    QFETCH(QString, source);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, edges);
    const auto parsed = flowchartOf(source);
    QVERIFY(parsed);
    // A copy, so that the extra edges can be appended without changing the parsed chart.
    auto chart = std::make_shared<ChatMermaidFlowchart>(*parsed);
    // Each entry is written as "from>to": "A>Q" becomes an edge from A to Q, although the chart
    // has no node Q.
    for (const QString& e : extra) {
      ChatMermaidFlowEdge edge;
      edge.from = e.section(u'>', 0, 0);
      edge.to = e.section(u'>', 1, 1);
      chart->edges.push_back(edge);
    }
    const ChatMermaidFlowGraph g =
        buildFlowGraph(kConfig, *chart, Qt::LeftToRight, nodeLabelStyle());
    QCOMPARE(edgeNames(g), edges);
    // Pseudo nodes come after the chart's own nodes, so the remaining indices must belong to them.
    // The leading NUL marks their ids, and at 1 × 1 they take next to no room. Rows without pseudo
    // nodes skip the loop.
    for (int i = int(chart->nodes.size()); i < g.nodeIds.size(); ++i) {
      QVERIFY(g.nodeIds[i].startsWith(QChar(0)));
      QCOMPARE(g.sizes[i], QSizeF(1, 1));
    }
  }

  void pseudoNodeIds() {
    QCOMPARE(flowGroupOutId(u"S"_s), QString(QChar(0) + u"group-out"_s + QChar(0) + u"S"_s));
    QCOMPARE(flowGroupInId(u"T"_s), QString(QChar(0) + u"group-in"_s + QChar(0) + u"T"_s));
    QCOMPARE(int(flowDirectionToOrientation(Dir::rightLeft)), 4);
  }

  void resolveBoxOverlaps() {
    const ChatMermaidBoxMap two = boxesOf({{u"a"_s, {0, 0, 76, 46}}, {u"b"_s, {0, 0, 76, 46}}});
    const ChatMermaidBoxMap moved = ::resolveBoxOverlaps(two);
    // Equal centres: the later one moves right (ox = 76 > oy = 46 is false... oy is smaller).
    QCOMPARE(moved.boxAt(0), QRectF(0, 0, 76, 46));
    // The boxes overlap by 76 across and 46 down, and the smaller overlap decides the axis: the
    // second box moves down to 46 + 28 = 74 and keeps its x.
    QCOMPARE(moved.boxAt(1), QRectF(0, 46 + 28, 76, 46));
    // The function returns a new map and must leave its argument as it was.
    QVERIFY(sameBoxes(two, boxesOf({{u"a"_s, {0, 0, 76, 46}}, {u"b"_s, {0, 0, 76, 46}}})));
    const ChatMermaidBoxMap one = boxesOf({{u"a"_s, {5, 5, 10, 10}}});
    QVERIFY(sameBoxes(::resolveBoxOverlaps(one), one));
    // A pile of coincident boxes ends pairwise apart within the 16 passes.
    ChatMermaidBoxMap pile;
    for (int i = 0; i < 12; ++i)
      pile.insert(QString::number(i), QRectF(0, 0, 80, 40));
    const ChatMermaidBoxMap spread = ::resolveBoxOverlaps(pile);
    // QRectF::intersects is false for boxes that merely touch, so this asks for no shared area and
    // not for the gap of 28.
    for (int i = 0; i < spread.size(); ++i)
      for (int j = i + 1; j < spread.size(); ++j)
        QVERIFY(!spread.boxAt(i).intersects(spread.boxAt(j)));
  }

  void compressCrossAxisGaps() {
    const ChatMermaidBoxMap wide = boxesOf(
        {{u"a"_s, {0, 0, 50, 40}}, {u"b"_s, {250, 100, 50, 40}}, {u"c"_s, {260, 0, 50, 40}}});
    // In a top-down flow the cross axis is x. The extents leave a gap from 50 to 250, and its 200
    // are cut to 72, a saving of 128.
    const ChatMermaidBoxMap out = ::compressCrossAxisGaps(Dir::topDown, wide);
    QCOMPARE(out.boxAt(1).left() - out.boxAt(0).right(), 72.0);
    // Everything past the gap moves by the same 128, so c keeps its offset of 10 from b although
    // they are in different rows.
    QCOMPARE(out.boxAt(2).left(), 260.0 - 128);
    QCOMPARE(out.boxAt(1).top(), 100.0);
    const ChatMermaidBoxMap narrow =
        boxesOf({{u"a"_s, {0, 0, 50, 40}}, {u"b"_s, {110, 0, 50, 40}}});
    // The gap from 50 to 110 is 60, already under 72, and nothing moves.
    QVERIFY(sameBoxes(::compressCrossAxisGaps(Dir::topDown, narrow), narrow));
    // Horizontal flows compress vertical gaps.
    const ChatMermaidBoxMap tall = boxesOf({{u"a"_s, {0, 0, 50, 40}}, {u"b"_s, {0, 240, 50, 40}}});
    // The gap from 40 to 240 shrinks to 72, which puts the lower box at 40 + 72 = 112.
    QCOMPARE(::compressCrossAxisGaps(Dir::leftRight, tall).boxAt(1).top(), 112.0);
  }

  void alignAndSpaceLayers() {
    // Two boxes of one column (overlapping x extents) share their mean centre.
    const ChatMermaidBoxMap column = boxesOf(
        {{u"a"_s, {0, 0, 80, 40}}, {u"b"_s, {20, 100, 80, 40}}, {u"c"_s, {300, 0, 80, 40}}});
    // The centres are 40 and 60, so both move to 50. The third box overlaps neither in x and forms
    // a column of its own, so it must stay put.
    const ChatMermaidBoxMap aligned = alignFlowLayers(Dir::topDown, column);
    QCOMPARE(aligned.boxAt(0).center().x(), 50.0);
    QCOMPARE(aligned.boxAt(1).center().x(), 50.0);
    QCOMPARE(aligned.boxAt(2), QRectF(300, 0, 80, 40));
    // Boxes of one row closer than 28 are pushed right, each after the previous one's move.
    const ChatMermaidBoxMap row =
        boxesOf({{u"a"_s, {0, 0, 80, 40}}, {u"b"_s, {90, 10, 80, 40}}, {u"c"_s, {150, 0, 80, 40}}});
    const ChatMermaidBoxMap spaced = spaceWithinLayers(Dir::topDown, row);
    // b has to start at 80 + 28 = 108 and then ends at 188, so c starts at 188 + 28 = 216.
    // Measured from b's old position, c would end up too close. A top of 10 still counts as the
    // same row, because the vertical extents overlap.
    QCOMPARE(spaced.boxAt(1).left(), 108.0);
    QCOMPARE(spaced.boxAt(2).left(), 216.0);
    // Across: b and c share a column; c (top 0) comes first and pushes b down.
    QCOMPARE(spaceWithinLayers(Dir::leftRight, row).boxAt(1).top(), 68.0);
  }

  void titleBandAndLevels() {
    const auto chart = flowchartOf(
        u"flowchart TD\nsubgraph outer [Outer]\nsubgraph inner [Inner]\nA\nend\nB\nend\n"
        u"subgraph empty [Nothing here]\nend\nsubgraph ghost\nend\nC"_s);
    QVERIFY(chart);
    const double band = subgraphTitleBand(*chart, Qt::LeftToRight, nodeLabelStyle());
    // The title starts 10 below the frame's top and is 20 high, which leaves 8 of the band beneath
    // it.
    QCOMPARE(band, 38.0);
    const QHash<QString, int> levels = subgraphNestingLevels(*chart);
    // Levels count outward from the innermost subgraph, so a parent has the higher number and gets
    // the wider padding.
    QCOMPARE(levels.value(u"outer"_s), 1);
    QCOMPARE(levels.value(u"inner"_s), 0);

    ChatMermaidBoxMap boxes = boxesOf(
        {{u"A"_s, {100, 100, 80, 40}}, {u"B"_s, {100, 200, 80, 40}}, {u"C"_s, {400, 100, 80, 40}}});
    // The frames are derived from the member boxes alone; C belongs to no subgraph and has no
    // influence even though it is in the map.
    const auto frames =
        computeSubgraphFrames(*chart, boxes, Qt::LeftToRight, nodeLabelStyle(), band);
    QCOMPARE(frames.size(), 2); // the empty subgraphs have no frame
    QCOMPARE(frames[0].subgraph.id, u"outer"_s);
    // The members A and B span (100, 100) to (180, 240). Padding of 34 on each side plus the band
    // of 38 on top gives a frame from (66, 28) to (214, 274).
    QCOMPARE(frames[0].frame,
             QRectF(QPointF(100 - 34, 100 - 34 - band), QPointF(180 + 34, 240 + 34)));
    // The inner frame is padded by 18, but by 34 on top. Its top is at 66, exactly one band of 38
    // below the outer top at 28, so the outer title has its own strip.
    QCOMPARE(frames[1].frame, QRectF(QPointF(100 - 18, 100 - 34), QPointF(180 + 18, 140 + 18)));
    const QRectF title = frames[0].titleBox;
    QCOMPARE(title.topLeft(), frames[0].frame.topLeft() + QPointF(14, 10));
    QCOMPARE(title.height(), 20.0);
  }

  void subgraphParents() {
    const auto parents = ::subgraphParents({{u"all"_s, {u"a"_s, u"b"_s, u"c"_s}},
                                            {u"ab"_s, {u"a"_s, u"b"_s}},
                                            {u"ab2"_s, {u"b"_s, u"a"_s}},
                                            {u"a"_s, {u"a"_s}},
                                            {u"none"_s, {}}});
    // value() also yields an empty optional for a key that is absent, so this says only that no
    // parent is recorded. The empty set at the end is checked with contains() instead.
    QCOMPARE(parents.value(u"all"_s), std::optional<QString>());
    QCOMPARE(parents.value(u"ab"_s), std::optional<QString>(u"all"_s));
    QCOMPARE(parents.value(u"ab2"_s), std::optional<QString>(u"all"_s)); // equal sets: no parent
    // Both ab and ab2 hold two nodes and contain a; the smallest enclosing set is taken, and all,
    // with three, loses to them.
    QCOMPARE(parents.value(u"a"_s), std::optional<QString>(u"ab"_s));    // first on a tie
    QVERIFY(!parents.contains(u"none"_s));
  }

  // Overlapping sibling frames end at least 28 apart; nested children move with their parent.
  void siblingFramesSeparate() {
    const auto chart = flowchartOf(
        u"flowchart TD\nsubgraph L\nsubgraph L1\nA\nend\nB\nend\nsubgraph R\nC\nend\n"_s);
    QVERIFY(chart);
    // C overlaps A in both directions, so the frames of L and R are certain to collide before the
    // separation.
    const ChatMermaidBoxMap boxes = boxesOf(
        {{u"A"_s, {100, 100, 80, 40}}, {u"B"_s, {100, 180, 80, 40}}, {u"C"_s, {150, 120, 80, 40}}});
    const double band = 38;
    const ChatMermaidBoxMap out = separateSiblingSubgraphs(*chart, boxes, band);
    // The separation returns only boxes, so the frames have to be computed again from the moved
    // boxes with the same band.
    const auto frames = computeSubgraphFrames(*chart, out, Qt::LeftToRight, nodeLabelStyle(), band);
    QCOMPARE(frames.size(), 3);
    // Frames follow the order of the subgraphs in the text: L, L1, R. Index 1 is the nested L1,
    // which lies inside L and is not compared.
    const QRectF l = frames[0].frame, r = frames[2].frame;
    // In each max at most one difference is positive, namely the free space on that axis.
    // Clearance on one axis is enough, since the frames may then overlap freely on the other.
    QVERIFY(std::max(r.left() - l.right(), l.left() - r.right()) >= 28 ||
            std::max(r.top() - l.bottom(), l.top() - r.bottom()) >= 28);
    // A and B moved together (or stayed together).
    QCOMPARE(out.boxAt(1).topLeft() - out.boxAt(0).topLeft(), QPointF(0, 80));
  }

  // A frame reaches further before and beside its members than the gap between layers; a node
  // that is not a member and lies before, after or beside the subgraph ends 28 clear of the
  // frame, everything from the subgraph (or from that node) on moving along that axis.
  void framesKeepClearOfNonMembers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outsider");
    // T is nested in S, so S gets the wider padding and a title band on top, which is what can
    // reach over a neighbouring layer.
    const QString nested = u"subgraph S\nsubgraph T\nB\nend\nC\nend\nB --> C\n"_s;
    QTest::newRow("above a nested subgraph")
        << u"flowchart TD\n"_s + nested + u"A --> B"_s << u"A"_s;
    QTest::newRow("below a nested subgraph")
        << u"flowchart TD\n"_s + nested + u"C --> D"_s << u"D"_s;
    QTest::newRow("left to right, before") << u"flowchart LR\n"_s + nested + u"A --> B"_s << u"A"_s;
    QTest::newRow("bottom to top, after") << u"flowchart BT\n"_s + nested + u"C --> D"_s << u"D"_s;
    // B and D are both one step below A, so D shares the last layer with the frames and must be
    // cleared sideways.
    QTest::newRow("beside, in the last layer")
        << u"flowchart TD\nsubgraph S\nsubgraph T\nB\nend\nend\nA --> B\nA --> D"_s << u"D"_s;
  }
  void framesKeepClearOfNonMembers() {
    QFETCH(QString, text);
    QFETCH(QString, outsider);
    const auto chart = flowchartOf(text);
    QVERIFY(chart);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    const QRectF node = layout.nodeBoxes().box(outsider).value();
    // Without frames the loop below would pass with nothing checked.
    QVERIFY(!layout.subgraphFrames().isEmpty());
    for (const ChatMermaidSubgraphFrame& f : layout.subgraphFrames()) {
      // Grown by slightly less than 28, so a node standing exactly 28 away does not count as a hit
      // through rounding.
      const QRectF grown = f.frame.adjusted(-27.99, -27.99, 27.99, 27.99);
      QVERIFY2(!grown.intersects(node), qPrintable(f.subgraph.id));
    }
  }

  // A node among the members is left where it is, and so is everything else.
  void nodeAmongMembersStays() {
    const auto chart = flowchartOf(u"flowchart TD\nsubgraph S\nA\nC\nend\nX"_s);
    // X lies between A and C in the same row, so it is inside the frame of S with members on both
    // sides. Moving it clear would tear the row apart, and the boxes must come back unchanged.
    const ChatMermaidBoxMap boxes =
        boxesOf({{u"A"_s, {0, 0, 80, 40}}, {u"C"_s, {240, 0, 80, 40}}, {u"X"_s, {120, 0, 80, 40}}});
    QVERIFY(keepFramesClearOfNonMembers(*chart, Dir::topDown, boxes, 38) == boxes);
  }

  void oneNodeChart() {
    const auto chart = flowchartOf(u"flowchart TD\nA"_s);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    QCOMPARE(layout.nodeBoxes().size(), 1);
    // The node sits 42 from the left and 22 from the top. The canvas adds the same margins on the
    // far sides: 76 + 2 × 42 = 160 by 46 + 2 × 22 = 90.
    QCOMPARE(layout.nodeBoxes().boxAt(0), QRectF(42, 22, 76, 46));
    QVERIFY(layout.subgraphFrames().isEmpty());
    QCOMPARE(layout.canvasSize(), QSizeF(76 + 84, 46 + 44));
  }

  void edgeLabelsSitOnTheirOwnRoutes_data() {
    QTest::addColumn<QString>("text");
    // Elbows out of a nested subgraph, a back edge, a self-loop.
    QTest::newRow("order flow")
        << u"flowchart TD\n  subgraph intake [Order intake]\n    subgraph checks [Checks]\n"
           "      start([Order received]) --> check{Valid?}\n    end\n"
           "    check -->|yes| pay[[Charge the card]]\n    check -->|no| fix(Ask the customer)\n"
           "  end\n  pay ==> stock[(Stock)]\n  stock ==> pack{{Pack}}\n"
           "  pack -->|recount| pack\n  pack --> ship((Ship))\n"
           "  done -.->|next order| start\n  ship --o done[Delivered]"_s;
    // Three labelled edges leave the same node, so their labels compete for the space around one
    // shared first leg.
    QTest::newRow("left to right fan")
        << u"flowchart LR\n  subgraph g [Group]\n    a[Ask] -->|one| b[First]\n"
           "    a -->|two| c[Second]\n    a -->|three| d[Third]\n  end"_s;
  }
  // Every label touches its own edge's drawn route, or stands within the label gap of it, and
  // stands nearer to it than to any other edge.
  void edgeLabelsSitOnTheirOwnRoutes() {
    QFETCH(QString, text);
    const auto chart = flowchartOf(text);
    QVERIFY(chart);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    const QList<ChatMermaidEdgeRoute>& routes = layout.edgeRoutes();
    for (int i = 0; i < routes.size(); ++i) {
      // Edges without a label have an empty size and no position to check. Past this line the
      // label is present, so it can be dereferenced below.
      if (routes[i].labelSize.isEmpty()) continue;
      const QRectF label(routes[i].labelCenter - QPointF(routes[i].labelSize.width() / 2,
                                                         routes[i].labelSize.height() / 2),
                         routes[i].labelSize);
      const double own = distanceToRoute(label, routes[i].points);
      const QString name = *routes[i].edge.label;
      // The extra 0.5 is slack for rounding on top of the configured gap.
      QVERIFY2(own <= kConfig.labelGap + 0.5, qPrintable(name + u" "_s + QString::number(own)));
      for (int j = 0; j < routes.size(); ++j) {
        if (j == i) continue;
        // Edges out of one node share their first leg: only the rest tells them apart.
        QList<QPointF> other = routes[j].points;
        // Keeps the last two points, that is the final segment into the target. The shared leg
        // would otherwise be as close to this label as its own route is.
        if (routes[j].edge.from == routes[i].edge.from) other = other.mid(other.size() - 2);
        // The comparison is strict: a label touching its own route has a distance of 0, so
        // touching another route as well is a failure.
        QVERIFY2(distanceToRoute(label, other) > own,
                 qPrintable(name + u" nearer to "_s + routes[j].edge.to));
      }
    }
  }

  // A label text repeated over many edges is measured once for all of them: every edge still
  // carries the size of its own text, in the chart's direction, and an edge without a label none.
  void edgeLabelSizesFollowTheirOwnText_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
  }
  void edgeLabelSizesFollowTheirOwnText() {
    QFETCH(Qt::LayoutDirection, direction);
    // "yes" and "no" repeat between different nodes and on a self-loop, next to a label that
    // wraps, one in a right-to-left script and one edge with no label. A size shared under the
    // wrong text would show up here.
    const auto chart = flowchartOf(
        u"flowchart TD\n  a[Ask] -->|yes| b[Check]\n  b -->|no| c[Store]\n  c -->|yes| d[Done]\n"
        "  a --> d\n  b -->|"_s +
        kLongLabel + u"| d\n  d -->|yes| d\n  c -->|مرحبا| a\n  a -->|no| c"_s);
    QVERIFY(chart);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), direction, nodeLabelStyle());
    // One route per edge, including the self-loop and edges that run back, which the layout graph
    // itself leaves out.
    QCOMPARE(layout.edgeRoutes().size(), chart->edges.size());
    for (const ChatMermaidEdgeRoute& route : layout.edgeRoutes()) {
      const QString name = route.edge.from + u">"_s + route.edge.to;
      // Measured afresh for each edge, so the expectation does not depend on how the layout shares
      // its measurements.
      const QSizeF expected = measureEdgeLabel(route.edge.label, edgeLabelStyle(), direction);
      QVERIFY2(route.labelSize == expected, qPrintable(name));
      // Guards the comparison above: a labelled edge whose size came out empty on both sides would
      // otherwise pass as equal.
      QVERIFY2(!route.edge.label || !route.labelSize.isEmpty(), qPrintable(name));
    }
  }

  // A chart laid out after its labels were measured at other widths (a narrower wrap, the same
  // chart in another direction) lays out exactly as on an empty text cache.
  void warmMeasuresLayOutAsColdOnes_data() {
    QTest::addColumn<QString>("direction");
    for (const char* d : {"TD", "LR"})
      QTest::newRow(d) << QString::fromLatin1(d);
  }
  void warmMeasuresLayOutAsColdOnes() {
    QFETCH(QString, direction);
    const auto chart = flowchartOf(generatedFlowchart(150, direction, 5));
    QVERIFY(chart);
    const auto layOut = [&](const ChatMermaidFlowLayoutConfig& config) {
      return ChatMermaidFlowLayout::compute(config, *chart, edgeLabelStyle(), Qt::LeftToRight,
                                            nodeLabelStyle());
    };
    DiagramText::clearCache();
    const ChatMermaidFlowLayout cold = layOut(kConfig);
    // The second clear matters: without it the warm run could reuse the entries left by the cold
    // run and would prove nothing about entries from other widths.
    DiagramText::clearCache();
    ChatMermaidFlowLayoutConfig narrow = kConfig;
    narrow.nodeLabelWidth = 90;
    narrow.edgeLabelWidth = 40;
    // The result is dropped; the call is made only to fill the cache with measurements at wraps of
    // 90 and 40.
    layOut(narrow);
    const ChatMermaidFlowLayout warm = layOut(kConfig);
    // Exactly: Qt's own comparisons of points and rectangles are fuzzy.
    const auto samePoint = [](QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); };
    // The sizes are passed as points to get the exact comparison.
    QVERIFY(samePoint({warm.canvasSize().width(), warm.canvasSize().height()},
                      {cold.canvasSize().width(), cold.canvasSize().height()}));
    QVERIFY(sameBoxes(warm.nodeBoxes(), cold.nodeBoxes()));
    // The counts come first because the loop indexes the warm frames by the cold count; a failed
    // QCOMPARE leaves the slot before that can run past the end.
    QCOMPARE(warm.subgraphFrames().size(), cold.subgraphFrames().size());
    for (qsizetype i = 0; i < cold.subgraphFrames().size(); ++i) {
      QVERIFY(sameRect(warm.subgraphFrames()[i].frame, cold.subgraphFrames()[i].frame));
      QVERIFY(sameRect(warm.subgraphFrames()[i].titleBox, cold.subgraphFrames()[i].titleBox));
    }
    QCOMPARE(warm.edgeRoutes().size(), cold.edgeRoutes().size());
    // Counts the labelled edges, so that the label comparisons cannot pass on a chart that has no
    // labels.
    int labelled = 0;
    for (qsizetype i = 0; i < cold.edgeRoutes().size(); ++i) {
      const ChatMermaidEdgeRoute& a = warm.edgeRoutes()[i];
      const ChatMermaidEdgeRoute& b = cold.edgeRoutes()[i];
      QCOMPARE(a.points.size(), b.points.size());
      for (qsizetype k = 0; k < a.points.size(); ++k)
        QVERIFY(samePoint(a.points[k], b.points[k]));
      QVERIFY(samePoint(a.labelCenter, b.labelCenter));
      QVERIFY(sameRect(QRectF(QPointF(), a.labelSize), QRectF(QPointF(), b.labelSize)));
      labelled += !b.labelSize.isEmpty();
    }
    QVERIFY(labelled > 0);
  }

  void generatedChartHasNoOverlaps_data() {
    QTest::addColumn<QString>("direction");
    for (const char* d : {"TD", "BT", "LR", "RL"})
      QTest::newRow(d) << QString::fromLatin1(d);
  }
  // 150 nodes in every direction: no two boxes overlap and no two sibling frames overlap (the
  // separation moves overlapping siblings 28 apart; siblings that never overlapped may stay
  // closer); the same chart always lays out the same.
  void generatedChartHasNoOverlaps() {
    QFETCH(QString, direction);
    const auto chart = flowchartOf(generatedFlowchart(150, direction, 3));
    QVERIFY(chart);
    // The later checks are meant for a chart of this size, so a generator or parser that lost
    // nodes must fail here first.
    QCOMPARE(chart->nodes.size(), 150);
    const ChatMermaidFlowLayout layout = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    const ChatMermaidBoxMap& boxes = layout.nodeBoxes();
    QCOMPARE(boxes.size(), 150);
    for (int i = 0; i < boxes.size(); ++i)
      for (int j = i + 1; j < boxes.size(); ++j)
        QVERIFY2(!boxes.boxAt(i).intersects(boxes.boxAt(j)),
                 qPrintable(boxes.idAt(i) + u" / "_s + boxes.idAt(j)));

    QHash<QString, QSet<QString>> members;
    QList<ChatMermaidMemberSet> sets;
    for (const ChatMermaidSubgraph& sg : chart->subgraphs) {
      // Each subgraph is recorded twice: as a member set for finding parents, and as a hash set
      // for the quick test of shared nodes.
      sets.push_back({sg.id, sg.nodeIds});
      members.insert(sg.id, QSet<QString>(sg.nodeIds.begin(), sg.nodeIds.end()));
    }
    const auto parents = ::subgraphParents(sets);
    const auto& frames = layout.subgraphFrames();
    for (int i = 0; i < frames.size(); ++i)
      for (int j = i + 1; j < frames.size(); ++j) {
        const QString a = frames[i].subgraph.id, b = frames[j].subgraph.id;
        // Only siblings are compared. Nested frames overlap by design and have different parents,
        // and frames that share a node both have to enclose it. Two top-level subgraphs both yield
        // an empty parent and therefore count as siblings.
        if (parents.value(a) != parents.value(b) || members[a].intersects(members[b])) continue;
        const QRectF fa = frames[i].frame, fb = frames[j].frame;
        // The larger of the signed separations on the two axes, negative only when the frames
        // overlap on both. Frames 10 apart in x but overlapping by 50 in y give 10; overlaps of 10
        // and 50 give -10. Touching frames give 0 and pass.
        const double gap = std::max(std::max(fb.left() - fa.right(), fa.left() - fb.right()),
                                    std::max(fb.top() - fa.bottom(), fa.top() - fb.bottom()));
        QVERIFY2(gap >= 0, qPrintable(a + u" / "_s + b + u" "_s + QString::number(gap)));
      }

    // The second run meets a text cache already filled by the first, and its node boxes must still
    // be the same.
    const ChatMermaidFlowLayout again = ChatMermaidFlowLayout::compute(
        kConfig, *chart, edgeLabelStyle(), Qt::LeftToRight, nodeLabelStyle());
    QVERIFY(sameBoxes(again.nodeBoxes(), boxes));
  }
};

// As Q_OBJECT appears in this .cpp file, the moc output has to be included once the class is
// complete.
YORB_TEST(ChatMermaidFlowLayoutTest)
#include "ChatMermaidFlowLayoutTest.moc"
