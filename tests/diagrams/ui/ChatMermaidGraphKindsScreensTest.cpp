/*
 * Checks the class, ER, git graph and mindmap diagrams of the demo messages, first by what was
 * parsed and laid out, then by grabbing pages of them. The coverage test builds its blocks without
 * a page and compares their parse results and scenes with what the demo has to show. The other
 * tests hand messages to grabAll, which builds a fresh DemoPage for each look and size, so nothing
 * done to one page reaches the next. The preview test also passes a step that clicks the diagram
 * and waits for the preview before the grab.
 */
#include "DemoDiagramConversation.h"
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
using test::DemoMessage;
using test::demoMessages;
using test::demoOfKinds;
using test::DemoPage;

namespace {
// Counts levels with the node itself included: a leaf gives 0 + 1 = 1, and a root whose child has
// a leaf child gives 3.
int depthOf(const ChatMermaidMindmapNode& node) {
  int deepest = 0;
  for (const ChatMermaidMindmapNode& c : node.children)
    deepest = std::max(deepest, depthOf(c));
  return deepest + 1;
}

// Adds to the caller's set without clearing it, so one set gathers the shapes of the whole tree;
// the caller starts with an empty one.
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
    // An empty list would still build a page, but one without blocks, and the preview step takes
    // blocks.first(). The lambda below may hold the messages by reference because grabDemoScreens
    // calls it only before it returns.
    QVERIFY(!messages.isEmpty());
    test::grabDemoScreens<DemoPage>(
        name, [&] { return std::make_unique<DemoPage>(messages); }, prepare);
  }

private Q_SLOTS:
  // The demo conversation holds one diagram of each of these kinds, each showing what its view
  // draws, in the zoom canvas with its own view.
  void demoConversationCoversTheGraphKinds() {
    using K = ChatMermaidDiagramKind;
    // demoOfKinds keeps conversation order whatever order the kinds are given in, so the indexes 0
    // to 3 below hold only while the seed has these diagrams in this order.
    const QList<DemoMessage> messages =
        demoOfKinds({K::classDiagram, K::er, K::gitGraph, K::mindmap});
    QCOMPARE(messages.size(), 4);
    // Widgets cannot be copied, so the list holds them by shared pointer; they have no parent and
    // are deleted with the list.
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
    // The set counts different relation types, not relations: ten relations of five types give 5
    // and fail the test.
    std::set<int> relations;
    for (const ChatMermaidClassRelation& r : classes->relations)
      relations.insert(int(r.type));
    QCOMPARE(int(relations.size()), 6);

    const auto* er = blocks[1]->parseResult().as<ChatMermaidErDiagram>();
    QVERIFY(er);
    QVERIFY(dynamic_cast<const ChatMermaidErView*>(blocks[1]->scene().get()));
    // Both ends of a relationship go into the same set, so a cardinality counts at whichever end
    // it stands: the pairs {1, 2} and {2, 3} give three entries.
    std::set<int> cardinalities;
    for (const ChatMermaidErRelationship& r : er->relationships)
      cardinalities.insert({int(r.fromCardinality), int(r.toCardinality)});
    QCOMPARE(int(cardinalities.size()), 4);

    const auto* git = dynamic_cast<const ChatMermaidGitGraphView*>(blocks[2]->scene().get());
    QVERIFY(git);
    const auto* graph = blocks[2]->parseResult().as<ChatMermaidGitGraph>();
    QCOMPARE(graph->branches.size(), 2);
    // The merge is looked for in the laid out events, which shows that the view resolved its
    // source; the tag below is looked for in the parsed ones.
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
    // The kind travels as an int, and QFETCH must name the same type. Each row's tag also ends the
    // screen name, so the row "er" grabs "mermaid-preview-er", and two rows with one tag would
    // share a name.
    QTest::addColumn<int>("kind");
    QTest::newRow("class") << int(ChatMermaidDiagramKind::classDiagram);
    QTest::newRow("er") << int(ChatMermaidDiagramKind::er);
    QTest::newRow("git") << int(ChatMermaidDiagramKind::gitGraph);
    QTest::newRow("mindmap") << int(ChatMermaidDiagramKind::mindmap);
  }
  void demoPreviews() {
    QFETCH(int, kind);
    const QString name = u"mermaid-preview-"_s + QString::fromLatin1(QTest::currentDataTag());
    // A failed check in this lambda leaves only the lambda; grabDemoScreens then sees that the
    // test has failed and stops before it grabs.
    grabAll(name, demoOfKinds({ChatMermaidDiagramKind(kind)}), [](DemoPage* page) {
      ChatMermaidZoomCanvas* canvas = page->blocks.first()->zoomCanvas();
      QVERIFY(canvas);
      QVERIFY(test::clickAsUser(canvas));
      // The preview loads after the click, so the check is repeated until it succeeds or times
      // out. The search starts at the page, which is new on each pass, so no preview of an earlier
      // look or size can be found.
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      QApplication::processEvents();
    });
  }
};

// The test class is defined in this source file, so its moc output is included after it; without
// that the Q_OBJECT members would not link.
YORB_TEST(ChatMermaidGraphKindsScreensTest)
#include "ChatMermaidGraphKindsScreensTest.moc"
