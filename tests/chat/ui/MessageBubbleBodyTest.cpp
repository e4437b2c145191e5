// The message body's widgets: selection and its clearing, the long-message preview and viewer,
// the attachment grid and what a tap on a tile opens.
#include "ScreenGallery.h"
#include "SnackbarCapture.h"
#include "TestRegistry.h"

#include "chat/LongMessageChunks.h"
#include "chat/ui/LongMessageViewer.h"
#include "chat/ui/MessageAttachmentList.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/MessageTextView.h"
#include "chat/ui/SelectableMessageText.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>

using namespace yorb;
using namespace yorb::chat;

namespace {

// Checks the widgets that make up a message body by placing them in a real window and acting on
// them with mouse, keyboard and direct calls. What opens on top, such as the long-message viewer,
// the full attachment list or the media gallery, becomes an entry of the window's overlay host.
// The tests reach it through the last entry, which gives null when there is none or when it is not
// a modal route. Opening and closing are polled for, and a route must be gone before the next one
// is awaited. A route left open is dismissed before the window is destroyed.
core::ModalRoute* openRoute() {
  const QList<QWidget*> entries = core::OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
}

// A loader that finds no quoted message, for bodies without a quote. The lambda captures nothing,
// so its coroutine does not depend on the lambda object staying alive.
MessageBodyState::QuotedLoader noQuotes() {
  return [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; };
}

// Everything but id and text keeps its default. The id matters in the long-message test, where it
// is part of the expand button's object name.
MessageBubbleBodyInputs bodyInputs(const QString& id, const QString& text) {
  MessageBubbleBodyInputs in;
  in.body.messageId = id;
  in.body.displayText = text;
  return in;
}

// The parameters come as type, name, url, but ChatAttachment is filled as url, type, name; all are
// strings, so a mix-up would still compile.
ChatAttachment file(const QString& type, const QString& name, const QString& url) {
  return ChatAttachment{url, type, name, QString()};
}

} // namespace

class MessageBubbleBodyTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;
  // Owned by root_ as its layout, so the pointer is valid only until cleanup() destroys the
  // window; init() sets it anew.
  QVBoxLayout* column_ = nullptr;

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    root_ = std::make_unique<QWidget>();
    column_ = new QVBoxLayout(root_.get());
    root_->resize(800, 700);
    // openRoute() reads the overlay host's root, so a host has to be installed before a test can
    // look for routes.
    core::OverlayHost::install(root_.get());
    root_->show();
    QApplication::setActiveWindow(root_.get());
    // Key clicks and the copy shortcut depend on focus, so a test starts only once the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
  }
  void cleanup() {
    // The attachment test ends with its gallery still open; dismissing it here takes it down while
    // its window still exists.
    if (core::ModalRoute* route = openRoute()) route->dismiss();
    root_.reset();
  }

  // A plain body's lines are each one box of 14 px × 1.42 high, nothing added below them.
  void plainLinesTakeTheLineBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << QStringLiteral("Meeting at three today") << 1;
    QTest::newRow("three lines") << QStringLiteral("line one\nline two\nline three") << 3;
  }
  void plainLinesTakeTheLineBox() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    MessageTextView view(text);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    view.setTextStyle(font, Qt::black, 1.42);
    // The total is rounded up, not the single line: 14 × 1.42 = 19.88 gives 20 for one line, and 3
    // × 19.88 = 59.64 gives 60 for three. At 600 pixels neither text wraps.
    QCOMPARE(view.heightForWidth(600), int(std::ceil(lines * 14 * 1.42)));
  }

  // A box holding a code, diagram, table or formula block takes its widest (80 % of the window),
  // so the block is not fitted into its first line's width; a text alone keeps its own width.
  void blockEmbedsTakeTheWholeBubbleWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wide");
    QTest::newRow("text") << QStringLiteral("Here is the **flow**:") << false;
    QTest::newRow("diagram") << QStringLiteral("Flow:\n\n```mermaid\ngraph TD\n  A --> B\n```")
                             << true;
    QTest::newRow("code") << QStringLiteral("Run:\n\n```sh\nls\n```") << true;
    QTest::newRow("table") << QStringLiteral("| a | b |\n| --- | --- |\n| 1 | 2 |") << true;
  }
  void blockEmbedsTakeTheWholeBubbleWidth() {
    QFETCH(QString, text);
    QFETCH(bool, wide);
    auto* body = new MessageBubbleBody(bodyInputs(QStringLiteral("m1"), text), noQuotes());
    column_->addWidget(body, 0, Qt::AlignLeft);
    // The window is 800 wide, so the box may take up to 640. The limit is polled because it
    // depends on the layout having run.
    QTRY_COMPARE(body->box()->maximumWidth(), int(0.8 * root_->width()));
    QTRY_VERIFY(body->box()->width() > 0);
    // A block has to fill the full 640, while the short text has to stay below 320, half of that.
    if (wide)
      QCOMPARE(body->box()->width(), body->box()->maximumWidth());
    else
      QVERIFY(body->box()->width() < body->box()->maximumWidth() / 2);
  }

  void selectionClearedOncePerSelection() {
    int cleared = 0;
    auto* text = new MessageTextView(QStringLiteral("hello world"));
    // Both wrappers raise the same counter, so a stray callback from the unselectable text would
    // also upset the counts below.
    auto* wrapper = new SelectableMessageText(text, true, [&] { ++cleared; });
    auto* off = new MessageTextView(QStringLiteral("not selectable"));
    auto* offWrapper = new SelectableMessageText(off, false, [&] { ++cleared; });
    column_->addWidget(wrapper);
    column_->addWidget(offWrapper);
    QVERIFY(text->isSelectable());
    QVERIFY(!off->isSelectable());
    QCOMPARE(off->contextMenuPolicy(), Qt::NoContextMenu);
    off->select(0, 3);
    QCOMPARE(off->selectionStatus(), MessageSelectionStatus::none);

    text->select(2, 2); // a caret only
    QCOMPARE(wrapper->notifier()->status(), MessageSelectionStatus::collapsed);
    text->clearSelection();
    QCOMPARE(cleared, 0);
    // Growing the range from 5 to 7 characters is still one selection, so clearing it reports
    // once. The caret before it selected nothing and reported nothing. The later selectAll()
    // starts a new selection and brings the count to 2.
    text->select(0, 5);
    QCOMPARE(text->selectedText(), QStringLiteral("hello"));
    text->select(0, 7);
    text->clearSelection();
    QCOMPARE(cleared, 1);
    text->selectAll();
    text->clearSelection();
    QCOMPARE(cleared, 2);
  }

  void copyTakesOnlyThisMessage() {
    auto* first = new MessageTextView(QStringLiteral("first message"));
    auto* second = new MessageTextView(QStringLiteral("second message"));
    column_->addWidget(new SelectableMessageText(first, true, {}));
    column_->addWidget(new SelectableMessageText(second, true, {}));
    // Press and release points are worked out from the widget's size, so the layout must have run
    // first.
    QTest::qWait(20);
    // A drag over the whole first text; each text keeps its own selection.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(1, 5));
    const QPoint end(first->width() - 1, first->height() / 2);
    // QTest moves the cursor, which the headless platform does not turn into events.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), first->mapToGlobal(QPointF(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    QTest::mouseRelease(first, Qt::LeftButton, {}, end);
    QCOMPARE(first->selectedText(), QStringLiteral("first message"));
    QTest::keyClick(first, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first message"));
    QCOMPARE(second->selectionStatus(), MessageSelectionStatus::none);
  }

  void doubleClickTurnsSelectionBackOn() {
    auto* body = new MessageBubbleBody(
        bodyInputs(QStringLiteral("m1"), QStringLiteral("plain words here")), noQuotes());
    column_->addWidget(body);
    QTest::qWait(20);
    // Called directly to put the body in the state that follows a cleared selection, in which its
    // text can no longer be selected.
    body->state().selectionCleared();
    QVERIFY(!body->textView()->isSelectable());
    const QPoint at(5, 5); // on the first word
    // A single click must leave the selection off. The double click then does two things at once:
    // it turns selection on again and selects the word under the pointer.
    QTest::mouseClick(body->textView(), Qt::LeftButton, {}, at);
    QVERIFY(!body->textView()->isSelectable());
    QTest::mouseDClick(body->textView(), Qt::LeftButton, {}, at);
    QVERIFY(body->textView()->isSelectable());
    QCOMPARE(body->textView()->selectedText(), QStringLiteral("plain"));
  }

  void longMessageOpensTheViewer() {
    QString text;
    // A line has 16 characters with its line break, so 9375 lines make exactly 150000.
    while (text.size() < 150000)
      text += QStringLiteral("words on a line\n");
    text.truncate(150000);
    auto* body = new MessageBubbleBody(bodyInputs(QStringLiteral("big"), text), noQuotes());
    column_->addWidget(body);
    QTest::qWait(20);
    // The bubble holds only the first 2000 characters and an ellipsis on a line of its own; the
    // viewer below must get the full text instead.
    QCOMPARE(body->textView()->text(), text.left(2000) + QStringLiteral("\n…"));
    QVERIFY(body->textView()->isSelectable());
    auto* expand = root_->findChild<QPushButton*>(QStringLiteral("chat_long_message_open_big"));
    QVERIFY(expand);
    expand->click();
    QTRY_VERIFY_WITH_TIMEOUT(openRoute() != nullptr, 2000);
    auto* viewer = openRoute()->findChild<LongMessageViewer*>();
    QVERIFY(viewer);
    QCOMPARE(viewer->fullText().size(), 150000);
    QCOMPARE(viewer->contentArea()->size(),
             QSize(720, longMessageContentHeight(core::windowSizeOf(body).height())));
    // Only the pieces near the top are laid out.
    QCOMPARE(viewer->chunkList()->chunkCount(), 19);
    // Fewer built pieces than the 19 counted shows that the rest wait until they are needed.
    QVERIFY(viewer->chunkList()->builtCount() < 19);
    QVERIFY(viewer->findChild<richtext::ChatMarkdownAstView*>(
        QStringLiteral("chat_long_message_chunk_0")));
    viewer->findChild<QPushButton*>(QStringLiteral("chat_long_message_copy"))->click();
    // Copying takes the full text, including pieces that have not been built yet.
    QCOMPARE(QApplication::clipboard()->text().size(), 150000);
    QVERIFY(viewer->copied());
    viewer->findChild<QPushButton*>(QStringLiteral("chat_long_message_close"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(openRoute() == nullptr, 2000);
  }

  // One picture, ten documents and a video make 12 attachments. The grid stops at nine tiles, and
  // the last one reports the 12 - 9 = 3 that have no tile.
  void overflowTileOpensEveryAttachment() {
    QList<ChatAttachment> list;
    list.append(file("image", "a.png", "ftp://host/a.png"));
    for (int i = 1; i < 11; ++i)
      list.append(file("file", QStringLiteral("doc%1.pdf").arg(i), "https://cdn.example/d"));
    list.append(file("video", "clip.mp4", "https://cdn.example/v.mp4"));
    auto* grid = new MessageAttachmentList(list, true);
    grid->setFixedWidth(300);
    column_->addWidget(grid);
    QTest::qWait(20);
    QCOMPARE(grid->tiles().size(), 9);
    QCOMPARE(grid->tiles()[8]->hiddenCount(), 3);
    // Three tiles of 96 take 288 of the 300 pixels, which leaves 12 for the gaps between them.
    QCOMPARE(grid->tiles()[1]->size(), QSize(96, 96));
    // Not an http(s) picture: broken, and still part of the gallery.
    QCOMPARE(grid->tiles()[0]->placeholderIcon(), std::optional(theme::AppIcon::brokenImage));
    QCOMPARE(grid->tiles()[0]->mediaIndex(), std::optional<int>(0));
    // The gallery holds the picture and the video, although the video is twelfth in the list and
    // has no tile in this grid.
    QCOMPARE(grid->tiles()[0]->media().size(), 2);

    grid->tiles()[8]->activate();
    QTRY_VERIFY_WITH_TIMEOUT(openRoute() != nullptr, 2000);
    auto* all = openRoute()->findChild<MessageAttachmentList*>();
    QVERIFY(all);
    QCOMPARE(all->tiles().size(), 12);
    QCOMPARE(all->tiles()[8]->hiddenCount(), 0);
    openRoute()->dismiss();
    // The old route must be gone first, or the next wait for an open route would be satisfied by
    // it at once.
    QTRY_VERIFY_WITH_TIMEOUT(openRoute() == nullptr, 2000);

    // A media tile opens the full-screen gallery that a click beside it does not close.
    grid->tiles()[0]->activate();
    QTRY_VERIFY_WITH_TIMEOUT(openRoute() != nullptr, 2000);
    QVERIFY(!openRoute()->options().barrierDismissible);
  }

  void unreadableTextDocumentTellsTheUser() {
    // Created before the tile is activated, so that the message cannot be missed.
    test::SnackbarCapture bars;
    auto* grid =
        new MessageAttachmentList({file("file", "notes.md", "http://127.0.0.1:1/notes.md")}, true);
    column_->addWidget(grid);
    QTest::qWait(20);
    // A document on its own gets a tile 80 high, not the 96 square of the grid.
    QCOMPARE(grid->tiles()[0]->size().height(), 80);
    grid->tiles()[0]->activate();
    // The load has to fail before the message appears, hence the longer limit of 10 seconds. The
    // count must be exactly one.
    QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 10000);
    QCOMPARE(bars.last().message, QStringLiteral("Unable to open this text file"));
    QCOMPARE(bars.last().durationMs, 4000);
  }
};

// The moc output is included below for the same reason as any Q_OBJECT class in a .cpp file: it
// needs the full class definition before it.
YORB_TEST(MessageBubbleBodyTest)
#include "MessageBubbleBodyTest.moc"
