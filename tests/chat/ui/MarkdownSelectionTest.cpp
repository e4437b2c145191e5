// Selecting rendered Markdown as a user does: presses and drags through the window across the
// flows of one message, copying, clearing, and the long-message viewer's pieces.

#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/LongMessageChunks.h"
#include "chat/ui/LongMessageViewer.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/SelectableMessageText.h"
#include "core/ui/OverlayHost.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatMarkdownView.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;
using richtext::ChatTextSelectionArea;
using richtext::SelectableFlow;

namespace {

MessageBodyState::QuotedLoader noQuotes() {
  return [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; };
}

MessageBubbleBodyInputs bodyInputs(const QString& id, const QString& text) {
  MessageBubbleBodyInputs in;
  in.body.messageId = id;
  in.body.displayText = text;
  return in;
}

// Where a text position of a flow stands, in its owner's coordinates (the middle of its line).
QPoint pointOf(const SelectableFlow& f, int position) {
  const QTextBlock block = f.flow->document()->findBlock(position);
  const int inBlock = position - block.position();
  const QTextLine line = block.layout()->lineForTextPosition(inBlock);
  const QPointF at =
      block.layout()->position() + QPointF(line.cursorToX(inBlock), line.y() + line.height() / 2);
  return (f.origin + at).toPoint();
}

// The flow whose text holds `needle`, and the position of the needle in it.
std::pair<SelectableFlow, int> find(const ChatTextSelectionArea& area, const QString& needle) {
  QList<SelectableFlow> flows;
  richtext::appendSelectableFlowsOf(area.root(), flows);
  for (const SelectableFlow& f : flows) {
    const int at = int(f.flow->textBetween(0, f.flow->length()).indexOf(needle));
    if (at >= 0) return {f, at};
  }
  return {};
}

// Counts the presses that reach it: the message's own press handling (menu, list drag).
class PressCounter : public QWidget {
public:
  int presses = 0;

protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

} // namespace

class MarkdownSelectionTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;
  PressCounter* holder_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPushButton* elsewhere_ = nullptr;

  void buildRoot() {
    root_ = std::make_unique<QWidget>();
    auto* outer = new QVBoxLayout(root_.get());
    holder_ = new PressCounter;
    column_ = new QVBoxLayout(holder_);
    outer->addWidget(holder_, 1);
    elsewhere_ = new QPushButton(QStringLiteral("elsewhere"));
    outer->addWidget(elsewhere_);
    root_->resize(800, 600);
    core::OverlayHost::install(root_.get());
    root_->show();
    QApplication::setActiveWindow(root_.get());
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
  }

  MessageBubbleBody* addBody(const QString& text) {
    auto* body = new MessageBubbleBody(bodyInputs(QStringLiteral("m1"), text), noQuotes());
    column_->addWidget(body, 0, Qt::AlignLeft | Qt::AlignTop);
    column_->addStretch(1);
    QTest::qWait(30);
    return body;
  }

  static ChatTextSelectionArea* areaOf(MessageBubbleBody* body) {
    return body->selection() ? body->selection()->area() : nullptr;
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    buildRoot();
  }
  void cleanup() { root_.reset(); }

  // From the middle of a paragraph into a table: exactly that span, across the two blocks.
  void dragFromParagraphIntoTableSelectsThatSpan() {
    int cleared = 0;
    MessageBubbleBody* body =
        addBody(QStringLiteral("Intro with several words here.\n\n| Name | Role |\n| --- | --- "
                               "|\n| Ada | Engineer |"));
    ChatTextSelectionArea* area = areaOf(body);
    QVERIFY(area);
    QVERIFY(body->selection()->isSelectionEnabled());
    connect(area, &ChatTextSelectionArea::statusChanged, this,
            [&](richtext::TextSelectionStatus s) {
              if (s == richtext::TextSelectionStatus::none) ++cleared;
            });
    const auto [para, from] = find(*area, QStringLiteral("several"));
    const auto [table, ada] = find(*area, QStringLiteral("Ada"));
    QVERIFY(para.flow && table.flow && para.flow != table.flow);
    QVERIFY(
        test::dragAsUser(para.owner, pointOf(para, from), pointOf(table, ada + 3), table.owner));
    // Each cell is a flow of its own: the header cells lie between the paragraph and "Ada".
    const QString expected = QStringLiteral("several words here.\nName\nRole\nAda");
    QCOMPARE(area->selectedText(), expected);
    QCOMPARE(body->selection()->notifier()->status(), MessageSelectionStatus::uncollapsed);
    // The press started a selection: the message's own press handling never saw it.
    QCOMPARE(holder_->presses, 0);

    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);

    // A right click over the selection leaves it as it is and shows no menu of the text's own:
    // the request goes on to the message, whose sheet copies what the body reports selected.
    const QPoint menuAt = pointOf(para, from + 3);
    QVERIFY(test::rightClickAsUser(para.owner, menuAt));
    QCOMPARE(area->status(), richtext::TextSelectionStatus::uncollapsed);
    QCOMPARE(holder_->presses, 0);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(body->selectedText(), expected);

    // A click elsewhere clears it, and the bubble switches selection off again.
    QVERIFY(test::clickAsUser(elsewhere_));
    QCOMPARE(area->status(), richtext::TextSelectionStatus::none);
    QCOMPARE(cleared, 1);
    QVERIFY(!body->state().selectionEnabled());
    QVERIFY(!body->selection()->isSelectionEnabled());
  }

  // Select all over one message copies its blocks as plain text, a line break between blocks,
  // list markers left out and a formula as its source.
  void selectAllCopiesBlocksAsPlainText_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("copied");
    QTest::newRow("inline styles")
        << QStringLiteral("Hello **bold** and `code` with a [link](https://example.com)")
        << QStringLiteral("Hello bold and code with a link");
    QTest::newRow("list") << QStringLiteral("Steps:\n\n- one\n- two")
                          << QStringLiteral("Steps:\none\ntwo");
    QTest::newRow("quote") << QStringLiteral("> quoted\n\nafter")
                           << QStringLiteral("quoted\nafter");
    QTest::newRow("code block") << QStringLiteral("Run:\n\n```sh\nls -la\ncd /\n```")
                                << QStringLiteral("Run:\nls -la\ncd /");
    QTest::newRow("inline formula")
        << QStringLiteral("Energy $E=mc^2$ here") << QStringLiteral("Energy $E=mc^2$ here");
  }
  void selectAllCopiesBlocksAsPlainText() {
    QFETCH(QString, markdown);
    QFETCH(QString, copied);
    MessageBubbleBody* body = addBody(markdown);
    ChatTextSelectionArea* area = areaOf(body);
    QVERIFY(area);
    QList<SelectableFlow> flows;
    richtext::appendSelectableFlowsOf(area->root(), flows);
    QVERIFY(!flows.isEmpty());
    const SelectableFlow first = flows.front();
    // A press on the text takes the focus, so the keys reach the message.
    QVERIFY(test::clickAsUser(first.owner, pointOf(first, 1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(area->selectedText(), copied);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
  }

  // Switched off, the content is shown as it is: a press selects nothing and reaches the message.
  void disabledWrapperLeavesThePressToTheMessage() {
    auto* view = new richtext::ChatMarkdownText(QStringLiteral("Some **rich** text here"));
    auto* wrapper = new SelectableMessageText(view, false, {});
    column_->addWidget(wrapper);
    column_->addStretch(1);
    QTest::qWait(30);
    ChatTextSelectionArea* area = wrapper->area();
    QVERIFY(area);
    area->selectAll();
    QCOMPARE(area->status(), richtext::TextSelectionStatus::none);
    QList<SelectableFlow> flows;
    richtext::appendSelectableFlowsOf(view, flows);
    QVERIFY(!flows.isEmpty());
    QVERIFY(test::dragAsUser(flows.front().owner, pointOf(flows.front(), 1),
                             pointOf(flows.front(), 8)));
    QCOMPARE(area->status(), richtext::TextSelectionStatus::none);
    QCOMPARE(holder_->presses, 1);
  }

  // The viewer's pieces are one text: a drag across two of them copies exactly that part.
  void longViewerSelectsAcrossPieces() {
    QString text;
    for (int i = 0; text.size() < 3 * kLongMessageChunkUnits; ++i)
      text += QStringLiteral("line %1 of the long text\n").arg(i);
    LongMessageViewer viewer(text, 900, {});
    viewer.resize(800, 860);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    LongMessageChunkList* list = viewer.chunkList();
    auto* scroll = qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget());
    QVERIFY(scroll);
    auto* firstPiece = list->findChild<QWidget*>(QStringLiteral("chat_long_message_chunk_0"));
    QVERIFY(firstPiece);
    // Scrolled to the end of the first piece, the next one is built below it.
    scroll->verticalScrollBar()->setValue(firstPiece->height() - scroll->viewport()->height() / 2);
    QTRY_VERIFY(list->builtCount() >= 2);
    auto* secondPiece = list->findChild<QWidget*>(QStringLiteral("chat_long_message_chunk_1"));
    QTRY_VERIFY(secondPiece->y() >= firstPiece->height());
    // Now that there is room below it, the seam stands in the middle of the view (the list
    // grows as pieces are built while it scrolls, so scroll until it stays there).
    const int half = scroll->viewport()->height() / 2;
    const auto seamInTheMiddle = [&] {
      scroll->verticalScrollBar()->setValue(secondPiece->y() - half);
      QCoreApplication::processEvents();
      return std::abs(secondPiece->mapTo(scroll->viewport(), QPoint(0, 0)).y() - half) < 4;
    };
    QTRY_VERIFY(seamInTheMiddle());
    ChatTextSelectionArea* area = list->selection();
    area->selectAll();
    QCOMPARE(area->selectedText(), text.left(int(area->selectedText().size())));
    area->clearSelection();
    const QList<SelectableFlow> flows = area->flows();
    QVERIFY(flows.size() >= 2);
    const SelectableFlow& first = flows.at(0);
    const SelectableFlow& second = flows.at(1);
    QCOMPARE(first.flow->length(), int(kLongMessageChunkUnits));
    const int start = first.flow->length() - 40;
    QVERIFY(
        test::dragAsUser(first.owner, pointOf(first, start), pointOf(second, 20), second.owner));
    QCOMPARE(area->selectedText(), text.mid(start, 60));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text.mid(start, 60));
  }

  // The gallery: a selection running from a paragraph into a list, light and dark.
  void selectionAcrossTwoBlocksScreens() {
    for (const bool dark : {false, true}) {
      root_.reset();
      test::applyScreenLook({dark});
      buildRoot();
      MessageBubbleBody* body = addBody(
          QStringLiteral("The release is **ready**: every check passed on the build machines.\n\n"
                         "- Installer signed\n- Notes written\n- Mirrors updated"));
      ChatTextSelectionArea* area = areaOf(body);
      QVERIFY(area);
      const auto [para, from] = find(*area, QStringLiteral("every"));
      const auto [item, notes] = find(*area, QStringLiteral("Notes"));
      QVERIFY(
          test::dragAsUser(para.owner, pointOf(para, from), pointOf(item, notes + 5), item.owner));
      QVERIFY(area->selectedText().endsWith(QStringLiteral("Installer signed\nNotes")));
      QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("chat"),
                                QStringLiteral("markdown_selection"), QSize(800, 600), dark)
                   .isEmpty());
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(MarkdownSelectionTest)
#include "MarkdownSelectionTest.moc"
