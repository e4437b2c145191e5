/*
 * Checks how the five charts of a demo conversation are parsed, laid out at the width of their
 * message and exported, and grabs screens of them. chartMessages() returns them in a fixed order,
 * and tests pick one by its index, so a change of order there breaks the tests. Tests that measure
 * build their own page, show it and call settle() before reading any geometry. The grab tests go
 * through grabAll(), which hands page building to the shared screen helper.
 */
#include "DemoDiagramConversation.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidBlockDiagramView.h"
#include "diagrams/paint/ChatMermaidPieView.h"
#include "diagrams/parse/MermaidBlockDiagram.h"
#include "diagrams/parse/MermaidPacket.h"
#include "diagrams/parse/MermaidPie.h"
#include "diagrams/parse/MermaidQuadrant.h"
#include "diagrams/parse/MermaidRadar.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "diagrams/ui/DiagramSceneWidget.h"
#include "richtext/ExportPixelRatio.h"
#include "richtext/ui/ChatMarkdownView.h"
#include "richtext/ui/ExportBoundaryPng.h"
#include "richtext/ui/FullScreenPreviewDialog.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

using ChartMessage = test::DemoMessage;
using ChartPage = test::DemoMarkdownPage;

// The chart messages of the demo conversation "Diagram review": the block diagram, the pie,
// the quadrant chart, the radar chart and the packet diagram, in that order.
QList<ChartMessage> chartMessages() {
  // Both ids are included, which makes five messages; demoConversationCoversTheCharts() checks the
  // count.
  return test::demoMessagesById(900101, 900105);
}

void settle() {
  test::settleDemoPage();
}

} // namespace

class ChatMermaidChartScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, int index,
               const std::function<void(ChartPage*)>& prepare = {}) {
    // Makes sure the page holds exactly one block before prepare runs, since prepare may take the
    // first one. A failed QCOMPARE returns from this lambda, so prepare is then skipped.
    const std::function<void(ChartPage*)> check = [&](ChartPage* page) {
      QCOMPARE(page->blocks().size(), 1);
      if (prepare) prepare(page);
    };
    test::grabDemoScreens<ChartPage>(
        name, [&] { return std::make_unique<ChartPage>(chartMessages().mid(index, 1)); }, check, 3);
  }

private Q_SLOTS:
  void cleanup() { test::applyScreenLook({}); }

  // The demo conversation holds what it is there to show.
  void demoConversationCoversTheCharts() {
    const QList<ChartMessage> messages = chartMessages();
    QCOMPARE(messages.size(), 5);
    ChartPage page(messages);
    page.resize(900, 2400);
    page.show();
    settle();
    const QList<ChatMermaidBlockView*> blocks = page.blocks();
    // The checks below index blocks 0 to 4, so the count has to be right first.
    QCOMPARE(blocks.size(), 5);

    // as() gives null when the result is another kind of diagram, so the check after it also
    // proves which kind was parsed.
    const auto* block = blocks[0]->parseResult().as<ChatMermaidBlockDiagram>();
    QVERIFY(block);
    // Looks for a group among the children of the given blocks, that is, a group at the second
    // level.
    const auto nested = [](const QList<ChatMermaidBlock>& level) {
      for (const ChatMermaidBlock& b : level)
        for (const ChatMermaidBlock& c : b.children)
          if (c.isGroup) return true;
      return false;
    };
    QVERIFY(nested(block->blocks));
    QVERIFY(std::any_of(block->blocks.begin(), block->blocks.end(),
                        [](const ChatMermaidBlock& b) { return b.span > 1; }));

    const auto* pie = blocks[1]->parseResult().as<ChatMermaidPieChart>();
    QVERIFY(pie);
    QCOMPARE(pie->slices.size(), 10);

    const auto* quadrant = blocks[2]->parseResult().as<ChatMermaidQuadrantChart>();
    QVERIFY(quadrant);
    // Exact comparison is meant here: a point counts only if a coordinate is precisely 0 or 1, the
    // ends of the chart's range.
    const auto onEdge = [](const ChatMermaidQuadrantPoint& p) {
      return p.x == 0 || p.x == 1 || p.y == 0 || p.y == 1;
    };
    QVERIFY(std::count_if(quadrant->points.begin(), quadrant->points.end(), onEdge) >= 3);

    const auto* radar = blocks[3]->parseResult().as<ChatMermaidRadarChart>();
    QVERIFY(radar);
    QCOMPARE(radar->axes.size(), 5);
    QCOMPARE(radar->curves.size(), 2);

    const auto* packet = blocks[4]->parseResult().as<ChatMermaidPacketDiagram>();
    QVERIFY(packet);
    // A bit's row is its index divided by bitsPerRow. With 32 bits per row, a field from 24 to 39
    // starts in row 0 and ends in row 1, so it is drawn in two pieces.
    QVERIFY(std::any_of(packet->fields.begin(), packet->fields.end(),
                        [&](const ChatMermaidPacketField& f) {
                          return f.start / packet->bitsPerRow != f.end / packet->bitsPerRow;
                        }));
    // None of the five zooms; each is shown at the width of its block.
    for (ChatMermaidBlockView* b : blocks) {
      QVERIFY(!b->zoomCanvas());
      auto* scene = b->findChild<DiagramSceneWidget*>();
      QVERIFY(scene && scene->followsWidth());
      QCOMPARE(scene->width(), b->diagramArea()->width());
    }
  }

  // A chart is laid out again for the width its message gets, taller where the legend wraps;
  // the picture the preview shows is the chart as it is shown.
  void chartsFollowTheMessageWidth() {
    ChartPage page(chartMessages().mid(1, 1));
    page.resize(1000, 900);
    page.show();
    settle();
    ChatMermaidBlockView* block = page.blocks().first();
    auto* scene = block->findChild<DiagramSceneWidget*>();
    const int wideHeight = scene->height();
    QCOMPARE(scene->width(), block->diagramArea()->width());
    // Read before the page is resized, because a new layout may replace the scene this pointer
    // looks into.
    const auto* wide = dynamic_cast<const ChatMermaidPieView*>(scene->shownScene().get());
    QVERIFY(wide);
    QCOMPARE(wide->panel().width(), double(scene->width()));

    // The pie gets less than half its former width, so its legend wraps and the chart must grow
    // taller than wideHeight.
    page.resize(420, 900);
    settle();
    QCOMPARE(scene->width(), block->diagramArea()->width());
    QVERIFY(scene->height() > wideHeight);
    QCOMPARE(block->diagramArea()->height(), scene->height());
    QVERIFY(block->geometry().bottom() < page.height());

    const auto png = test::awaitTask(block->captureDiagramPng());
    QVERIFY(png && png->ok() && png->value());
    const QImage image = QImage::fromData(*png->value());
    // Taken after the resize, so the exported picture has to match the narrow layout and not the
    // first one.
    const QSizeF shown = scene->shownScene()->size();
    const double ratio = richtext::computeExportPixelRatio(shown.width(), shown.height(),
                                                           block->devicePixelRatioF());
    QCOMPARE(image.size(),
             QSize(int(std::ceil(shown.width() * ratio)), int(std::ceil(shown.height() * ratio))));
  }

  // The block diagram keeps a canvas of at least 220: in a narrow message it scrolls sideways.
  void narrowBlockDiagramScrolls() {
    // A page of 260 leaves the message less than 220 for its chart, so the layout stays at its
    // least width and the scroll box gets a range to scroll.
    ChartPage page(chartMessages().mid(0, 1));
    page.resize(260, 900);
    page.show();
    settle();
    ChatMermaidBlockView* block = page.blocks().first();
    auto* scene = block->findChild<DiagramSceneWidget*>();
    const auto* view = dynamic_cast<const ChatMermaidBlockDiagramView*>(scene->shownScene().get());
    QVERIFY(view);
    QCOMPARE(view->layout().width, 220.0);
    auto* box = block->findChild<DiagramHScrollBox*>();
    QVERIFY(box && box->horizontalScrollBar()->maximum() > 0);
    // The box adds the bar's height to the chart's, so the bar lies below the chart and does not
    // cover its lower edge.
    QCOMPARE(box->height(), scene->height() + box->horizontalScrollBar()->sizeHint().height());
  }

  void demoBlockDiagram() { grabAll(u"mermaid-demo-block"_s, 0); }
  void demoPie() { grabAll(u"mermaid-demo-pie-ten"_s, 1); }
  void demoQuadrant() { grabAll(u"mermaid-demo-quadrant"_s, 2); }
  void demoRadar() { grabAll(u"mermaid-demo-radar"_s, 3); }
  void demoPacket() { grabAll(u"mermaid-demo-packet"_s, 4); }
  void demoChartPreview() {
    // Opens the radar chart's preview and polls until its image is loaded, so that the grab shows
    // the picture and not the loading state.
    grabAll(u"mermaid-chart-preview"_s, 3, [](ChartPage* page) {
      page->blocks().first()->showExportPreview();
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      // Lets the preview lay out and paint the image it has just received before the screen is
      // grabbed.
      QApplication::processEvents();
    });
  }
};

YORB_TEST(ChatMermaidChartScreensTest)
#include "ChatMermaidChartScreensTest.moc"
