/*
 * Checks that the demo conversation still contains the diagram features it is meant to show, then
 * takes screenshots of its messages. The first test parses the messages and inspects shapes, edge
 * styles, nesting and routes. The others select messages by position, build a page from them and
 * grab it, some after zooming, opening the preview or switching to Arabic. All of them depend on
 * the order of the demo messages, so moving one changes what the later screens show.
 */
#include "DemoDiagramConversation.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidFlowchartView.h"
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "diagrams/ui/ChatMermaidZoomCanvas.h"
#include "richtext/ui/FullScreenPreviewDialog.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>
#include <set>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using test::DemoMessage;
using test::demoMessages;
using test::demoOfKinds;
using test::DemoPage;

// The grabAll helper stays outside the private slots, because Qt Test runs those as test
// functions.
class ChatMermaidBlockScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const std::function<QList<DemoMessage>()>& pick,
               const std::function<void(DemoPage*)>& prepare = {}) {
    // The page is built inside the factory, so pick() runs for each page made rather than once for
    // all.
    test::grabDemoScreens<DemoPage>(
        name, [&] { return std::make_unique<DemoPage>(pick()); }, prepare);
  }

private Q_SLOTS:
  // The demo conversation holds what it is there to show.
  void demoConversationCoversTheFlowchartFeatures() {
    const QList<DemoMessage> messages = demoMessages();
    // Guards the indexing up to blocks[5] below.
    QVERIFY(messages.size() >= 6); // the charts follow, in their own screens test
    QList<std::shared_ptr<ChatMermaidBlockView>> blocks;
    for (const DemoMessage& m : messages)
      blocks << std::make_shared<ChatMermaidBlockView>(m.source);
    const auto* big = blocks[0]->parseResult().as<ChatMermaidFlowchart>();
    QVERIFY(big);
    QVERIFY(blocks[1]->parseResult().as<ChatMermaidFlowchart>());
    // Message 2 parses but offers no zoom canvas. Messages 3 and 4 both fail to parse, and only 3
    // offers a copy action.
    QVERIFY(blocks[2]->parseResult().ok() && !blocks[2]->zoomCanvas());
    QVERIFY(!blocks[3]->parseResult().ok() && blocks[3]->copyAction());
    QVERIFY(!blocks[4]->parseResult().ok() && !blocks[4]->copyAction());
    QVERIFY(blocks[5]->parseResult().as<ChatMermaidFlowchart>());

    std::set<int> shapes, styles;
    // Collecting the shapes in a set counts distinct ones, so all eight must occur at least once.
    for (const ChatMermaidFlowNode& n : big->nodes)
      shapes.insert(int(n.shape));
    QCOMPARE(int(shapes.size()), 8);
    bool selfLoop = false, labelled = false;
    for (const ChatMermaidFlowEdge& e : big->edges) {
      styles.insert(int(e.style));
      selfLoop |= e.from == e.to;
      labelled |= e.label && !e.label->isEmpty();
    }
    QVERIFY(selfLoop && labelled);
    for (ChatMermaidEdgeStyle s :
         {ChatMermaidEdgeStyle::dashedArrow, ChatMermaidEdgeStyle::thickArrow,
          ChatMermaidEdgeStyle::circle, ChatMermaidEdgeStyle::cross})
      QVERIFY(styles.count(int(s)));
    QVERIFY(std::any_of(big->subgraphs.begin(), big->subgraphs.end(),
                        [](const ChatMermaidSubgraph& g) { return g.depth == 1; }));
    // A back edge takes the detour to the right of everything.
    const auto* view = dynamic_cast<const ChatMermaidFlowchartView*>(blocks[0]->scene().get());
    QVERIFY(view);
    // Right edge of the outermost node box, which the detour has to pass.
    double right = 0;
    for (const QRectF& r : view->layout().nodeBoxes().boxes())
      right = std::max(right, r.right());
    // A detour is recognised by its four points, the second of them beyond every node. Edges from
    // a node to itself are left out, so the self-loop found above can't satisfy this check.
    QVERIFY(std::any_of(view->layout().edgeRoutes().begin(), view->layout().edgeRoutes().end(),
                        [&](const ChatMermaidEdgeRoute& r) {
                          return r.points.size() == 4 && r.points[1].x() > right &&
                                 r.edge.from != r.edge.to;
                        }));
  }

  void demoFlowchart() {
    grabAll(u"mermaid-demo-flowchart"_s, [] { return demoMessages().mid(0, 1); });
  }
  void demoLeftRightAndPie() {
    grabAll(u"mermaid-demo-lr-pie"_s, [] { return demoMessages().mid(1, 2); });
  }
  void demoFallbacks() {
    // Messages 3 and 4, the two that the first test requires to fail parsing.
    grabAll(u"mermaid-demo-fallbacks"_s, [] { return demoMessages().mid(3, 2); });
  }
  void demoChineseLabels() {
    grabAll(u"mermaid-demo-chinese"_s, [] { return demoMessages().mid(5, 1); });
  }
  // In the Arabic interface the diagram is mirrored, but its Latin labels read as written
  // ("Valid?", not "?Valid").
  void demoFlowchartInArabic() {
    const test::ScreenLook look{false, u"ar"_s};
    test::applyScreenLook(look);
    // The Qt Test macros return from the function on failure, so only a guard restores the default
    // look on every path; otherwise later tests would run in Arabic. It is declared before the
    // page and therefore runs after the page is destroyed.
    const auto restore = qScopeGuard([] { test::applyScreenLook({}); });
    DemoPage page(demoMessages().mid(0, 1));
    core::OverlayHost::install(&page);
    page.resize(720, 900);
    page.show();
    test::settleDemoPage(3);
    ChatMermaidBlockView* block = page.blocks.first();
    QCOMPARE(block->layoutDirection(), Qt::RightToLeft);
    const auto* view = dynamic_cast<const ChatMermaidFlowchartView*>(block->scene().get());
    QVERIFY(view);
    // Only checks that a picture came back. Whether the labels read correctly has to be judged by
    // looking at it.
    QVERIFY(!test::grabScreen(&page, u"diagrams"_s,
                              test::screenName(u"mermaid-demo-flowchart"_s, look), page.size(),
                              false)
                 .isEmpty());
  }
  void demoFlowchartZoomed() {
    grabAll(
        u"mermaid-flowchart-zoomed"_s, [] { return demoMessages().mid(0, 1); },
        [](DemoPage* page) {
          ChatMermaidZoomController* zoom = page->blocks.first()->zoomController();
          // zoomIn() returns a callable and the second pair of parentheses runs it. It is fetched
          // again for each of the four steps.
          for (int i = 0; i < 4; ++i)
            zoom->zoomIn()();
        });
  }
  void demoPreview() {
    grabAll(
        u"mermaid-preview"_s, [] { return demoMessages().mid(0, 1); },
        [](DemoPage* page) {
          page->blocks.first()->showExportPreview();
          // The preview isn't loaded at once, so this keeps the event loop running until the
          // dialog exists and reports loaded. The first findChild guards the second against null.
          // On a timeout the macro leaves only this lambda, not the test function.
          QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                      page->findChild<richtext::ExportImagePreview*>()->state() ==
                          richtext::ExportImagePreview::State::loaded);
          QApplication::processEvents();
        });
  }
};

YORB_TEST(ChatMermaidBlockScreensTest)
#include "ChatMermaidBlockScreensTest.moc"
