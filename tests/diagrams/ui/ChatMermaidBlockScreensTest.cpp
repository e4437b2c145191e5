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
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>
#include <set>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

struct DemoMessage {
  QString sender;
  QString text;   // before the diagram
  QString source; // inside the mermaid fence
};

// The messages of the demo conversation "Diagram review" of the development service's seed.
QList<DemoMessage> demoMessages() {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = file.readAll();
  const auto seed = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size());
  QList<DemoMessage> out;
  static const QRegularExpression fence(u"^(.*?)```mermaid\\n(.*?)\\n?```\\s*$"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
  for (const auto& account : seed.at("accounts"))
    for (const auto& session : account.value("sessions", nlohmann::json::array())) {
      if (session.value("session_id", "") != "s_demo_diagrams") continue;
      for (const auto& m : session.at("messages")) {
        const QString content = QString::fromStdString(m.at("content").get<std::string>());
        const auto match = fence.match(content);
        if (!match.hasMatch()) continue;
        out.push_back({m.at("sender_id").get<std::string>() == "100001" ? u"Demo User"_s : u"Ada"_s,
                       match.captured(1).trimmed(), match.captured(2)});
      }
    }
  return out;
}

// A column of chat messages, each a sender line, its text and its diagram block.
class DemoPage : public QWidget {
public:
  DemoPage(const QList<DemoMessage>& messages) {
    setObjectName(u"demoPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    const theme::Theme& t = core::themeOf(this);
    for (const DemoMessage& m : messages) {
      auto* item = new QVBoxLayout;
      item->setSpacing(6);
      auto* sender = new QLabel(m.sender);
      core::applyTextStyle(sender, t.text.labelMedium.withColor(t.palette.secondaryText));
      auto* text = new QLabel(m.text);
      text->setWordWrap(true);
      core::applyTextStyle(text, t.text.bodyMedium);
      auto* block = new ChatMermaidBlockView(m.source);
      blocks << block;
      item->addWidget(sender);
      item->addWidget(text);
      item->addWidget(block);
      column->addLayout(item);
    }
    column->addStretch(1);
  }
  QList<ChatMermaidBlockView*> blocks;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), core::themeOf(this).palette.background);
  }
};

const QList<QSize> kSizes{{1280, 800}, {700, 800}};

} // namespace

class ChatMermaidBlockScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const std::function<QList<DemoMessage>()>& pick,
               const std::function<void(DemoPage*)>& prepare = {}) {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize& size : kSizes) {
        DemoPage page(pick());
        core::OverlayHost::install(&page);
        page.resize(size);
        page.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        if (prepare) prepare(&page);
        const QString path =
            test::grabScreen(&page, u"diagrams"_s, test::screenName(name, look), size, look.dark);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
      }
    }
  }

private Q_SLOTS:
  // The demo conversation holds what it is there to show.
  void demoConversationCoversTheFlowchartFeatures() {
    const QList<DemoMessage> messages = demoMessages();
    QVERIFY(messages.size() >= 6); // the charts follow, in their own screens test
    QList<std::shared_ptr<ChatMermaidBlockView>> blocks;
    for (const DemoMessage& m : messages)
      blocks << std::make_shared<ChatMermaidBlockView>(m.source);
    const auto* big = blocks[0]->parseResult().as<ChatMermaidFlowchart>();
    QVERIFY(big);
    QVERIFY(blocks[1]->parseResult().as<ChatMermaidFlowchart>());
    QVERIFY(blocks[2]->parseResult().ok() && !blocks[2]->zoomCanvas());
    QVERIFY(!blocks[3]->parseResult().ok() && blocks[3]->copyAction());
    QVERIFY(!blocks[4]->parseResult().ok() && !blocks[4]->copyAction());
    QVERIFY(blocks[5]->parseResult().as<ChatMermaidFlowchart>());

    std::set<int> shapes, styles;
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
    double right = 0;
    for (const QRectF& r : view->layout().nodeBoxes().boxes())
      right = std::max(right, r.right());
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
    grabAll(u"mermaid-demo-fallbacks"_s, [] { return demoMessages().mid(3, 2); });
  }
  void demoChineseLabels() {
    grabAll(u"mermaid-demo-chinese"_s, [] { return demoMessages().mid(5, 1); });
  }
  void demoFlowchartZoomed() {
    grabAll(
        u"mermaid-flowchart-zoomed"_s, [] { return demoMessages().mid(0, 1); },
        [](DemoPage* page) {
          ChatMermaidZoomController* zoom = page->blocks.first()->zoomController();
          for (int i = 0; i < 4; ++i)
            zoom->zoomIn()();
        });
  }
  void demoPreview() {
    grabAll(
        u"mermaid-preview"_s, [] { return demoMessages().mid(0, 1); },
        [](DemoPage* page) {
          page->blocks.first()->showExportPreview();
          QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                      page->findChild<richtext::ExportImagePreview*>()->state() ==
                          richtext::ExportImagePreview::State::loaded);
          QApplication::processEvents();
        });
  }
};

YORB_TEST(ChatMermaidBlockScreensTest)
#include "ChatMermaidBlockScreensTest.moc"
