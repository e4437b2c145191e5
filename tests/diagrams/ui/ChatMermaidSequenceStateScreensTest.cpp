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

struct SeedMessage {
  QString sender;
  QString text;
  QString source;
};

// The sequence and state diagrams of the demo conversation "Diagram review", in seed order.
QList<SeedMessage> seedDiagrams() {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = file.readAll();
  const auto seed = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size());
  static const QRegularExpression fence(u"^(.*?)```mermaid\\n(.*?)\\n?```\\s*$"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
  QList<SeedMessage> out;
  for (const auto& account : seed.at("accounts"))
    for (const auto& session : account.value("sessions", nlohmann::json::array())) {
      if (session.value("session_id", "") != "s_demo_diagrams") continue;
      for (const auto& m : session.at("messages")) {
        const auto match = fence.match(QString::fromStdString(m.at("content").get<std::string>()));
        if (!match.hasMatch()) continue;
        const QString source = match.captured(2);
        const QString head = source.trimmed().section(u'\n', 0, 0).trimmed();
        if (head != u"sequenceDiagram"_s && !head.startsWith(u"stateDiagram"_s)) continue;
        out.push_back({m.at("sender_id").get<std::string>() == "100001" ? u"Demo User"_s : u"Ada"_s,
                       match.captured(1).trimmed(), source});
      }
    }
  return out;
}

class SeedPage : public QWidget {
public:
  explicit SeedPage(const QList<SeedMessage>& messages) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    const theme::Theme& t = core::themeOf(this);
    for (const SeedMessage& m : messages) {
      auto* sender = new QLabel(m.sender);
      core::applyTextStyle(sender, t.text.labelMedium.withColor(t.palette.secondaryText));
      auto* text = new QLabel(m.text);
      core::applyTextStyle(text, t.text.bodyMedium);
      auto* block = new ChatMermaidBlockView(m.source);
      blocks << block;
      column->addWidget(sender);
      column->addWidget(text);
      column->addWidget(block);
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

class ChatMermaidSequenceStateScreensTest : public QObject {
  Q_OBJECT

  void grabAll(const QString& name, const std::function<void(SeedPage*)>& prepare = {}) {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize& size : kSizes) {
        SeedPage page(seedDiagrams());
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
  // The demo conversation holds one of each, with what they are there to show.
  void demoDiagramsCoverTheirFeatures() {
    const QList<SeedMessage> messages = seedDiagrams();
    QCOMPARE(messages.size(), 2);
    ChatMermaidBlockView sequenceBlock(messages[0].source);
    ChatMermaidBlockView stateBlock(messages[1].source);
    const auto* sequence = sequenceBlock.parseResult().as<ChatMermaidSequenceDiagram>();
    const auto* state = stateBlock.parseResult().as<ChatMermaidStateDiagram>();
    QVERIFY(sequence && state);
    QVERIFY(dynamic_cast<const ChatMermaidSequenceView*>(sequenceBlock.scene().get()));
    QVERIFY(dynamic_cast<const ChatMermaidStateView*>(stateBlock.scene().get()));

    QVERIFY(std::any_of(sequence->participants.begin(), sequence->participants.end(),
                        [](const auto& p) { return p.isActor; }));
    std::set<int> styles, notes;
    int selfMessages = 0;
    bool altInLoop = false, divider = false, twoParticipantNote = false;
    int depth = 0, loopDepth = -1;
    for (const ChatMermaidSequenceItem& item : sequence->items) {
      if (const auto* m = std::get_if<ChatMermaidSequenceMessage>(&item)) {
        styles.insert(int(m->style));
        selfMessages += m->from == m->to;
      } else if (const auto* n = std::get_if<ChatMermaidSequenceNote>(&item)) {
        notes.insert(int(n->position));
        twoParticipantNote |=
            n->position == ChatMermaidSequenceNotePosition::over && n->participantIds.size() == 2;
      } else if (const auto* g = std::get_if<ChatMermaidSequenceGroup>(&item)) {
        if (g->kind == ChatMermaidSequenceGroupKind::loop) loopDepth = depth;
        altInLoop |= g->kind == ChatMermaidSequenceGroupKind::alt && loopDepth >= 0;
        ++depth;
      } else if (std::holds_alternative<ChatMermaidSequenceDivider>(item)) {
        divider = true;
      } else if (std::holds_alternative<ChatMermaidSequenceGroupEnd>(item)) {
        if (--depth == loopDepth) loopDepth = -1;
      }
    }
    QCOMPARE(int(styles.size()), 4);
    QVERIFY(selfMessages >= 2);
    QCOMPARE(int(notes.size()), 3);
    QVERIFY(twoParticipantNote && altInLoop && divider);
    // The two self-messages follow each other: the second loop is the wider one.
    const auto* view = static_cast<const ChatMermaidSequenceView*>(sequenceBlock.scene().get());
    QVERIFY(std::any_of(view->layout().rows.begin(), view->layout().rows.end(),
                        [](const auto& r) { return r.message && r.message->selfLoopIndex == 1; }));

    bool start = false, end = false, selfLoop = false, labelled = false, backEdge = false;
    for (const ChatMermaidStateNode& n : state->states) {
      start |= n.kind == ChatMermaidStateNodeKind::start;
      end |= n.kind == ChatMermaidStateNodeKind::end;
    }
    for (const ChatMermaidStateTransition& t : state->transitions) {
      selfLoop |= t.from == t.to;
      labelled |= t.label.has_value();
    }
    // The cycle shows as a transition routed in a lane right of the states.
    const auto* stateView = static_cast<const ChatMermaidStateView*>(stateBlock.scene().get());
    double right = 0;
    for (const QRectF& box : stateView->layout().boxes)
      right = std::max(right, box.right());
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
    const QString description = block.zoomCanvas()->accessibleDescription();
    QVERIFY2(
        description.startsWith(u"Mermaid sequence participant Customer participant Shop app"_s),
        qPrintable(description));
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
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      QApplication::processEvents();
    });
  }
  void demoStatePreview() {
    grabAll(u"mermaid-state-preview"_s, [](SeedPage* page) {
      ChatMermaidZoomCanvas* canvas = page->blocks.last()->zoomCanvas();
      QVERIFY(canvas);
      QVERIFY(test::clickAsUser(canvas, QPoint(40, 40)));
      QTRY_VERIFY(page->findChild<richtext::ExportImagePreview*>() &&
                  page->findChild<richtext::ExportImagePreview*>()->state() ==
                      richtext::ExportImagePreview::State::loaded);
      QApplication::processEvents();
    });
  }
};

YORB_TEST(ChatMermaidSequenceStateScreensTest)
#include "ChatMermaidSequenceStateScreensTest.moc"
