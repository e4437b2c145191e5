/*
 * Checks the sequence and state diagrams of the demo messages: their parsed content, their layout,
 * their accessible description and their screens. seedDiagrams picks the two messages by the first
 * line of their source, and the tests rely on the sequence diagram coming first and the state
 * diagram last. The screen tests share grabAll, which puts both on one page, built anew for each
 * look and size. The preview tests add a click on one of the two canvases and wait for the preview
 * to load before the grab.
 */
#include "DemoDiagramConversation.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/paint/ChatMermaidSequenceView.h"
#include "diagrams/paint/ChatMermaidStateView.h"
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

#include <set>

using namespace yorb;
using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

using SeedMessage = test::DemoMessage;
using SeedPage = test::DemoPage;

// The sequence and state diagrams of the demo conversation "Diagram review", in seed order.
QList<SeedMessage> seedDiagrams() {
  // Chooses by text alone, so a diagram that fails to parse stays in the list and fails the checks
  // on it, where demoOfKinds would drop it.
  QList<SeedMessage> out;
  for (const SeedMessage& m : test::demoMessages()) {
    // The source is trimmed before its first line is taken, since a leading blank line would
    // otherwise give an empty head. The state test is by prefix, so "stateDiagram-v2" matches as
    // well.
    const QString head = m.source.trimmed().section(u'\n', 0, 0).trimmed();
    if (head == u"sequenceDiagram"_s || head.startsWith(u"stateDiagram"_s)) out << m;
  }
  return out;
}

} // namespace

class ChatMermaidSequenceStateScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const std::function<void(SeedPage*)>& prepare = {}) {
    // The page always holds both diagrams, so a preview step picks its own with blocks.first() or
    // blocks.last().
    test::grabDemoScreens<SeedPage>(
        name, [] { return std::make_unique<SeedPage>(seedDiagrams()); }, prepare);
  }

private Q_SLOTS:
  // The demo conversation holds one of each, with what they are there to show.
  void demoDiagramsCoverTheirFeatures() {
    const QList<SeedMessage> messages = seedDiagrams();
    QCOMPARE(messages.size(), 2);
    ChatMermaidBlockView sequenceBlock(messages[0].source);
    ChatMermaidBlockView stateBlock(messages[1].source);
    const auto* sequence = sequenceBlock.parseResult().as<ChatMermaidSequenceDiagram>();
    const auto* state = stateBlock.parseResult().as<ChatMermaidStateDiagram>();
    QVERIFY(sequence && state);
    // These checks also cover the static casts of the same scenes further down.
    QVERIFY(dynamic_cast<const ChatMermaidSequenceView*>(sequenceBlock.scene().get()));
    QVERIFY(dynamic_cast<const ChatMermaidStateView*>(stateBlock.scene().get()));

    QVERIFY(std::any_of(sequence->participants.begin(), sequence->participants.end(),
                        [](const auto& p) { return p.isActor; }));
    std::set<int> styles, notes;
    int selfMessages = 0;
    bool altInLoop = false, divider = false, twoParticipantNote = false;
    // depth is the number of groups open at the current item, and loopDepth is the depth at which
    // the open loop began, or -1 outside a loop.
    int depth = 0, loopDepth = -1;
    for (const ChatMermaidSequenceItem& item : sequence->items) {
      if (const auto* m = std::get_if<ChatMermaidSequenceMessage>(&item)) {
        styles.insert(int(m->style));
        // The comparison adds 1 for a message from a participant to itself and 0 for others.
        selfMessages += m->from == m->to;
      } else if (const auto* n = std::get_if<ChatMermaidSequenceNote>(&item)) {
        notes.insert(int(n->position));
        twoParticipantNote |=
            n->position == ChatMermaidSequenceNotePosition::over && n->participantIds.size() == 2;
      } else if (const auto* g = std::get_if<ChatMermaidSequenceGroup>(&item)) {
        // The depth is stored before it is raised, so it equals the value that the matching end
        // comes back to. For a loop that holds an alt: the loop stores 0 and raises depth to 1,
        // the alt finds loopDepth at 0 and counts, and depth becomes 2.
        if (g->kind == ChatMermaidSequenceGroupKind::loop) loopDepth = depth;
        altInLoop |= g->kind == ChatMermaidSequenceGroupKind::alt && loopDepth >= 0;
        ++depth;
      } else if (std::holds_alternative<ChatMermaidSequenceDivider>(item)) {
        divider = true;
      } else if (std::holds_alternative<ChatMermaidSequenceGroupEnd>(item)) {
        // In the same example the alt's end lowers depth to 1, which is not 0, so the loop stays
        // open; the loop's end lowers it to 0 and resets loopDepth. An alt after that no longer
        // counts.
        if (--depth == loopDepth) loopDepth = -1;
      }
    }
    QCOMPARE(int(styles.size()), 4);
    // At least two are needed for the layout check below, which also requires that they stand
    // together.
    QVERIFY(selfMessages >= 2);
    QCOMPARE(int(notes.size()), 3);
    QVERIFY(twoParticipantNote && altInLoop && divider);
    // The two self-messages follow each other: the second loop is the wider one.
    const auto* view = static_cast<const ChatMermaidSequenceView*>(sequenceBlock.scene().get());
    // The index counts from 0, so 1 marks the second of two loops in a row. Rows without a message
    // are skipped before the index is read.
    QVERIFY(std::any_of(view->layout().rows.begin(), view->layout().rows.end(),
                        [](const auto& r) { return r.message && r.message->selfLoopIndex == 1; }));

    bool start = false, end = false, selfLoop = false, labelled = false, backEdge = false;
    for (const ChatMermaidStateNode& n : state->states) {
      start |= n.kind == ChatMermaidStateNodeKind::start;
      end |= n.kind == ChatMermaidStateNodeKind::end;
    }
    for (const ChatMermaidStateTransition& t : state->transitions) {
      // The flags only ever turn true, so one matching transition is enough for each, and
      // different transitions may supply them.
      selfLoop |= t.from == t.to;
      labelled |= t.label.has_value();
    }
    // The cycle shows as a transition routed in a lane right of the states.
    const auto* stateView = static_cast<const ChatMermaidStateView*>(stateBlock.scene().get());
    // The right edge of the widest-reaching box has to be known before any route is judged, so the
    // boxes get a loop of their own.
    double right = 0;
    for (const QRectF& box : stateView->layout().boxes)
      right = std::max(right, box.right());
    // A route counts when it has four points and its second lies beyond every box: with boxes
    // ending at 200 and 260, a second point at 284 counts and one at 260 does not. Transitions
    // from a state to itself are left out because they have their own flag.
    for (const ChatMermaidStateEdgeRoute& r : stateView->layout().routes)
      backEdge |=
          r.transition.from != r.transition.to && r.points.size() == 4 && r.points[1].x() > right;
    QVERIFY(start && end && selfLoop && labelled && backEdge);
  }

  // The sequence diagram tells itself to accessibility services.
  void sequenceDescriptionIsAccessible() {
    const QList<SeedMessage> messages = seedDiagrams();
    QVERIFY(!messages.isEmpty());
    ChatMermaidBlockView block(messages[0].source);
    QVERIFY(block.zoomCanvas());
    // The description is read from a block that was never shown, so it must not depend on
    // painting. The texts compared below come from the seed and change with it.
    const QString description = block.zoomCanvas()->accessibleDescription();
    QVERIFY2(
        description.startsWith(u"Mermaid sequence participant Customer participant Shop app"_s),
        qPrintable(description));
    // The spaces around the phrase make it match as whole words with more text on both sides.
    QVERIFY(description.contains(u" group Until paid "_s));
    QVERIFY(description.contains(u" divider Card declined "_s));
  }

  void demoSequenceAndState() { grabAll(u"mermaid-demo-sequence-state"_s); }

  // A tap on the diagram, through the window, opens its full-screen preview.
  void demoSequencePreview() {
    grabAll(u"mermaid-sequence-preview"_s, [](SeedPage* page) {
      ChatMermaidZoomCanvas* canvas = page->blocks.first()->zoomCanvas();
      QVERIFY(canvas);
      QVERIFY(test::clickAsUser(canvas, QPoint(40, 40)));
      // The null check comes first because the preview may not exist yet when the condition is
      // first tried. Grabbing before the loaded state would show the preview without its image.
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      QApplication::processEvents();
    });
  }
  void demoStatePreview() {
    grabAll(u"mermaid-state-preview"_s, [](SeedPage* page) {
      // The state diagram is the last block of the page; the first would open the sequence
      // diagram's preview again.
      ChatMermaidZoomCanvas* canvas = page->blocks.last()->zoomCanvas();
      QVERIFY(canvas);
      QVERIFY(test::clickAsUser(canvas, QPoint(40, 40)));
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      // Lets events still queued from loading run before grabDemoScreens takes the picture.
      QApplication::processEvents();
    });
  }
};

YORB_TEST(ChatMermaidSequenceStateScreensTest)
#include "ChatMermaidSequenceStateScreensTest.moc"
