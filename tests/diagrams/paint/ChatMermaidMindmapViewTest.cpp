/*
 * Parses short Mermaid mindmap sources, builds a view in one fixed style and left-to-right
 * direction, and checks its size, box tree, zoom limits and painted pixels. Heights and widths
 * depend on the font, so expected figures are built from measured text or from the boxes' own
 * sizes, and just the gaps and margins are literal numbers. Subtree sizes are compared on the
 * layout tree, while shapes are told apart by rendering two maps and probing one pixel.
 */
#include "TestRegistry.h"

#include "GraphKindsTestSupport.h"

#include "diagrams/paint/ChatMermaidMindmapView.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

// Gives null when the text does not parse as a mindmap, so callers verify the result before they
// use it.
std::shared_ptr<const ChatMermaidMindmapView> viewOf(const QString& text) {
  const auto map = parsedAs<ChatMermaidMindmap>(text);
  if (!map) return nullptr;
  return std::make_shared<ChatMermaidMindmapView>(map, testMessageStyle(), Qt::LeftToRight);
}

// Measures expected text with the same layout code the view's sizes are compared against, so the
// figures follow whatever font is installed.
DiagramTextLayout oneLine(const QString& text, const DiagramTextStyle& style) {
  DiagramTextOptions options;
  options.maxLines = 1;
  return DiagramText::layout(text, style, options);
}

} // namespace

class ChatMermaidMindmapViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void rootOnly() {
    const auto view = viewOf(u"mindmap\n  root((Plan))"_s);
    QVERIFY(view);
    const DiagramTextStyle nodeStyle = ChatMermaidMindmapView::nodeStyle(testMessageStyle());
    QCOMPARE(mindmapRootStyle(nodeStyle).fontSize, std::optional<double>(13));
    const DiagramTextLayout text = oneLine(u"Plan"_s, mindmapRootStyle(nodeStyle));
    // Of the 76 by 64 added to the text, 48 each way is the 24 margin on both sides; the remaining
    // 28 by 16 is the box's own padding.
    QCOMPARE(view->size(), QSizeF(text.width() + 76, text.height() + 64));
    QCOMPARE(ChatMermaidMindmapPainter::nodeRect(view->layout(), ChatMermaidMindmapPainter::origin)
                 .topLeft(),
             QPointF(24, 24));
    QCOMPARE(view->zoomSpec()->minScale, 0.5);
    QCOMPARE(view->zoomSpec()->maxScale, 2.5);
  }

  // Children's bands are stacked 12 apart and centred on their parent, or the parent on them.
  void bands() {
    // The second child has two children of its own, so its band is taller than its box.
    const auto view = viewOf(u"mindmap\n  Root\n    One\n    Two\n      a\n      b"_s);
    QVERIFY(view);
    const ChatMermaidMindmapBox& root = view->layout();
    QCOMPARE(root.children.size(), std::size_t(2));
    const double h1 = root.children[0].subtreeHeight;
    const double h2 = root.children[1].subtreeHeight;
    QVERIFY(h2 > h1);
    // One gap lies between two bands; bands of 30 and 72 would give 30 + 12 + 72 = 114, the second
    // starting at 42.
    const double s = h1 + 12 + h2;
    QVERIFY(s > root.height);
    QCOMPARE(root.subtreeHeight, s);
    QCOMPARE(root.childOffsets, (QList<double>{0, h1 + 12}));
    // With the 24 margin above, the root's centre falls at half the children's stacked height.
    QCOMPARE(ChatMermaidMindmapPainter::nodeRect(root, {24, 24}).center().y(), 24 + s / 2);
    // The children's column starts 32 right of the root, and the widest subtree decides how far it
    // reaches.
    QCOMPARE(root.subtreeWidth,
             root.width + 32 +
                 std::max(root.children[0].subtreeWidth, root.children[1].subtreeWidth));
    QCOMPARE(view->size(), QSizeF(root.subtreeWidth + 48, s + 48));

    // A root taller than its one child's band: the child is centred on the root.
    const auto small = viewOf(u"mindmap\n  Root\n    x"_s);
    QVERIFY(small);
    const ChatMermaidMindmapBox& r = small->layout();
    QVERIFY(r.children[0].subtreeHeight < r.height);
    QCOMPARE(r.subtreeHeight, r.height);
    QCOMPARE(r.childOffsets.first(), (r.height - r.children[0].subtreeHeight) / 2);
  }

  void colorsAndShapes() {
    QCOMPARE(mermaidMindmapColor(0), 0xFF0F766Eu);
    QCOMPARE(mermaidMindmapColor(8), mermaidMindmapColor(0));
    QCOMPARE(mermaidMindmapColor(3), 0xFF7C3AEDu);
    QCOMPARE(mermaidMindmapLineColor(std::nullopt), 0x992A2214u);
    // A pill reaches its full radius at the box's half height; a rounded box stops at 10.
    const auto pill = viewOf(u"mindmap\n  root((A rather long circle label))"_s);
    const auto boxed = viewOf(u"mindmap\n  root{{A rather long circle label}}"_s);
    QVERIFY(pill && boxed);
    const QRectF rect = ChatMermaidMindmapPainter::nodeRect(pill->layout(), {24, 24});
    // The half height must pass 13 for the probe to tell the shapes apart. A point 3.5 in on both
    // axes lies 1.414 * (r - 3.5) from the corner circle's centre: 13.4 for a radius of 13, so
    // outside, but 9.2 for a radius of 10, so inside.
    QVERIFY(rect.height() / 2 > 13);
    // 3.5 in from the top-left corner: outside a pill's curve, inside a 10 corner.
    const QPoint probe(int(rect.left()) + 3, int(rect.top()) + 3);
    const QImage a = renderAt1(*pill, kLight);
    const QImage b = renderAt1(*boxed, kLight);
    // The pill leaves the message background showing at the probe, whereas the rounded box has
    // painted over it.
    QVERIFY(colorDistance(a, probe.x(), probe.y(), kLight) < 3);
    QVERIFY(colorDistance(b, probe.x(), probe.y(), kLight) > 3);
  }

  void tallMapsScroll() {
    QString text = u"mindmap\n  Root\n"_s;
    // Twenty leaves have 19 gaps of 12 between them, 228 in total, so with the 48 of margins
    // leaves taller than 7.2 are enough to pass 420.
    for (int i = 0; i < 20; ++i)
      text += u"    Leaf %1\n"_s.arg(i);
    const auto view = viewOf(text);
    QVERIFY(view && view->size().height() > 420);
    // The viewport stops at 420 while the view's own size keeps the full height.
    QCOMPARE(view->zoomSpec()->viewportHeight, 420.0);
  }
};

YORB_TEST(ChatMermaidMindmapViewTest)
#include "ChatMermaidMindmapViewTest.moc"
