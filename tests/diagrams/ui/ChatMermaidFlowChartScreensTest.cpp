#include "DemoDiagramConversation.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidSankeyView.h"
#include "diagrams/paint/ChatMermaidXyChartView.h"
#include "diagrams/parse/MermaidSankey.h"
#include "diagrams/parse/MermaidTreemap.h"
#include "diagrams/parse/MermaidXyChart.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "diagrams/ui/ChatMermaidXyChartWidget.h"
#include "diagrams/ui/DiagramSceneWidget.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

using FlowMessage = test::DemoMessage;
using FlowPage = test::DemoMarkdownPage;

// The sankey, treemap and XY chart messages of the demo conversation "Diagram review": the
// sankey, the treemap, then the XY charts of 3, 8 (horizontal) and 20 bars and the one of a line
// series only.
QList<FlowMessage> flowMessages() {
  return test::demoMessagesById(901101, 901106);
}

void settle() {
  test::settleDemoPage();
}

// Moves the pointer through the window to `pos` in `widget`, as a user's mouse does.
void pointAt(QWidget* widget, QPointF pos) {
  QTest::mouseMove(widget->window()->windowHandle(),
                   widget->mapTo(widget->window(), pos.toPoint()));
  QApplication::processEvents();
}

} // namespace

class ChatMermaidFlowChartScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, int index) {
    const std::function<void(FlowPage*)> check = [](FlowPage* page) {
      QCOMPARE(page->blocks().size(), 1);
    };
    test::grabDemoScreens<FlowPage>(
        name, [&] { return std::make_unique<FlowPage>(flowMessages().mid(index, 1)); }, check, 3);
  }

private Q_SLOTS:
  void cleanup() {
    QToolTip::hideText();
    test::applyScreenLook({});
  }

  // The demo conversation holds what it is there to show.
  void demoConversationCoversTheKinds() {
    const QList<FlowMessage> messages = flowMessages();
    QCOMPARE(messages.size(), 6);
    FlowPage page(messages);
    page.resize(900, 3000);
    page.show();
    settle();
    const QList<ChatMermaidBlockView*> blocks = page.blocks();
    QCOMPARE(blocks.size(), 6);

    // The sankey has a cycle: a link that does not lead to a later column.
    const auto* sankey = blocks[0]->parseResult().as<ChatMermaidSankey>();
    QVERIFY(sankey);
    const QList<int> levels = ChatMermaidSankeyPainter::levels(*sankey);
    const auto indexOf = [&](const QString& name) {
      for (int i = 0; i < sankey->nodes.size(); ++i)
        if (sankey->nodes[i].name == name) return i;
      return -1;
    };
    QVERIFY(std::any_of(sankey->links.begin(), sankey->links.end(), [&](const auto& l) {
      return levels[indexOf(l.target)] <= levels[indexOf(l.source)];
    }));

    const auto* treemap = blocks[1]->parseResult().as<ChatMermaidTreemap>();
    QVERIFY(treemap && treemap->roots.size() >= 2);
    for (const ChatMermaidTreemapNode& root : treemap->roots)
      QVERIFY(!root.isLeaf && root.children.first().isLeaf);

    const QList<std::pair<int, bool>> charts{{3, false}, {8, true}, {20, false}, {0, false}};
    for (int i = 0; i < 4; ++i) {
      const auto* xy = blocks[2 + i]->parseResult().as<ChatMermaidXyChart>();
      QVERIFY(xy);
      QCOMPARE(ChatMermaidXyChartView::barValues(*xy).size(), charts[i].first);
      QCOMPARE(xy->horizontal, charts[i].second);
      QVERIFY(blocks[2 + i]->findChild<ChatMermaidXyChartWidget*>());
    }
    QVERIFY(!blocks[5]->parseResult().as<ChatMermaidXyChart>()->lineSeries.isEmpty());
    // None zooms; each is shown at the width of its block.
    for (ChatMermaidBlockView* b : blocks) {
      QVERIFY(!b->zoomCanvas());
      auto* scene = b->findChild<DiagramSceneWidget*>();
      QVERIFY(scene && scene->followsWidth());
      QCOMPARE(scene->width(), b->diagramArea()->width());
    }
  }

  // Pointing at a bar shows its category and value; pointing beside the bars hides it.
  void hoveringABarShowsItsTooltip() {
    FlowPage page(flowMessages().mid(2, 1));
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    settle();
    auto* chart = page.findChild<ChatMermaidXyChartWidget*>();
    QVERIFY(chart && chart->chart());
    const ChatMermaidXyChartView* view = chart->chart();
    const QRectF bar = view->barRect(1, view->barValues()[1]);
    pointAt(chart, view->chartViewport().topLeft() + bar.center());
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(u"Tue"_s) && QToolTip::text().contains(u">98<"_s),
             qPrintable(QToolTip::text()));
    pointAt(chart, view->chartViewport().topLeft() + QPointF(4, 4));
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  // A chart wider than its message scrolls when its bar is dragged, and its bars follow.
  void wideChartScrollsByItsBar() {
    FlowPage page(flowMessages().mid(4, 1));
    page.resize(420, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    settle();
    auto* chart = page.findChild<ChatMermaidXyChartWidget*>();
    QVERIFY(chart && chart->chart());
    const ChatMermaidXyChartView* view = chart->chart();
    QVERIFY(view->scrolls());
    QCOMPARE(chart->scroll(), 0.0);
    QWindow* window = page.windowHandle();
    QSignalSpy taps(chart, &DiagramSceneWidget::tapped);
    const QRectF thumb = view->scrollThumb(0);
    const QPoint from = chart->mapTo(&page, thumb.center().toPoint());
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(int(view->scrollTrack().width()), 0));
    QTest::mouseRelease(window, Qt::LeftButton, {},
                        from + QPoint(int(view->scrollTrack().width()), 0));
    QCOMPARE(chart->scroll(), view->maxScroll());
    // The last bar is now under the pointer where it shows.
    const QRectF last = view->barRect(19, view->barValues()[19]);
    const QPointF at =
        view->chartViewport().topLeft() + last.center() - QPointF(chart->scroll(), 0);
    QCOMPARE(view->barAt(at, chart->scroll()), 19);
    QVERIFY(!test::grabScreen(&page, u"diagrams"_s, u"mermaid-xy-scrolled"_s, page.size(), false)
                 .isEmpty());
    // A drag on the bar is no tap: no preview opened.
    QCOMPARE(taps.size(), 0);
  }

  // New values animate from the old bars over 150 ms, linearly.
  void newValuesAnimate() {
    FlowPage page(flowMessages().mid(2, 1));
    page.resize(700, 800);
    page.show();
    settle();
    auto* chart = page.findChild<ChatMermaidXyChartWidget*>();
    QVERIFY(chart);
    QCOMPARE(chart->shownValues(), (QList<double>{64, 98, 81}));
    auto changed = std::make_shared<ChatMermaidXyChart>(chart->chart()->diagram());
    changed->barSeries = {{100, 0, 81}};
    chart->showChart(std::make_shared<ChatMermaidXyChartView>(changed, DiagramTextStyle{}, 600));
    QCOMPARE(chart->animation()->duration(), 150);
    QCOMPARE(chart->animation()->easingCurve().type(), QEasingCurve::Linear);
    chart->animation()->setCurrentTime(75);
    QCOMPARE(chart->shownValues(), (QList<double>{82, 49, 81}));
    chart->animation()->setCurrentTime(150);
    QCOMPARE(chart->shownValues(), (QList<double>{100, 0, 81}));
  }

  void demoSankey() { grabAll(u"mermaid-demo-sankey"_s, 0); }
  void demoTreemap() { grabAll(u"mermaid-demo-treemap"_s, 1); }
  void demoXyThreeBars() { grabAll(u"mermaid-demo-xy-three"_s, 2); }
  void demoXyHorizontal() { grabAll(u"mermaid-demo-xy-horizontal"_s, 3); }
  void demoXyTwentyBars() { grabAll(u"mermaid-demo-xy-twenty"_s, 4); }
  void demoXyLineOnly() { grabAll(u"mermaid-demo-xy-line-only"_s, 5); }
};

YORB_TEST(ChatMermaidFlowChartScreensTest)
#include "ChatMermaidFlowChartScreensTest.moc"
