/*
 * Checks how a treemap is divided into tiles, coloured and painted. The layout tests parse a short
 * Mermaid body, let the painter place it on the 320 by 220 canvas and compare the tiles it
 * returns, without painting. The row ratio and the value text are checked directly with literals.
 * Only the last test paints, reading pixels at the same coordinates as the tiles. Qt Test runs a
 * _data function before its namesake, which then runs once per row.
 */
#include "TestRegistry.h"

#include "ChartViewTestSupport.h"

#include "diagrams/paint/ChatMermaidTreemapView.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidTreemap> treemapOf(const QString& body) {
  return chartOf<ChatMermaidTreemap>(u"treemap-beta\n"_s + body);
}

// The tiles point into their model, which is kept for the whole test run.
QList<ChatMermaidTreemapPainter::Tile> tilesOf(const QString& body) {
  static QList<std::shared_ptr<const ChatMermaidTreemap>> kept;
  kept.push_back(treemapOf(body));
  return ChatMermaidTreemapPainter(kept.last(), chartMessageStyle())
      .tiles(ChatMermaidTreemapView::canvasSize);
}

// Two decimals make a stable text of a fraction: 220 * 2 / 3 becomes 146.67, so tiny rounding
// differences in the layout do not fail the comparison.
QString show(const QRectF& r) {
  return u"(%1, %2)-(%3, %4)"_s.arg(r.left(), 0, 'f', 2)
      .arg(r.top(), 0, 'f', 2)
      .arg(r.right(), 0, 'f', 2)
      .arg(r.bottom(), 0, 'f', 2);
}

} // namespace

class ChatMermaidTreemapViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void squarifiedRoots_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("tiles"); // in drawing order
    // The input is unsorted, yet the largest value is placed first. A takes 3/6 of the width, 160
    // of 320; B and C share the other half by height, B getting 2/3 of 220.
    QTest::newRow("3, 2, 1") << u"\"C\": 1\n\"A\": 3\n\"B\": 2"_s
                             << QStringList{u"(0.00, 0.00)-(160.00, 220.00)"_s,
                                            u"(160.00, 0.00)-(320.00, 146.67)"_s,
                                            u"(160.00, 146.67)-(320.00, 220.00)"_s};
    // The two 6s are 12 of 24, so they fill half the canvas as one column. In the 160 by 220 left
    // over, c and d form a row 7/12 of 220 = 128.33 high, split 4 to 3 at 160 + 91.43. The rest
    // goes to e, f and g as 2 : 2 : 1.
    QTest::newRow("6, 6, 4, 3, 2, 2, 1")
        << u"\"a\": 6\n\"b\": 6\n\"c\": 4\n\"d\": 3\n\"e\": 2\n\"f\": 2\n\"g\": 1"_s
        << QStringList{
               u"(0.00, 0.00)-(160.00, 110.00)"_s,     u"(0.00, 110.00)-(160.00, 220.00)"_s,
               u"(160.00, 0.00)-(251.43, 128.33)"_s,   u"(251.43, 0.00)-(320.00, 128.33)"_s,
               u"(160.00, 128.33)-(224.00, 220.00)"_s, u"(224.00, 128.33)-(288.00, 220.00)"_s,
               u"(288.00, 128.33)-(320.00, 220.00)"_s};
    // Nodes of value 0 take no space and are not drawn.
    QTest::newRow("zero values") << u"\"A\": 3\n\"Z\"\n\"P\"\n  \"x\": 0\n\"B\": 1"_s
                                 << QStringList{u"(0.00, 0.00)-(240.00, 220.00)"_s,
                                                u"(240.00, 0.00)-(320.00, 220.00)"_s};
  }
  void squarifiedRoots() {
    QFETCH(QString, body);
    QFETCH(QStringList, tiles);
    QStringList shown;
    for (const auto& tile : tilesOf(body))
      shown << show(tile.rect);
    QCOMPARE(shown, tiles);
  }

  // Children are laid out only inside a parent wider than 28 and taller than 30, in its inner
  // rectangle below the title strip.
  void childrenNeedRoomInTheirParent() {
    // P has 40 of the total 2740 and ends up about 86 wide but only 12 high, so the height limit
    // alone rules its children out. Q, with 700, is about 208 high.
    const auto tiles = tilesOf(
        u"\"Big\": 2000\n\"P\"\n  \"x\": 20\n  \"y\": 20\n\"Q\"\n  \"z\": 400\n  \"w\": 300"_s);
    int parents = 0, nested = 0;
    for (const auto& tile : tiles) {
      if (tile.node->isLeaf || tile.depth > 0) continue;
      ++parents;
      const bool roomy = tile.rect.width() > 28 && tile.rect.height() > 30;
      const QRectF inner = tile.rect.adjusted(2, 16, -2, -2);
      int children = 0;
      // Children are matched to a parent by position. The slack of 1e-9 absorbs rounding where a
      // child touches the edge of the inner rectangle.
      for (const auto& child : tiles)
        if (child.depth == 1 && inner.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(child.rect)) {
          ++children;
          QCOMPARE(child.color, tile.color);
        }
      QCOMPARE(children, roomy ? 2 : 0);
      nested += children;
    }
    QCOMPARE(parents, 2);
    QCOMPARE(nested, 2); // P is too small, Q holds its two
  }

  void rootsTakeTheFirstEightColours() {
    QString body;
    for (int i = 0; i < 9; ++i)
      body += u"\"r%1\": 1\n"_s.arg(i);
    const auto tiles = tilesOf(body);
    QCOMPARE(tiles.size(), 9);
    // Looked up by label, so the check does not depend on the order in which equal values are
    // drawn.
    QHash<QString, quint32> colors;
    for (const auto& tile : tiles)
      colors.insert(tile.node->label, tile.color);
    QCOMPARE(colors.value(u"r8"_s), colors.value(u"r0"_s));
    QCOMPARE(colors.value(u"r7"_s), mermaidChartPalette[7]);
  }

  void worstRatio() {
    // A row without areas, or with an area of 0, has no finite ratio and must give infinity.
    QCOMPARE(ChatMermaidTreemapPainter::worstRatio({}, 10), qInf());
    QCOMPARE(ChatMermaidTreemapPainter::worstRatio({4, 0}, 10), qInf());
    // One 4 by 4 square in a side of 4: ratio 1.
    QCOMPARE(ChatMermaidTreemapPainter::worstRatio({16}, 4), 1.0);
  }

  void formatValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << u"12"_s;
    QTest::newRow("half") << 12.5 << u"12.5"_s;
    QTest::newRow("shortest") << 0.1 << u"0.1"_s;
    // Must not switch to an exponent, as Qt's default six digits would (1.23457e+06).
    QTest::newRow("large whole") << 1234567.0 << u"1234567"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
  }
  void formatValue() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatTreemapValue(value), text);
  }

  // Leaf text stays inside its tile, and a tile too small for it shows none.
  void textStaysInsideItsTile() {
    const auto diagram = treemapOf(
        u"\"A label long enough to wrap over more than three lines of the tile\": 30\n\"b\": 1"_s);
    const ChatMermaidTreemapPainter painter(diagram, chartMessageStyle());
    const auto tiles = painter.tiles(ChatMermaidTreemapView::canvasSize);
    QCOMPARE(tiles.size(), 2);
    // Rounded outwards to whole pixels, so the loops below start 2 pixels in to keep off edges
    // shared with the neighbouring tile.
    const QRect small = tiles[1].rect.toAlignedRect();
    const QImage image = paintedImage(QSize(320, 220), [&](QPainter* p) {
      painter.paint(p, {320, 220});
    });
    // Tile b (about 10 wide) holds only its fill: no white text pixels.
    for (int y = small.top() + 2; y < small.bottom() - 1; ++y)
      for (int x = small.left() + 2; x < small.right() - 1; ++x)
        QVERIFY(qRed(image.pixel(x, y)) < 250 || qGreen(image.pixel(x, y)) < 250);
    const ChatMermaidTreemapView view(diagram, chartMessageStyle());
    // The view adds 24 to the 320 by 220 canvas each way.
    QCOMPARE(view.size(), QSizeF(344, 244));
    QVERIFY(anyPainted(renderScene(view, 0xFF111827)));
  }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
YORB_TEST(ChatMermaidTreemapViewTest)
#include "ChatMermaidTreemapViewTest.moc"
