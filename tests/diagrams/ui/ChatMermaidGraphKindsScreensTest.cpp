#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/theme/Theme.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidClassView.h"
#include "diagrams/paint/ChatMermaidErView.h"
#include "diagrams/paint/ChatMermaidGitGraphView.h"
#include "diagrams/paint/ChatMermaidMindmapView.h"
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

// The demo messages whose diagram is of one of the given kinds, in conversation order.
QList<DemoMessage> demoOfKinds(std::initializer_list<ChatMermaidDiagramKind> kinds) {
  QList<DemoMessage> out;
  for (const DemoMessage& m : demoMessages()) {
    const ChatMermaidBlockView block(m.source);
    if (block.parseResult().ok() &&
        std::find(kinds.begin(), kinds.end(), block.parseResult().diagram()->kind()) != kinds.end())
      out << m;
  }
  return out;
}

int depthOf(const ChatMermaidMindmapNode& node) {
  int deepest = 0;
  for (const ChatMermaidMindmapNode& c : node.children)
    deepest = std::max(deepest, depthOf(c));
  return deepest + 1;
}

void shapesOf(const ChatMermaidMindmapNode& node, std::set<int>& shapes) {
  shapes.insert(int(node.shape));
  for (const ChatMermaidMindmapNode& c : node.children)
    shapesOf(c, shapes);
}

} // namespace

class ChatMermaidGraphKindsScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const QList<DemoMessage>& messages,
               const std::function<void(DemoPage*)>& prepare = {}) {
    QVERIFY(!messages.isEmpty());
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize& size : kSizes) {
        DemoPage page(messages);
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
  // The demo conversation holds one diagram of each of these kinds, each showing what its view
  // draws, in the zoom canvas with its own view.
  void demoConversationCoversTheGraphKinds() {
    using K = ChatMermaidDiagramKind;
    const QList<DemoMessage> messages =
        demoOfKinds({K::classDiagram, K::er, K::gitGraph, K::mindmap});
    QCOMPARE(messages.size(), 4);
    QList<std::shared_ptr<ChatMermaidBlockView>> blocks;
    for (const DemoMessage& m : messages) {
      blocks << std::make_shared<ChatMermaidBlockView>(m.source);
      QVERIFY(blocks.back()->zoomCanvas());
    }

    const auto* classes = blocks[0]->parseResult().as<ChatMermaidClassDiagram>();
    QVERIFY(classes);
    QVERIFY(dynamic_cast<const ChatMermaidClassView*>(blocks[0]->scene().get()));
    QVERIFY(std::any_of(classes->classes.begin(), classes->classes.end(),
                        [](const ChatMermaidClass& c) { return c.label.contains(u'<'); }));
    std::set<int> relations;
    for (const ChatMermaidClassRelation& r : classes->relations)
      relations.insert(int(r.type));
    QCOMPARE(int(relations.size()), 6);

    const auto* er = blocks[1]->parseResult().as<ChatMermaidErDiagram>();
    QVERIFY(er);
    QVERIFY(dynamic_cast<const ChatMermaidErView*>(blocks[1]->scene().get()));
    std::set<int> cardinalities;
    for (const ChatMermaidErRelationship& r : er->relationships)
      cardinalities.insert({int(r.fromCardinality), int(r.toCardinality)});
    QCOMPARE(int(cardinalities.size()), 4);

    const auto* git = dynamic_cast<const ChatMermaidGitGraphView*>(blocks[2]->scene().get());
    QVERIFY(git);
    const auto* graph = blocks[2]->parseResult().as<ChatMermaidGitGraph>();
    QCOMPARE(graph->branches.size(), 2);
    QVERIFY(
        std::any_of(git->layout().events.begin(), git->layout().events.end(),
                    [](const ChatMermaidGitEventPlace& e) { return e.mergeSource.has_value(); }));
    QVERIFY(std::any_of(graph->events.begin(), graph->events.end(),
                        [](const ChatMermaidGitEvent& e) { return e.tag.has_value(); }));

    const auto* map = blocks[3]->parseResult().as<ChatMermaidMindmap>();
    QVERIFY(map);
    QVERIFY(dynamic_cast<const ChatMermaidMindmapView*>(blocks[3]->scene().get()));
    QCOMPARE(depthOf(map->root), 3);
    std::set<int> shapes;
    shapesOf(map->root, shapes);
    QVERIFY(shapes.count(int(ChatMermaidNodeShape::circle)));
    QVERIFY(shapes.count(int(ChatMermaidNodeShape::hexagon)));
  }

  void demoClassAndEr() {
    using K = ChatMermaidDiagramKind;
    grabAll(u"mermaid-demo-class-er"_s, demoOfKinds({K::classDiagram, K::er}));
  }
  void demoGitGraphAndMindmap() {
    using K = ChatMermaidDiagramKind;
    grabAll(u"mermaid-demo-git-mindmap"_s, demoOfKinds({K::gitGraph, K::mindmap}));
  }
  // A tap on the diagram opens its full-screen preview, the whole diagram at its own size.
  void demoPreviews_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("class") << int(ChatMermaidDiagramKind::classDiagram);
    QTest::newRow("er") << int(ChatMermaidDiagramKind::er);
    QTest::newRow("git") << int(ChatMermaidDiagramKind::gitGraph);
    QTest::newRow("mindmap") << int(ChatMermaidDiagramKind::mindmap);
  }
  void demoPreviews() {
    QFETCH(int, kind);
    const QString name = u"mermaid-preview-"_s + QString::fromLatin1(QTest::currentDataTag());
    grabAll(name, demoOfKinds({ChatMermaidDiagramKind(kind)}), [](DemoPage* page) {
      ChatMermaidZoomCanvas* canvas = page->blocks.first()->zoomCanvas();
      QVERIFY(canvas);
      QVERIFY(test::clickAsUser(canvas));
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      QApplication::processEvents();
    });
  }
};

YORB_TEST(ChatMermaidGraphKindsScreensTest)
#include "ChatMermaidGraphKindsScreensTest.moc"
