/*
 * Checks the entity relationship view against exact numbers: the grid of entity boxes, the marks
 * at the ends of a line and the chips that carry relationship labels. Grid tests go from diagram
 * text through viewOf to a laid-out view, labelChips fills the model by hand, and cardinalityMarks
 * calls the mark geometry directly without a view. A slot ending in _data supplies the rows for
 * the slot of the same name, and the QFETCH names there must match its columns. Only the chip and
 * the line beneath it are judged from rendered pixels; everything else compares layout values.
 */
#include "TestRegistry.h"

#include "GraphKindsTestSupport.h"

#include "diagrams/paint/ChatMermaidErView.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
using Cardinality = ChatMermaidErCardinality;

namespace {

// Backdrop for the chip test. It has to differ visibly from both the label background and the line
// colour, or the pixel checks could not tell a drawn chip from bare canvas.
constexpr quint32 kGrey = 0xFF808080;

// Entities are named E0 to E(count - 1) and have no relationships, so nothing but their order
// decides where they land.
QString entities(int count) {
  QString text = u"erDiagram\n"_s;
  for (int i = 0; i < count; ++i)
    text += u"E%1\n"_s.arg(i);
  return text;
}

// Null when the text does not parse as this kind of diagram, so callers check the result before
// using it.
std::shared_ptr<const ChatMermaidErView> viewOf(const QString& text) {
  const auto diagram = parsedAs<ChatMermaidErDiagram>(text);
  if (!diagram) return nullptr;
  return std::make_shared<ChatMermaidErView>(diagram, testMessageStyle(), Qt::LeftToRight);
}

// Reads only the first end of each line. That is enough for bars across a horizontal line, because
// cardinalityMarks checks separately that both ends share one x.
QList<double> along(const QList<QLineF>& lines) {
  QList<double> out;
  for (const QLineF& l : lines)
    out << l.p1().x();
  return out;
}

} // namespace

class ChatMermaidErViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The text cache is reached through a static call and so outlives this object; clearing it once
  // keeps earlier measurements out of these tests.
  void initTestCase() { DiagramText::clearCache(); }

  void grid_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<double>("viewport");
    // One box of 110 × 42 plus 24 in each direction gives 134 × 66.
    QTest::newRow("one entity") << 1 << QSizeF(134, 66) << 66.0;
    // Four columns at a pitch of 190: the last starts at 3 × 190 = 570. The second row starts at
    // 98.
    QTest::newRow("six: two rows") << 6 << QSizeF(570 + 110 + 24, 98 + 42 + 24) << 164.0;
    QTest::newRow("sixteen: four rows") << 16 << QSizeF(704, 360) << 360.0;
    // The fifth row starts at 4 × 98 = 392, so the content is 392 + 42 + 24 = 458 high, and the
    // viewport stops at 380.
    QTest::newRow("seventeen: five rows, viewport 380") << 17 << QSizeF(704, 458) << 380.0;
  }
  void grid() {
    QFETCH(int, count);
    QFETCH(QSizeF, content);
    QFETCH(double, viewport);
    const auto view = viewOf(entities(count));
    QVERIFY(view);
    const ChatMermaidErLayout& l = view->layout();
    QCOMPARE(l.positions.value(u"E0"_s), QPointF(0, 0));
    QCOMPARE(l.widths.value(u"E0"_s), 110.0);
    QCOMPARE(view->size(), content);
    QCOMPARE(view->zoomSpec()->viewportHeight, viewport);
    QCOMPARE(view->zoomSpec()->minScale, 0.6);
    QCOMPARE(view->zoomSpec()->maxScale, 2.5);
    // With four columns, the fifth entity opens row 1 and the sixth stands one pitch to its right.
    if (count >= 6) {
      QCOMPARE(l.positions.value(u"E4"_s), QPointF(0, 98));
      QCOMPARE(l.positions.value(u"E5"_s), QPointF(190, 98));
    }
  }

  // The pitch is fixed: a long name widens its box into its neighbour's column.
  void wideBoxesOverlapTheirNeighbour() {
    const auto view = viewOf(u"erDiagram\nA_VERY_LONG_ENTITY_NAME_INDEED\nB"_s);
    QVERIFY(view);
    const ChatMermaidErLayout& l = view->layout();
    QVERIFY(l.widths.value(u"A_VERY_LONG_ENTITY_NAME_INDEED"_s) > 190);
    QCOMPARE(l.positions.value(u"B"_s), QPointF(190, 0));
    QCOMPARE(view->size().width(), 190 + 110 + 24.0);
  }

  // Measured from P = (0, 0) along a line to (100, 0).
  void cardinalityMarks_data() {
    QTest::addColumn<Cardinality>("cardinality");
    QTest::addColumn<QList<double>>("bars");
    QTest::addColumn<QList<double>>("rings");
    QTest::addColumn<double>("footTip"); // 0: no foot
    // Numbers are distances from P along the line. A bar and a ring each give one position, and
    // the foot is given by the point where its two toes meet.
    QTest::newRow("exactly one") << Cardinality::exactlyOne << QList<double>{17, 23}
                                 << QList<double>{} << 0.0;
    QTest::newRow("zero or one") << Cardinality::zeroOrOne << QList<double>{24} << QList<double>{16}
                                 << 0.0;
    QTest::newRow("one or more") << Cardinality::oneOrMore << QList<double>{16} << QList<double>{}
                                 << 26.0;
    QTest::newRow("zero or more") << Cardinality::zeroOrMore << QList<double>{} << QList<double>{15}
                                  << 25.0;
  }
  void cardinalityMarks() {
    QFETCH(Cardinality, cardinality);
    QFETCH(QList<double>, bars);
    QFETCH(QList<double>, rings);
    QFETCH(double, footTip);
    const ChatMermaidErMarks m = ChatMermaidErMarks::of({0, 0}, {100, 0}, cardinality);
    QCOMPARE(along(m.bars), bars);
    for (const QLineF& bar : m.bars) {
      QCOMPARE(bar.p1().x(), bar.p2().x());
      QCOMPARE(std::abs(bar.p1().y() - bar.p2().y()), 12.0);
    }
    QList<double> ringAt;
    for (const QPointF& c : m.rings)
      ringAt << c.x();
    QCOMPARE(ringAt, rings);
    QCOMPARE(m.foot.size(), footTip > 0 ? 2 : 0);
    // Both toes start at the tip and spread back toward P: from 26 or 25 down to 20, ending 7 off
    // the line.
    for (const QLineF& toe : m.foot) {
      QCOMPARE(toe.p1(), QPointF(footTip, 0));
      QCOMPARE(toe.p2().x(), 20.0);
      QCOMPARE(std::abs(toe.p2().y()), 7.0);
    }
    // The same marks at the other end point back toward P.
    const ChatMermaidErMarks back = ChatMermaidErMarks::of({100, 0}, {0, 0}, cardinality);
    // Mirrored about the 100 long line, a bar at 17 is expected at 83.
    for (qsizetype i = 0; i < back.bars.size(); ++i)
      QCOMPARE(back.bars[i].p1().x(), 100 - bars[i]);
    // A line of no length has no marks.
    const ChatMermaidErMarks none = ChatMermaidErMarks::of({5, 5}, {5, 5}, cardinality);
    QVERIFY(none.bars.isEmpty() && none.rings.isEmpty() && none.foot.isEmpty());
  }

  // The chip is centred 12 above the middle of the line, in the label background; a
  // relationship without text has none.
  void labelChips_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("labelled") << u"has"_s;
    QTest::newRow("no label") << QString();
  }
  void labelChips() {
    QFETCH(QString, label);
    auto diagram = std::make_shared<ChatMermaidErDiagram>();
    diagram->entities = {{u"A"_s, 0}, {u"B"_s, 1}};
    // Filling the model directly lets the label be empty while the rest of the relationship stays
    // the same.
    diagram->relationships = {
        {u"A"_s, u"B"_s, Cardinality::zeroOrMore, Cardinality::oneOrMore, label}};
    const auto view =
        std::make_shared<ChatMermaidErView>(diagram, testMessageStyle(), Qt::LeftToRight);
    QCOMPARE(*view->layout().centre(u"A"_s), QPointF(55, 21));
    QCOMPARE(*view->layout().centre(u"B"_s), QPointF(245, 21));
    const bool labelled = !label.isEmpty();
    // Measured from the same word in both rows, so the unlabelled row probes the very pixel where
    // a chip would be.
    const double w =
        DiagramText::layout(u"has"_s, ChatMermaidErView::labelStyle(testMessageStyle())).width();
    const QImage image = renderAt1(*view, kGrey);
    const quint32 chip = mermaidLabelBackgroundColor(kGrey);
    // The middle of the line is (150, 21), so the chip's centre is at y = 9. Sampling 3 left of
    // the text hits the chip's padding and no glyph.
    QCOMPARE(colorDistance(image, int(150 - w / 2 - 3), 9, chip) < 8, labelled);
    // The line between the boxes runs under the chip's lower edge.
    QVERIFY(colorDistance(image, 120, 21, kGrey) > 30);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
YORB_TEST(ChatMermaidErViewTest)
#include "ChatMermaidErViewTest.moc"
