/*
 * Checks how the state diagram view places its boxes, routes its transitions, labels them and
 * paints the result. Cases about the whole view go through the parser, while the column and
 * routing cases call those functions directly with boxes at round coordinates, so that every
 * expected point can be worked out by hand. Label sizes come from real text measurement, so label
 * positions are expressed through the measured size. The last cases sample rendered pixels and
 * check when the painters ask for a repaint.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidStateView.h"
#include "diagrams/paint/DiagramSceneExport.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"
#include "diagrams/parse/MermaidParser.h"

#include <QImage>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using Points = QList<QPointF>;
using Transition = ChatMermaidStateTransition;

namespace {

DiagramTextStyle messageStyle() {
  DiagramTextStyle s;
  s.families = {u"DejaVu Sans"_s};
  s.fontSize = 13;
  return s;
}

// Gives the direct routing calls their edge label style, derived from the same message style that
// the views are built with.
ChatMermaidStateStyles styles() {
  return ChatMermaidStateStyles::of(messageStyle());
}

// Returns null when the parser yields no diagram. The unchecked cast relies on the header line
// added here, which makes the parser return a state diagram.
std::shared_ptr<const ChatMermaidStateView> viewOf(const QString& body) {
  const ChatMermaidParseResult r = MermaidParser::parse(u"stateDiagram-v2\n"_s + body);
  auto diagram = std::static_pointer_cast<const ChatMermaidStateDiagram>(r.diagram());
  if (!diagram) return nullptr;
  return std::make_shared<ChatMermaidStateView>(diagram, messageStyle(), Qt::LeftToRight);
}

// An unknown id gives an empty rectangle, so a wrong id shows up as a failed size or position and
// not as a crash.
QRectF boxOf(const ChatMermaidStateView& view, const QString& id) {
  return view.layout().boxes.value(id);
}

// Ids under which the markers are stored. The text writes both as [*]: as the source of a
// transition it becomes the start marker, as the target the end marker.
const QString kStart = u"__state_start__"_s;
const QString kEnd = u"__state_end__"_s;

} // namespace

class ChatMermaidStateViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void singleState() {
    const auto view = viewOf(u"state A"_s);
    QVERIFY(view);
    const QRectF a = boxOf(*view, u"A"_s);
    QCOMPARE(a.size(), QSizeF(90, 44));
    // The canvas ends 20 beyond the box on the right and at the bottom.
    QCOMPARE(view->size(), QSizeF(a.right() + 20, a.bottom() + 20));
    QVERIFY(view->layout().routes.isEmpty());
  }

  // Start and end markers in three layers, centred on one axis, joined straight down.
  void startStateEnd() {
    const auto view = viewOf(u"[*] --> A\nA --> [*]"_s);
    const QRectF s = boxOf(*view, kStart);
    const QRectF a = boxOf(*view, u"A"_s);
    const QRectF e = boxOf(*view, kEnd);
    QCOMPARE(s.size(), QSizeF(18, 18));
    QCOMPARE(e.size(), QSizeF(24, 24));
    QVERIFY(s.bottom() < a.top() && a.bottom() < e.top());
    // The widths are 18, 90 and 24, so equal left edges would not do: the boxes have to be centred
    // on each other.
    QCOMPARE(s.center().x(), a.center().x());
    QCOMPARE(e.center().x(), a.center().x());
    const auto& routes = view->layout().routes;
    QCOMPARE(routes.size(), 2);
    // With the centres in line, a route needs two points: the middle of the source's bottom edge
    // and the middle of the target's top edge.
    QCOMPARE(routes[0].points, (Points{{s.center().x(), s.bottom()}, {a.center().x(), a.top()}}));
    QCOMPARE(routes[1].points, (Points{{a.center().x(), a.bottom()}, {e.center().x(), e.top()}}));
  }

  void nameLimits() {
    const auto view = viewOf(u"state \"A state name long enough that it needs four lines when "
                             "wrapped at two hundred pixels, and more\" as L"_s);
    const QRectF box = boxOf(*view, u"L"_s);
    // A box grows with its name up to 220 by 132; after that the name is cut to three lines ending
    // in dots.
    QVERIFY(box.width() <= 220 && box.height() <= 132);
    const DiagramTextLayout label = view->layout().labels.value(u"L"_s);
    QCOMPARE(label.lineCount(), 3);
    QVERIFY(label.shownText().endsWith(u"..."_s));
  }

  void columnsAreCentred() {
    // The left edges of a and c are 1.2 apart, more than the 1 allowed between neighbours, so they
    // share a column only through b.
    QHash<QString, QRectF> boxes{{u"a"_s, QRectF(20, 20, 90, 44)},
                                 {u"b"_s, QRectF(20.5, 100, 130, 44)},
                                 {u"c"_s, QRectF(21.2, 200, 18, 18)},
                                 {u"far"_s, QRectF(300, 20, 90, 44)}};
    const QHash<QString, QRectF> out = alignStateColumns(boxes);
    // a, b and c chain into one column (each within 1 of the one before); mean left 20.5666…,
    // widest 130: one axis at mean + 65.
    const double axis = (20 + 20.5 + 21.2) / 3 + 65;
    for (const QString& id : {u"a"_s, u"b"_s, u"c"_s}) {
      // The axis is about 85.567. The mean is not an exact binary fraction, hence the tolerant
      // comparison. Alignment moves boxes sideways only, so size and top must come back unchanged.
      QVERIFY(qFuzzyCompare(out[id].center().x(), axis));
      QCOMPARE(out[id].size(), boxes[id].size());
      QCOMPARE(out[id].top(), boxes[id].top());
    }
    // The far box has the same top as a, but columns are formed by left edges, so it stays where
    // it was.
    QCOMPARE(out[u"far"_s], boxes[u"far"_s]);
  }

  void downwardRoutes_data() {
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<Points>("points");
    const QRectF F(100, 20, 90, 44); // centre (145, 42), bottom 64
    // The target's centre is at 145.5, half a unit off, which still counts as straight: the line
    // slants slightly and gets no jog.
    QTest::newRow("straight down, label right of the line")
        << QRectF(100.5, 120, 90, 44) << Points{{145, 64}, {145.5, 120}};
    // The horizontal piece lies halfway between the boxes: (64 + 120) / 2 = 92.
    QTest::newRow("with a jog, label above it")
        << QRectF(300, 120, 90, 44) << Points{{145, 64}, {145, 92}, {345, 92}, {345, 120}};
  }
  void downwardRoutes() {
    QFETCH(QRectF, target);
    QFETCH(Points, points);
    const QRectF F(100, 20, 90, 44);
    const auto route = routeStateTransition(0, styles().edgeLabel, F, target, Qt::LeftToRight, 400,
                                            Transition{u"f"_s, u"t"_s, u"go"_s});
    QCOMPARE(route.points, points);
    // The label's size depends on the font, so it only has to be plausible here; the centres below
    // are computed from it.
    const QSizeF l = route.labelSize;
    QVERIFY(l.width() > 10 && l.height() > 6);
    // Beside a straight line the label's left edge is 6 right of x 145. Over a jog it is centred
    // between 145 and 345, with its bottom edge 6 above the horizontal piece.
    if (points.size() == 2)
      QCOMPARE(route.labelCenter, QPointF(145 + l.width() / 2 + 6, 92));
    else
      QCOMPARE(route.labelCenter, QPointF(245, 92 - l.height() / 2 - 6));
  }

  // Two back edges: the first lane 44 right of the extent, the second at least 94 further.
  void backEdgeLanes() {
    const QHash<QString, QRectF> boxes{{u"a"_s, QRectF(20, 20, 90, 44)},
                                       {u"b"_s, QRectF(20, 106, 90, 44)},
                                       {u"c"_s, QRectF(20, 192, 90, 44)}};
    const auto routing = routeStateTransitions(
        boxes, {Transition{u"c"_s, u"a"_s, {}}, Transition{u"c"_s, u"b"_s, {}}}, styles().edgeLabel,
        Qt::LeftToRight);
    QCOMPARE(routing.routes.size(), 2);
    const Points& first = routing.routes[0].points;
    // Leaves the right side of c at its middle, goes up in a lane at 110 + 44 = 154 and enters a
    // from the right.
    QCOMPARE(first, (Points{{110, 214}, {154, 214}, {154, 42}, {110, 42}}));
    const double second = routing.routes[1].points[1].x();
    // The first lane pushes the extent to 154 + 20 = 174. The second then adds the usual 44 and 30
    // for its lane index of 1, which gives 248.
    QCOMPARE(second, 154 + 20 + 44 + 30.0);
    QVERIFY(second - first[1].x() >= 94);
  }

  // Within 12 of each other vertically: side by side, and an upward one still takes a lane index.
  void sideBySide_data() {
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<Points>("points");
    const QRectF F(300, 100, 90, 44); // centre (345, 122)
    QTest::newRow("level: straight, labelled above")
        << QRectF(100, 100, 90, 44) << Points{{300, 122}, {190, 122}};
    // The centres are at 122 and 112, so the line steps up at x 245, halfway between the facing
    // sides at 300 and 190.
    QTest::newRow("10 higher: a jog in the middle")
        << QRectF(100, 90, 90, 44) << Points{{300, 122}, {245, 122}, {245, 112}, {190, 112}};
    // With the target on the other side, the route starts from the right edge, 390, and not from
    // the left.
    QTest::newRow("to the right") << QRectF(500, 100, 90, 44) << Points{{390, 122}, {500, 122}};
  }
  void sideBySide() {
    QFETCH(QRectF, target);
    QFETCH(Points, points);
    const QHash<QString, QRectF> boxes{
        {u"f"_s, QRectF(300, 100, 90, 44)}, {u"t"_s, target}, {u"low"_s, QRectF(300, 300, 90, 44)}};
    // The side-by-side one first, then a real back edge: its lane index shows whether the first
    // took one.
    const auto routing = routeStateTransitions(
        boxes, {Transition{u"f"_s, u"t"_s, u"x"_s}, Transition{u"low"_s, u"f"_s, {}}},
        styles().edgeLabel, Qt::LeftToRight);
    const auto& r = routing.routes[0];
    QCOMPARE(r.points, points);
    const QSizeF l = r.labelSize;
    // A level line has its label centred above it. With a jog the label stands 6 right of the
    // vertical piece, at y 117, halfway between 122 and 112.
    if (points.size() == 2)
      QCOMPARE(r.labelCenter,
               QPointF((points[0].x() + points[1].x()) / 2, 122 - l.height() / 2 - 6));
    else
      QCOMPARE(r.labelCenter, QPointF(245 + l.width() / 2 + 6, 117));
    // Rebuilds the extent the second route has to clear: the rightmost box, the first route's
    // points plus 20, and its label. For a target on the left this is 390, the right side of the
    // boxes.
    double extent = 0;
    for (const QRectF& b : boxes)
      extent = std::max(extent, b.right());
    for (const QPointF& p : r.points)
      extent = std::max(extent, p.x() + 20);
    // The whole label width is added to its centre, not half of it.
    extent = std::max(extent, r.labelCenter.x() + l.width() + 20);
    const bool upward = target.center().y() < 122;
    // The upward route used lane index 0, so the back edge gets index 1 and 30 more: 390 + 44 + 30
    // = 464. After a level route it stays at 434.
    QCOMPARE(routing.routes[1].points[1].x(), extent + 44 + (upward ? 30 : 0));
  }

  void selfLoops() {
    const QRectF box(100, 80, 90, 44); // centre (145, 102)
    const QHash<QString, QRectF> boxes{{u"a"_s, box}};
    const auto routing = routeStateTransitions(
        boxes, {Transition{u"a"_s, u"a"_s, u"again"_s}, Transition{u"a"_s, u"a"_s, {}}},
        styles().edgeLabel, Qt::LeftToRight);
    QCOMPARE(routing.routes.size(), 2);
    // The loop comes back in at the top edge, 14 right of the centre.
    const double e = 145 + 14;
    // Starts on the right side 4 above the centre, goes out 42 to x 232, rises to 26 above the
    // box's top, and comes down onto that edge.
    QCOMPARE(routing.routes[0].points, (Points{{190, 98}, {232, 98}, {232, 54}, {e, 54}, {e, 80}}));
    // A second loop on the same state goes 12 further out and 10 higher, so the two do not cover
    // each other; both end at the same point.
    QCOMPARE(routing.routes[1].points, (Points{{190, 98}, {244, 98}, {244, 44}, {e, 44}, {e, 80}}));
    const QSizeF l = routing.routes[0].labelSize;
    QCOMPARE(routing.routes[0].labelCenter, QPointF((232 + e) / 2, 54 - l.height() / 2 - 6));
    QCOMPARE(routing.routes[1].labelSize, QSizeF(0, 0));
    // A narrow marker comes back a third of its width right of its centre.
    const auto marker = routeStateSelfLoop(styles().edgeLabel, QRectF(0, 20, 18, 18), 0,
                                           Qt::LeftToRight, Transition{u"s"_s, u"s"_s, {}});
    // A third of 18 is 6, less than the 14 used above. For the 90 wide box a third would be 30, so
    // there the 14 holds.
    QCOMPARE(marker.points.last(), QPointF(9 + 6, 20));
  }

  // A loop on a box at the top rises above the canvas, which is not extended upwards for it.
  void selfLoopAboveTheCanvas() {
    const auto view = viewOf(u"A --> A : retry"_s);
    const QRectF a = boxOf(*view, u"A"_s);
    QCOMPARE(a.top(), 20.0);
    const auto& route = view->layout().routes.first();
    // The loop's top is 26 above the box, so 20 - 26 = -6, and its label sits higher still.
    QCOMPARE(route.points[2].y(), -6.0);
    QVERIFY(route.labelCenter.y() < -6);
    QVERIFY(view->size().height() < 200);
  }

  void blankLabelGivesNoChip() {
    auto diagram = std::make_shared<ChatMermaidStateDiagram>();
    diagram->states = {{u"a"_s, u"a"_s, ChatMermaidStateNodeKind::regular, 0},
                       {u"b"_s, u"b"_s, ChatMermaidStateNodeKind::regular, 1}};
    // The first label is only spaces, which must count as no label; the second transition leads to
    // a state that is not in the model.
    diagram->transitions = {{u"a"_s, u"b"_s, u"   "_s}, {u"a"_s, u"nowhere"_s, u"x"_s}};
    const ChatMermaidStateView view(diagram, messageStyle(), Qt::LeftToRight);
    QCOMPARE(view.layout().routes.size(), 1); // the one to an unknown state is skipped
    QCOMPARE(view.layout().routes[0].labelSize, QSizeF(0, 0));
    // A route without a label is still drawn as a line but is not offered as a chip.
    QVERIFY(view.chipRoutes().isEmpty());
  }

  void viewportAndScales_data() {
    QTest::addColumn<int>("states");
    QTest::addColumn<bool>("tall");
    QTest::newRow("short: its own height") << 2 << false;
    QTest::newRow("tall: 360") << 8 << true;
  }
  void viewportAndScales() {
    QFETCH(int, states);
    QFETCH(bool, tall);
    QString body;
    // A chain of n states needs n - 1 transitions: two states give one line, eight give seven.
    for (int i = 0; i + 1 < states; ++i)
      body += u"s%1 --> s%2\n"_s.arg(i).arg(i + 1);
    const auto view = viewOf(body);
    const auto zoom = view->zoomSpec();
    QVERIFY(zoom);
    const double h = view->size().height();
    // Makes sure the chain really falls on its side of 360 before the viewport height is checked.
    QCOMPARE(h > 360, tall);
    QCOMPARE(zoom->viewportHeight, tall ? 360.0 : h);
    QCOMPARE(zoom->minScale, 0.8);
    QCOMPARE(zoom->maxScale, 2.2);
  }

  // Markers, boxes and chips land where the layout puts them, in the block's colours.
  void paintsMarkersAndChips() {
    const auto view = viewOf(u"[*] --> A\nA --> [*] : done"_s);
    const QImage image = renderDiagramScene(*view, {0xFFFFFFFF, 0xFF000000, {}}, 1.0)
                             .convertToFormat(QImage::Format_ARGB32);
    const QPointF dot = boxOf(*view, kStart).center();
    // Black at 0.88 over white leaves about 31 in each channel, so the limit of 40 accepts the
    // full ink colour and little that is lighter.
    QVERIFY(image.pixelColor(dot.toPoint()).red() < 40); // ink: black at 0.88 on white
    const QRectF ring = boxOf(*view, kEnd);
    QVERIFY(image.pixelColor(ring.center().toPoint()).red() < 40);
    // The chip's text: dark glyph pixels inside its insets.
    const QRectF chip = view->layout().routes[1].labelBox();
    // An empty chip would leave the loops below nothing to scan, so this check names the real
    // cause first.
    QVERIFY(!chip.isEmpty());
    // Counts the dark pixels. More than ten are asked for, so that a stray dark pixel does not
    // pass for text.
    int glyphs = 0;
    for (int y = int(chip.top()) + 3; y < int(chip.bottom()) - 3; ++y)
      for (int x = int(chip.left()) + 5; x < int(chip.right()) - 5; ++x)
        glyphs += image.pixelColor(x, y).red() < 100;
    QVERIFY(glyphs > 10);
  }

  void painterRepaintTests() {
    const auto view = viewOf(u"A --> B"_s);
    // The painters share ownership of this one copy, so the checks below can tell the same layout
    // object from an equal one.
    auto shared = std::make_shared<const ChatMermaidStateLayout>(view->layout());
    const ChatMermaidStateEdgePainter edges(shared, 0xFF000000);
    QVERIFY(!ChatMermaidStateEdgePainter(shared, 0xFF000000).shouldRepaint(edges));
    QVERIFY(ChatMermaidStateEdgePainter(shared, 0xFFFFFFFF).shouldRepaint(edges));
    // Equal contents in a new object still ask for a repaint: the edge painter goes by which
    // layout object it holds, not by what is in it.
    QVERIFY(ChatMermaidStateEdgePainter(std::make_shared<const ChatMermaidStateLayout>(*shared),
                                        0xFF000000)
                .shouldRepaint(edges));
    // The node painter has no layout and is compared by its values: a copy needs no repaint, while
    // another kind with the same two numbers does.
    const ChatMermaidStateNodePainter node{ChatMermaidStateNodeKind::regular, 1, 2};
    QVERIFY(!ChatMermaidStateNodePainter(node).shouldRepaint(node));
    QVERIFY((ChatMermaidStateNodePainter{ChatMermaidStateNodeKind::end, 1, 2}.shouldRepaint(node)));
  }
};

YORB_TEST(ChatMermaidStateViewTest)
#include "ChatMermaidStateViewTest.moc"
