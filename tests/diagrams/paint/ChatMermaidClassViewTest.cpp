#include "TestRegistry.h"

#include "GraphKindsTestSupport.h"

#include "diagrams/paint/ChatMermaidClassView.h"
#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/MermaidColors.h"

#include <QGuiApplication>
#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

// Dark enough for the dark palette, light enough to tell the ink from it.
constexpr quint32 kGrey = 0xFF808080;

std::shared_ptr<const ChatMermaidClassView> viewOf(const QString& text) {
  const auto diagram = parsedAs<ChatMermaidClassDiagram>(text);
  if (!diagram) return nullptr;
  return std::make_shared<ChatMermaidClassView>(diagram, testMessageStyle(), Qt::LeftToRight);
}

} // namespace

class ChatMermaidClassViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void estimatesAndViewport_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QSizeF>("firstBox");
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<double>("viewport");
    QTest::newRow("one class, no members")
        << u"classDiagram\nclass A"_s << u"A"_s << QSizeF(140, 36) << QSizeF(164, 60) << 60.0;
    QTest::newRow("three members: 36 + 66 + 12")
        << u"classDiagram\nclass A {\n+a\n+b\n+c\n}"_s << u"A"_s << QSizeF(140, 114)
        << QSizeF(164, 138) << 138.0;
    QString many = u"classDiagram\n"_s;
    for (int i = 0; i < 40; ++i)
      many += u"class C%1\n"_s.arg(i);
    // Ten rows of 36 with gaps of 48: 360 + 432 + 24.
    QTest::newRow("ten rows: viewport 420")
        << many << u"C0"_s << QSizeF(140, 36) << QSizeF(4 * 140 + 3 * 56 + 24, 816) << 420.0;
  }
  void estimatesAndViewport() {
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QSizeF, firstBox);
    QFETCH(QSizeF, content);
    QFETCH(double, viewport);
    const auto view = viewOf(text);
    QVERIFY(view);
    const ChatMermaidClassLayout& l = view->layout();
    QCOMPARE(l.sizes.value(first), firstBox);
    QCOMPARE(view->size(), content);
    QCOMPARE(view->zoomSpec()->viewportHeight, viewport);
    QCOMPARE(view->zoomSpec()->minScale, 0.6);
    QCOMPARE(view->zoomSpec()->maxScale, 2.5);
  }

  // A box is drawn at its natural height, with a divider only under a title that has members.
  void drawnBoxes() {
    const auto view = viewOf(u"classDiagram\nclass A\nclass B {\n+run()\n}"_s);
    QVERIFY(view);
    const QImage image = renderAt1(*view, kLight);
    const ChatMermaidClassBox& a = view->boxes()[0];
    const ChatMermaidClassBox& b = view->boxes()[1];
    QVERIFY(b.members.size() == 1 && a.members.isEmpty());
    QCOMPARE(a.box.width(), 140.0);
    const double dividerY = b.box.top() + b.titleSectionHeight;
    QVERIFY(colorDistance(image, int(b.box.left() + 6), int(dividerY - 0.5),
                          mermaidBoxFillColor(kLight)) > 20);
    // Inside the box without members there is only fill.
    for (int y = int(a.box.top()) + 3; y < int(a.box.bottom()) - 3; ++y)
      QVERIFY2(colorDistance(image, int(a.box.left() + 6), y, mermaidBoxFillColor(kLight)) < 4,
               qPrintable(QString::number(y)));
  }

  // The text that sets a box's width fits on its line: the border takes no room of its own.
  void widestTextsKeepToOneLine() {
    const auto view = viewOf(u"classDiagram\nclass OrderRepositoryService\n"
                             u"class B {\n+List~LineItem~ itemsOfTheOrderSoFar\n}"_s);
    QVERIFY(view);
    QVERIFY(view->boxes()[0].box.width() > 140 && view->boxes()[1].box.width() > 140);
    QCOMPARE(view->boxes()[0].title.lineCount(), 1);
    QCOMPARE(view->boxes()[1].members.first().lineCount(), 1);
  }

  void fiveClassesWrapToASecondRow() {
    const auto view = viewOf(u"classDiagram\nclass A\nclass B\nclass C {\n+a\n+b\n+c\n}\nclass D\n"
                             u"class E {\n+aVeryLongMemberNameThatWidensTheColumn()\n}"_s);
    QVERIFY(view);
    const ChatMermaidClassLayout& l = view->layout();
    QCOMPARE(l.columns, 4);
    const double wideE = l.sizes.value(u"E"_s).width();
    QVERIFY(wideE > 140);
    QCOMPARE(l.positions.value(u"A"_s), QPointF(0, 0));
    // Column 0 is as wide as its widest class, E of row 1.
    QCOMPARE(l.positions.value(u"B"_s), QPointF(wideE + 56, 0));
    QCOMPARE(l.positions.value(u"C"_s), QPointF(wideE + 56 + 140 + 56, 0));
    // Row 1 starts below the tallest box of row 0 (C, 114), whatever the others are.
    QCOMPARE(l.positions.value(u"E"_s), QPointF(0, 114 + 48));
  }

  void borderPoint_data() {
    QTest::addColumn<QPointF>("toward");
    QTest::addColumn<QPointF>("expected");
    // A box centred at (100, 50), 140 × 36.
    QTest::newRow("right") << QPointF(300, 50) << QPointF(170, 50);
    QTest::newRow("left") << QPointF(0, 50) << QPointF(30, 50);
    QTest::newRow("below") << QPointF(100, 200) << QPointF(100, 68);
    QTest::newRow("steep: the bottom edge") << QPointF(110, 150) << QPointF(101.8, 68);
    QTest::newRow("flat: the right edge") << QPointF(240, 70) << QPointF(170, 60);
    QTest::newRow("the centre itself") << QPointF(100, 50) << QPointF(100, 50);
  }
  void borderPoint() {
    QFETCH(QPointF, toward);
    QFETCH(QPointF, expected);
    const QPointF p = ChatMermaidClassPainter::borderPoint(QPointF(100, 50), 70, 18, toward);
    QVERIFY2(QLineF(p, expected).length() < 1e-9, qPrintable(u"%1,%2"_s.arg(p.x()).arg(p.y())));
  }

  // A and B side by side: the line runs from (140, 18) to (196, 18); the marker always sits at
  // B, the class written second, whichever side of the token its glyph is on.
  void markersSitAtTheSecondClass_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<bool>("hollow");
    QTest::addColumn<bool>("diamond");
    QTest::newRow("inheritance") << u"<|--"_s << false << true << false;
    QTest::newRow("composition") << u"*--"_s << false << false << true;
    QTest::newRow("aggregation") << u"o--"_s << false << true << true;
    QTest::newRow("association") << u"-->"_s << false << false << false;
    QTest::newRow("dependency") << u"..>"_s << true << false << false;
    QTest::newRow("realization") << u"..|>"_s << true << true << false;
  }
  void markersSitAtTheSecondClass() {
    QFETCH(QString, token);
    QFETCH(bool, dashed);
    QFETCH(bool, hollow);
    QFETCH(bool, diamond);
    const auto view = viewOf(u"classDiagram\nA %1 B"_s.arg(token));
    QVERIFY(view);
    const auto segments = view->relationPainter(0xFF000000).segments();
    QCOMPARE(segments.size(), 1);
    QCOMPARE(segments[0].start, QPointF(140, 18));
    QCOMPARE(segments[0].end, QPointF(196, 18));

    const QImage image = renderAt1(*view, kGrey);
    const quint32 line = mermaidGraphTextColor(std::nullopt);
    const auto drawn = [&](int x, int y) { return colorDistance(image, x, y, kGrey) > 30; };
    // A gap of the dash pattern: 8 from the start.
    QCOMPARE(drawn(148, 18), !dashed);
    QVERIFY(drawn(143, 18));
    // Inside the marker, 5 before its tip: white for the hollow ones, the line colour otherwise.
    QCOMPARE(colorDistance(image, 191, 18, 0xFFFFFFFF) < 40, hollow);
    if (!hollow) QVERIFY(colorDistance(image, 191, 18, line) < 60);
    // 11 before the tip and 4.5 aside, a triangle is still 5.5 wide and a diamond only 1.
    const QPainterPath marker =
        ChatMermaidClassPainter::markerPath(segments[0].start, segments[0].end, segments[0].type);
    QVERIFY(marker.contains(QPointF(191, 18)));
    QCOMPARE(marker.contains(QPointF(185, 13.5)), !diamond);
    // Nothing but the line at A's end, where either marker would reach.
    QVERIFY(!drawn(146, 13));
    QVERIFY(!drawn(150, 13));
  }

  void selfRelationDrawsNoMarker() {
    const auto view = viewOf(u"classDiagram\nclass A\nA ..> A\nA *-- A"_s);
    QVERIFY(view);
    const auto segments = view->relationPainter(0xFF000000).segments();
    QCOMPARE(segments.size(), 2);
    for (const auto& s : segments) {
      QCOMPARE(s.start, QPointF(70, 18));
      QCOMPARE(s.end, s.start);
      QVERIFY(ChatMermaidClassPainter::markerPath(s.start, s.end, s.type).isEmpty());
    }
    // A relation naming no class of the diagram is skipped.
    const auto shared = std::make_shared<ChatMermaidClassDiagram>();
    shared->classes = {{u"A"_s, u"A"_s, {}}};
    shared->relations = {{u"A"_s, u"Ghost"_s, ChatMermaidClassRelationType::association}};
    const ChatMermaidClassView ghost(shared, testMessageStyle(), Qt::LeftToRight);
    QVERIFY(ghost.relationPainter(0xFF000000).segments().isEmpty());
  }
};

YORB_TEST(ChatMermaidClassViewTest)
#include "ChatMermaidClassViewTest.moc"
