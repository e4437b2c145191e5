/*
 * Checks the gantt, kanban, journey, requirement and timeline diagrams of the demo messages, both
 * as parsed data and as grabbed screens. The content tests build blocks straight from the message
 * sources, and the screen tests go through grabAll, which makes a new DemoPage for each look and
 * size. The zoom test builds its own page instead, because scale, scroll position and button
 * states must carry over from one click to the next. It runs as one sequence: scroll, zoom in to
 * the limit, export, then zoom out again, and each stage relies on the state the one before it
 * left.
 */
#include "DemoDiagramConversation.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidGanttView.h"
#include "diagrams/paint/ChatMermaidJourneyView.h"
#include "diagrams/paint/ChatMermaidKanbanView.h"
#include "diagrams/paint/ChatMermaidRequirementView.h"
#include "diagrams/paint/ChatMermaidTimelineView.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "diagrams/ui/ChatMermaidGanttViewer.h"
#include "richtext/ExportPixelRatio.h"
#include "richtext/ui/ExportBoundaryPng.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>
#include <set>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
using test::DemoMessage;
using test::demoMessages;
using test::demoOfKinds;
using test::DemoPage;

class ChatMermaidPlanKindsScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const QList<DemoMessage>& messages,
               const std::function<void(DemoPage*)>& prepare = {}) {
    QVERIFY(!messages.isEmpty());
    test::grabDemoScreens<DemoPage>(
        name, [&] { return std::make_unique<DemoPage>(messages); }, prepare);
  }

  // Events are processed after each click so that the new scale and button state are in place
  // before the next one. A failed click ends the loop and fails the test, but only this helper
  // returns; the caller runs on to its own checks.
  static void clickTimes(QWidget* button, int times) {
    for (int i = 0; i < times; ++i) {
      QVERIFY(test::clickAsUser(button));
      QApplication::processEvents();
    }
  }

private Q_SLOTS:
  // The demo gantt chart: three sections over six weeks, days labelled with their year.
  void demoGanttChart() {
    // This list serves both the checks and the grab at the end, so the screens show the very chart
    // that was checked.
    const QList<DemoMessage> messages = demoOfKinds({ChatMermaidDiagramKind::gantt});
    QCOMPARE(messages.size(), 1);
    const ChatMermaidBlockView block(messages[0].source);
    QVERIFY(block.ganttViewer());
    const auto* g = block.parseResult().as<ChatMermaidGantt>();
    QVERIFY(g);
    QCOMPARE(g->sections.size(), 3);
    QCOMPARE(g->axisFormat, u"%Y-%m-%d"_s);
    // Together the two bounds allow 36 to 42 days: a chart from 1 January to 12 February spans 42
    // and passes, one that ends on 5 February spans 35 and fails.
    QVERIFY(g->start.date().daysTo(g->end.date()) > 35);
    QVERIFY(g->start.date().daysTo(g->end.date()) <= 42);
    grabAll(u"mermaid-demo-gantt"_s, messages);
  }

  // The demo board, journey, requirements and timeline, each drawn by its own view: four
  // columns with every priority, all six requirement kinds with relations, two periods' sections.
  void demoBoardsAndLists() {
    using K = ChatMermaidDiagramKind;
    // The messages come in conversation order, not in the order of this list, so the indexes below
    // depend on the seed having board, journey, requirements and timeline in turn.
    const QList<DemoMessage> messages =
        demoOfKinds({K::kanban, K::journey, K::requirement, K::timeline});
    QCOMPARE(messages.size(), 4);
    QList<std::shared_ptr<ChatMermaidBlockView>> blocks;
    for (const DemoMessage& m : messages)
      blocks << std::make_shared<ChatMermaidBlockView>(m.source);

    const auto* board = blocks[0]->parseResult().as<ChatMermaidKanban>();
    QVERIFY(board);
    QVERIFY(dynamic_cast<const ChatMermaidKanbanView*>(blocks[0]->scene().get()));
    QCOMPARE(board->columns.size(), 4);
    // Priorities are counted by the colour they are drawn in, so two that shared a colour would
    // count once. Cards without a priority are passed over.
    std::set<quint32> priorities;
    for (const ChatMermaidKanbanColumn& c : board->columns)
      for (const ChatMermaidKanbanCard& card : c.cards)
        if (card.priority) priorities.insert(kanbanPriorityColor(*card.priority));
    QCOMPARE(int(priorities.size()), 5);

    QVERIFY(dynamic_cast<const ChatMermaidJourneyView*>(blocks[1]->scene().get()));

    const auto* req = blocks[2]->parseResult().as<ChatMermaidRequirementDiagram>();
    QVERIFY(req);
    QVERIFY(dynamic_cast<const ChatMermaidRequirementView*>(blocks[2]->scene().get()));
    // Repeated kinds collapse in the set, so 6 means six different kinds however many requirements
    // there are.
    std::set<int> kinds;
    for (const ChatMermaidRequirement& r : req->requirements)
      kinds.insert(int(r.kind));
    QCOMPARE(int(kinds.size()), 6);
    QVERIFY(!req->elements.isEmpty());
    QVERIFY(!req->relations.isEmpty());

    const auto* timeline = blocks[3]->parseResult().as<ChatMermaidTimeline>();
    QVERIFY(timeline);
    QVERIFY(dynamic_cast<const ChatMermaidTimelineView*>(blocks[3]->scene().get()));
    QCOMPARE(timeline->sections.size(), 2);
  }
  void demoKanbanAndJourney() {
    using K = ChatMermaidDiagramKind;
    grabAll(u"mermaid-demo-kanban-journey"_s, demoOfKinds({K::kanban, K::journey}));
  }
  void demoRequirementAndTimeline() {
    using K = ChatMermaidDiagramKind;
    grabAll(u"mermaid-demo-requirement-timeline"_s, demoOfKinds({K::requirement, K::timeline}));
  }

  // The header's zoom buttons step the chart by 0.1 up to 2.2 and back to 0.8, the scroll bar
  // keeps its place, and the export holds the whole chart at the scale shown, not the part in
  // view.
  void ganttZoomButtonsAndExport() {
    const QList<DemoMessage> messages = demoOfKinds({ChatMermaidDiagramKind::gantt});
    QVERIFY(!messages.isEmpty());
    DemoPage page(messages);
    // grabDemoScreens does this for the other tests; a page built by hand has to install its own
    // host.
    core::OverlayHost::install(&page);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ChatMermaidBlockView* block = page.blocks.first();
    ChatMermaidGanttViewer* viewer = block->ganttViewer();
    QVERIFY(viewer);
    QVERIFY(block->zoomInAction()->isVisible());
    // The chart starts at the lower limit, so only zooming in is possible yet.
    QVERIFY(!block->zoomOutAction()->isEnabled());
    QCOMPARE(viewer->scene()->scale(), 0.8);
    // A scroll bar clamps its value to its range. Without a range the 120 set next would become 0,
    // and the later check of the kept place would fail.
    QVERIFY(viewer->horizontalBar()->maximum() > 0);
    viewer->horizontalBar()->setValue(120);

    // Fourteen steps of 0.1 lead from 0.8 to 2.2, the upper limit, where the button turns itself
    // off. QCOMPARE compares doubles with a tolerance, so rounding in the repeated steps does no
    // harm.
    clickTimes(block->zoomInAction(), 14);
    QCOMPARE(viewer->scene()->scale(), 2.2);
    QCOMPARE(block->zoomController()->scale(), 2.2);
    QVERIFY(!block->zoomInAction()->isEnabled());
    // The bar keeps its value, not its place in proportion to the chart, which would have moved it
    // to 120 × 2.2 / 0.8 = 330.
    QCOMPARE(viewer->horizontalBar()->value(), 120);
    QVERIFY(viewer->height() <= 420);
    const QString path =
        test::grabScreen(&page, u"diagrams"_s, u"mermaid-demo-gantt-zoomed"_s, page.size(), false);
    QVERIFY(!path.isEmpty());

    // Taken after zooming, so this is the size at scale 2.2. It must exceed the viewer's width, or
    // an export of just the visible part could pass the size check below.
    const QSizeF whole = viewer->scene()->size();
    QVERIFY(whole.width() > viewer->width());
    const auto png = test::awaitTask(block->captureDiagramPng());
    // The result, its success and the value it holds are checked in this order because the next
    // line dereferences the value.
    QVERIFY(png && png->ok() && png->value());
    const QImage image = QImage::fromData(*png->value());
    // The expected size uses the same ratio function and the block's own device pixel ratio, so
    // the test holds on any display. Fractions round up: a width of 1000.3 at ratio 2 gives 2001
    // pixels.
    const double ratio = richtext::computeExportPixelRatio(whole.width(), whole.height(),
                                                           block->devicePixelRatioF());
    QCOMPARE(image.size(),
             QSize(int(std::ceil(whole.width() * ratio)), int(std::ceil(whole.height() * ratio))));

    // The same number of steps leads back to 0.8, which shows that zooming out undoes zooming in,
    // and the two buttons swap their enabled states.
    clickTimes(block->zoomOutAction(), 14);
    QCOMPARE(viewer->scene()->scale(), 0.8);
    QVERIFY(!block->zoomOutAction()->isEnabled());
    QVERIFY(block->zoomInAction()->isEnabled());
  }
};

YORB_TEST(ChatMermaidPlanKindsScreensTest)
#include "ChatMermaidPlanKindsScreensTest.moc"
