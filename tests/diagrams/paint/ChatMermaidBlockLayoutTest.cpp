/*
 * Tests the layout and painting of block diagrams. Bodies are parsed, or models built by hand, and
 * ChatMermaidBlockLayout::compute turns them into rectangles that are compared with worked-out
 * coordinates. The view and painter tests build on these numbers: they check panel sizes, border
 * points and arrowheads, and read single pixels of rendered images at positions derived from the
 * layout. The expected numbers rest on a 12 pixel panel padding, 42 high blocks and 3 pixels of
 * inset on either side of a block.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidBlockDiagramView.h"
#include "diagrams/paint/DiagramText.h"

#include <QGuiApplication>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidBlockDiagram> blocksOf(const QString& body) {
  return chartOf<ChatMermaidBlockDiagram>(u"block-beta\n"_s + body);
}

ChatMermaidBlock leaf(const QString& id, int span = 1) {
  ChatMermaidBlock b;
  b.id = id;
  b.label = id;
  b.span = span;
  return b;
}

// Returns the first placement with this id, or null, whereas the layout's rects map keeps the last
// block of an id. The pointer leads into the layout's own list, so the layout must outlive it.
const ChatMermaidBlockPlacement* placementOf(const ChatMermaidBlockLayout& layout,
                                             const QString& id) {
  for (const ChatMermaidBlockPlacement& p : layout.placements)
    if (p.block->id == id) return &p;
  return nullptr;
}

// An absolute tolerance also works where a coordinate should be 0 and rounding leaves a tiny
// remainder.
bool near(QPointF a, QPointF b) {
  return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

} // namespace

class ChatMermaidBlockLayoutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QGuiApplication::setFont(QFont(u"DejaVu Sans"_s));
    // Clearing comes after the font change, so that text laid out before it is not reused in these
    // tests.
    DiagramText::clearCache();
  }

  void canvasWidthIsClamped_data() {
    QTest::addColumn<double>("inner");
    QTest::addColumn<double>("width");
    // The width is kept between 220 and 360. Infinity and NaN both give the upper limit, although
    // NaN would slip through ordinary comparisons.
    QTest::newRow("wide") << 500.0 << 360.0;
    QTest::newRow("narrow") << 150.0 << 220.0;
    QTest::newRow("between") << 300.0 << 300.0;
    QTest::newRow("unbounded") << std::numeric_limits<double>::infinity() << 360.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 360.0;
  }
  void canvasWidthIsClamped() {
    QFETCH(double, inner);
    QFETCH(double, width);
    QCOMPARE(ChatMermaidBlockLayout::canvasWidth(inner), width);
  }

  // The panel's inner width decides the canvas; a narrow panel shows the drawing past its edge.
  void viewLaysOutForThePanelWidth() {
    const auto d = blocksOf(u"columns 3\na b c"_s);
    const ChatMermaidBlockDiagramView wide(d, chartMessageStyle(), 524);
    // The padding takes 12 from each side: 524 - 24 = 500, which is cut to 360. The view still
    // reports the full 524.
    QCOMPARE(wide.layout().width, 360.0);
    QCOMPARE(wide.size(), QSizeF(524, 42 + 24));
    const ChatMermaidBlockDiagramView narrow(d, chartMessageStyle(), 174);
    // 174 - 24 = 150 is raised to 220. The panel stays 174 wide, but the view's size grows to 220
    // + 24 = 244 to take in the overhanging drawing.
    QCOMPARE(narrow.layout().width, 220.0);
    QCOMPARE(narrow.panel().width(), 174.0);
    QCOMPARE(narrow.size().width(), 244.0);
    const auto again =
        std::dynamic_pointer_cast<const ChatMermaidBlockDiagramView>(wide.atWidth(300));
    QVERIFY(again);
    // 300 - 24 = 276 lies between the limits and is used as it is.
    QCOMPARE(again->layout().width, 276.0);
  }

  void rowsAndSpans_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("height");
    // On a canvas of 360, three columns are 120 wide each. An inset of 3 on both sides leaves 114,
    // with left edges at 3, 123 and 243.
    QTest::newRow("three in three columns: first") << "columns 3\na b c"
                                                   << "a" << QRectF(3, 0, 114, 42) << 42.0;
    QTest::newRow("three in three columns: second") << "columns 3\na b c"
                                                    << "b" << QRectF(123, 0, 114, 42) << 42.0;
    QTest::newRow("three in three columns: third") << "columns 3\na b c"
                                                   << "c" << QRectF(243, 0, 114, 42) << 42.0;
    // Columns are 180 wide here, so a block is 174. The second row starts at 42 + 6 = 48 and ends
    // at 90, the total height, with no gap after the last row.
    QTest::newRow("two columns: a new row") << "columns 2\na b c"
                                            << "c" << QRectF(3, 48, 174, 42) << 90.0;
    QTest::newRow("span cut to the columns") << "columns 2\na:3"
                                             << "a" << QRectF(3, 0, 354, 42) << 42.0;
    // After x only one column is free, so a moves to the next row as a whole and is not cut down;
    // a span is cut only when it exceeds the column count, as in the row above.
    QTest::newRow("a span that does not fit starts a row") << "columns 2\nx a:2"
                                                           << "a" << QRectF(3, 48, 354, 42) << 90.0;
    QTest::newRow("a space takes its cells") << "columns 3\nspace:2 a"
                                             << "a" << QRectF(243, 0, 114, 42) << 42.0;
  }
  void rowsAndSpans() {
    QFETCH(QString, body);
    QFETCH(QString, id);
    QFETCH(QRectF, rect);
    QFETCH(double, height);
    const auto d = blocksOf(body);
    QVERIFY(d);
    const ChatMermaidBlockLayout layout = ChatMermaidBlockLayout::compute(*d, 360);
    // An id without a rectangle yields an empty one here, which fails the comparison.
    QCOMPARE(layout.rects.value(id), rect);
    QCOMPARE(layout.height, height);
  }

  // A group 234 wide holds its children 222 wide, 6 in from its left and 20 below its top.
  void groupsNestTheirGrid() {
    const auto d = blocksOf(u"block:g:2\nx y\nend"_s);
    QVERIFY(d);
    const ChatMermaidBlockLayout layout = ChatMermaidBlockLayout::compute(*d, 240);
    const ChatMermaidBlockPlacement* g = placementOf(layout, u"g"_s);
    QVERIFY(g);
    QCOMPARE(g->rect, QRectF(3, 0, 234, 68));
    QCOMPARE(g->depth, 0);
    const ChatMermaidBlockPlacement* x = placementOf(layout, u"x"_s);
    const ChatMermaidBlockPlacement* y = placementOf(layout, u"y"_s);
    QCOMPARE(x->depth, 1);
    // The children's area starts at 3 + 6 = 9 and is split into two cells of 111. The inset leaves
    // 105, starting at 12. The group's height is 20 + 42 + 6 = 68.
    QCOMPARE(x->rect, QRectF(12, 20, 105, 42));
    QCOMPARE(y->rect.right(), 9 + 222 - 3.0);
    QCOMPARE(layout.height, 68.0);

    const auto empty = blocksOf(u"block:a:b block:x:0"_s);
    // A group without children is 20 + 6 = 26 high. Here x lies inside a:b, which adds the same 26
    // around it. The ":0" is not part of the id x, while the non-numeric ":b" stays in the id.
    const ChatMermaidBlockLayout e = ChatMermaidBlockLayout::compute(*empty, 360);
    QCOMPARE(placementOf(e, u"x"_s)->rect.height(), 26.0);
    QCOMPARE(placementOf(e, u"a:b"_s)->rect.height(), 26.0 + 26.0);
  }

  void laterBlockWinsAnIdAndSpacesHaveNone() {
    auto d = std::make_shared<ChatMermaidBlockDiagram>();
    d->columns = 3;
    ChatMermaidBlock space;
    space.id = u"_space_1"_s;
    space.isSpace = true;
    d->blocks = {leaf(u"a"_s), space, leaf(u"a"_s)};
    const ChatMermaidBlockLayout layout = ChatMermaidBlockLayout::compute(*d, 360);
    // All three blocks are placed, the space included, but the map holds a single entry: the
    // second a, in the third column at 243, replaced the first.
    QCOMPARE(layout.placements.size(), 3);
    QCOMPARE(layout.rects.size(), 1);
    QCOMPARE(layout.rects.value(u"a"_s).left(), 243.0);
  }

  void borderPointAndArrowHead() {
    const QRectF r(0, 0, 100, 40);
    // The result is the point where the line from the rectangle's centre, here (50, 20), towards
    // the target leaves the rectangle. If the target is the centre itself there is no direction,
    // and the centre comes back.
    QVERIFY(near(ChatMermaidBlockDiagramPainter::borderPoint(r, {250, 20}), {100, 20}));
    QVERIFY(near(ChatMermaidBlockDiagramPainter::borderPoint(r, {50, -100}), {50, 0}));
    QVERIFY(near(ChatMermaidBlockDiagramPainter::borderPoint(r, {50, 20}), {50, 20}));
    // A flat rectangle still answers (its half height raised to a millionth).
    const QPointF flat = ChatMermaidBlockDiagramPainter::borderPoint(QRectF(0, 0, 10, 0), {20, 5});
    QVERIFY(std::isfinite(flat.x()) && std::isfinite(flat.y()));
    const QPolygonF head = ChatMermaidBlockDiagramPainter::arrowHead({0, 0}, {10, 0});
    QCOMPARE(head.size(), 3);
    QVERIFY(near(head[0], {10, 0}));
    // The sides of the head are 6 long and turned 30 degrees from the shaft, so this corner lies
    // at about (4.8, 3) behind the tip at (10, 0).
    QCOMPARE(head[1].x(), 10 - 6 * std::cos(M_PI / 6));
    QCOMPARE(head[1].y(), 6 * std::sin(M_PI / 6));
  }

  // Every edge gets its arrowhead, whatever its token; an edge to nothing draws nothing.
  void edgesArePaintedOverTheBlocks() {
    const auto plain = blocksOf(u"columns 3\na space b"_s);
    const auto line = blocksOf(u"columns 3\na space b\na --- b"_s);
    // Neither edge has two ends with a rectangle: zz is no block of the diagram, and spaces get no
    // rectangle although they have an id.
    const auto nowhere = blocksOf(u"columns 3\na space b\na --> zz\n_space_1 --> b"_s);
    const auto image = [](const std::shared_ptr<const ChatMermaidBlockDiagram>& d) {
      // 384 less the padding gives the full canvas of 360, so layout coordinates appear in the
      // image shifted by 12 both ways.
      return renderScene(ChatMermaidBlockDiagramView(d, chartMessageStyle(), 384));
    };
    const QImage none = image(plain);
    QCOMPARE(image(nowhere), none);
    const QImage drawn = image(line);
    // The tip lies on the left side of b's rectangle (x 243), the head filled in the opaque
    // accent just before it.
    const QColor head = drawn.pixelColor(12 + 243 - 3, 12 + 21);
    QVERIFY2(head.blue() > 150 && head.red() < 120, qPrintable(head.name()));
    // x 180 is the middle of the empty cell between a and b, and y 21 is half the block height.
    // The pixel is plain background until an edge crosses it.
    QCOMPARE(none.pixel(12 + 180, 12 + 21), 0xFFFFFFFFu);
    QVERIFY(drawn.pixel(12 + 180, 12 + 21) != 0xFFFFFFFFu);
  }

  // A long label is cut after two lines with "…" and stays inside its block.
  void labelsStayInTheirBlock() {
    auto d = std::make_shared<ChatMermaidBlockDiagram>();
    d->columns = 3;
    ChatMermaidBlock b = leaf(u"a"_s);
    b.label = u"A label far too long to fit into two lines of one small block"_s;
    d->blocks = {b};
    const auto layout =
        std::make_shared<const ChatMermaidBlockLayout>(ChatMermaidBlockLayout::compute(*d, 360));
    DiagramTextStyle style = chartMessageStyle();
    style.color = 0xFF000000;
    // The text box is the first block's rectangle of 114 by 42 at (3, 0), drawn in by 6 on each
    // side. The image is larger than the box, so text running out of it would leave visible
    // pixels.
    const QImage image = paintedImage(QSize(360, 60), [&](QPainter* p) {
      ChatMermaidBlockDiagramPainter::drawTextInRect(p, b.label, QRectF(9, 6, 102, 30),
                                                     style.withFontSize(11), 0xFF000000,
                                                     DiagramTextAlign::center, true, 2);
    });
    // An empty image would pass the next check as well, so it must first be shown that something
    // was drawn.
    QVERIFY(anyPainted(image));
    QVERIFY(paintedOnlyInside(image, QRect(9, 6, 102, 30)));
    // Pixels do not reveal the ellipsis. The same label is laid out again with the box's width,
    // the font size and the line limit used above, and the shown text is read from that.
    DiagramTextOptions options;
    options.maxWidth = 102;
    options.maxLines = 2;
    options.ellipsis = u"…"_s;
    QVERIFY(
        DiagramText::layout(b.label, style.withFontSize(11), options).shownText().endsWith(u"…"_s));
  }

  void repaintComparesIdentityAndStyle() {
    const auto d = blocksOf(u"a b"_s);
    const auto layout =
        std::make_shared<const ChatMermaidBlockLayout>(ChatMermaidBlockLayout::compute(*d, 360));
    const ChatMermaidBlockDiagramPainter a(d, layout, chartMessageStyle());
    // Sharing the diagram and the layout object is enough here, even though the style is a
    // separate, equal copy: styles are compared by value.
    QVERIFY(!a.shouldRepaint(ChatMermaidBlockDiagramPainter(d, layout, chartMessageStyle())));
    const auto same =
        std::make_shared<const ChatMermaidBlockLayout>(ChatMermaidBlockLayout::compute(*d, 360));
    // This layout has equal contents but is another object, so it asks for a repaint. Callers that
    // want to avoid one must pass on the same layout pointer.
    QVERIFY(a.shouldRepaint(ChatMermaidBlockDiagramPainter(d, same, chartMessageStyle())));
    QVERIFY(a.shouldRepaint(
        ChatMermaidBlockDiagramPainter(d, layout, chartMessageStyle().withColor(0xFF000000))));
  }
};

YORB_TEST(ChatMermaidBlockLayoutTest)
#include "ChatMermaidBlockLayoutTest.moc"
