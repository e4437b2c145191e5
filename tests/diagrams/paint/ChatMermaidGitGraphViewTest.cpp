#include "TestRegistry.h"

#include "GraphKindsTestSupport.h"

#include "diagrams/paint/ChatMermaidGitGraphView.h"
#include "diagrams/paint/DiagramText.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const ChatMermaidGitGraphView> viewOf(const QString& text) {
  const auto graph = parsedAs<ChatMermaidGitGraph>(text);
  if (!graph) return nullptr;
  return std::make_shared<ChatMermaidGitGraphView>(graph, testMessageStyle());
}

bool inkInColumns(const QImage& image, int x0, int x1, int y0, int y1, quint32 background) {
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y)
      if (colorDistance(image, x, y, background) > 40) return true;
  return false;
}

} // namespace

class ChatMermaidGitGraphViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { DiagramText::clearCache(); }

  void canvasFollowsTheCounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<double>("viewport");
    QTest::newRow("one commit") << u"gitGraph\ncommit"_s << QSizeF(212, 128) << 128.0;
    QTest::newRow("six events: viewport 400")
        << u"gitGraph\ncommit\ncommit\ncommit\ncommit\ncommit\ncommit"_s << QSizeF(212, 408)
        << 400.0;
    QTest::newRow("a branch never used still has a lane")
        << u"gitGraph\ncommit\nbranch idle"_s << QSizeF(248, 128) << 128.0;
  }
  void canvasFollowsTheCounts() {
    QFETCH(QString, text);
    QFETCH(QSizeF, content);
    QFETCH(double, viewport);
    const auto view = viewOf(text);
    QVERIFY(view);
    QCOMPARE(view->size(), content);
    QCOMPARE(view->zoomSpec()->viewportHeight, viewport);
    QCOMPARE(view->zoomSpec()->minScale, 0.6);
    QCOMPARE(view->zoomSpec()->maxScale, 2.5);
  }

  void oneCommitIsAGreenDotLabelledC0() {
    const auto view = viewOf(u"gitGraph\ncommit"_s);
    QVERIFY(view);
    const ChatMermaidGitEventPlace& e = view->layout().events.first();
    QCOMPARE(e.dot, QPointF(34, 40));
    QCOMPARE(e.label, u"c0"_s);
    QVERIFY(!e.previous && !e.mergeSource);
    for (const quint32 bg : {kLight, kDark}) {
      // The dark look gives the block a light text colour.
      const QImage image =
          renderAt1(*view, bg, bg == kDark ? std::optional<quint32>(0xFFE5E7EB) : std::nullopt);
      QVERIFY(colorDistance(image, 34, 40, 0xFF16A34A) < 4);
      // The ring: opaque white on light, translucent white on dark.
      QCOMPARE(colorDistance(image, 42, 40, 0xFFFFFFFF) < 10, bg == kLight);
      QVERIFY(colorDistance(image, 42, 40, 0xFF16A34A) > 20);
      // The label starts 14 right of the lane, clear of the ring.
      QVERIFY(!inkInColumns(image, 44, 46, 32, 48, bg));
      QVERIFY(inkInColumns(image, 48, 54, 34, 46, bg));
    }
  }

  // Names wider than the lane pitch are cut to their slot, except the last, which has the room
  // right of the lanes; no two names overlap.
  void branchNamesKeepApart() {
    const auto view =
        viewOf(u"gitGraph\ncommit\nbranch a-long-feature-name\nbranch another-long-one\ncommit"_s);
    QVERIFY(view);
    const auto painter = view->painter({});
    QCOMPARE(painter.branchName(0).text.shownText(), u"main"_s);
    double right = 0;
    for (int b = 0; b < 3; ++b) {
      const auto name = painter.branchName(b);
      QCOMPARE(name.topLeft.y(), 8.0);
      QVERIFY2(name.topLeft.x() >= right, qPrintable(QString::number(b)));
      right = name.topLeft.x() + name.text.width();
    }
    QVERIFY(painter.branchName(1).text.truncated() ||
            painter.branchName(1).text.shownText().endsWith(u"…"_s));
    QCOMPARE(painter.branchName(2).topLeft.x(), 34 + 72 - 16.0);
    QVERIFY(right <= view->size().width());
  }

  void branchColours_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<quint32>("color");
    QTest::newRow("0") << 0 << quint32(0xFF16A34A);
    QTest::newRow("3") << 3 << quint32(0xFF7C3AED);
    QTest::newRow("7") << 7 << quint32(0xFF65A30D);
    QTest::newRow("8 reuses 0") << 8 << quint32(0xFF16A34A);
    QTest::newRow("9 reuses 1") << 9 << quint32(0xFF2563EB);
  }
  void branchColours() {
    QFETCH(int, position);
    QFETCH(quint32, color);
    QCOMPARE(mermaidGitBranchColor(position), color);
  }

  // Commits on main, then on a branch, then a merge back: main's lane jumps from its last
  // commit to the merge row, and the curve leaves the branch's last commit.
  void lanesAndMerges() {
    const auto view = viewOf(u"gitGraph\ncommit\nbranch dev\ncheckout dev\ncommit\ncommit\n"
                             u"checkout main\nmerge dev tag: \"v1\"\nmerge ghost"_s);
    QVERIFY(view);
    const auto& events = view->layout().events;
    QCOMPARE(events.size(), 5);
    QCOMPARE(events[1].dot, QPointF(70, 96));
    QCOMPARE(events[2].previous, std::optional<QPointF>(QPointF(70, 96)));
    const ChatMermaidGitEventPlace& merge = events[3];
    QCOMPARE(merge.dot, QPointF(34, 208));
    QCOMPARE(merge.previous, std::optional<QPointF>(QPointF(34, 40)));
    QCOMPARE(merge.mergeSource, std::optional<QPointF>(QPointF(70, 152)));
    QCOMPARE(merge.mergeBranch, 1);
    QCOMPARE(merge.label, u"merge dev"_s);
    // A merge of a branch with no earlier event draws no curve but keeps its label.
    QVERIFY(!events[4].mergeSource);
    QCOMPARE(events[4].label, u"merge ghost"_s);
    // The tag chips stand in the column right of the lanes (36 × 2 + 30), unless the label
    // reaches into it: then the chip follows the label.
    QCOMPARE(view->layout().tagLeft(), 102.0);
    const auto painter = view->painter({});
    const QRectF chip = painter.tagChip(3);
    QVERIFY(painter.tagChip(2).isNull());
    const double labelRight =
        34 + 14 + DiagramText::layout(u"merge dev"_s, testMessageStyle().withFontSize(10)).width();
    QCOMPARE(chip.left(), std::max(102.0, labelRight + 8));
    QCOMPARE(chip.center().y(), 208.0);
    const auto shortLabel = viewOf(u"gitGraph\nbranch a\nbranch b\ncommit id: \"x\" tag: \"v2\""_s);
    QCOMPARE(shortLabel->painter({}).tagChip(0).left(), 36 * 3 + 30.0);
    const QImage image = renderAt1(*view, kLight);
    QVERIFY(inkInColumns(image, int(chip.left()) + 2, int(chip.left()) + 8, 204, 212, kLight));
  }
};

YORB_TEST(ChatMermaidGitGraphViewTest)
#include "ChatMermaidGitGraphViewTest.moc"
