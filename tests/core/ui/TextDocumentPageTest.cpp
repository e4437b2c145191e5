/*
 * Drives the text document page and the ways a document gets opened: from bytes, from an HTTP
 * address, from command line arguments and from a file handed over by a later start. Pages built
 * by the open helper talk to a scripted native side, which records its calls in calls_ and answers
 * writes with writeAnswer_, so a test can read what was saved or make saving fail. Tests that go
 * through the page host wrap its show function to note each page while still showing it. The
 * window, the channel and the process-wide hooks are set up and put back around each test.
 */
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "http/ScriptedHttpServer.h"

#include "core/profile/ActivationServer.h"
#include "core/textdoc/TextDocumentChannel.h"
#include "core/textdoc/ui/TextDocumentPage.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::core;

namespace {

// canWrite decides whether the page saves in place or offers "Save as". The prefixed handle
// differs from the display name, so a check on the handle cannot pass with the name by mistake.
TextDocumentDescriptor descriptorOf(const QString& name, bool canWrite = false) {
  TextDocumentDescriptor d;
  d.handle = QStringLiteral("handle:") + name;
  d.displayName = name;
  d.canWrite = canWrite;
  return d;
}

// Markdown of exactly `size` bytes.
QByteArray markdownOf(qsizetype size) {
  QByteArray line = "Some *Markdown* text that goes on for a while, line after line.\n";
  QByteArray bytes = "# Title\n\n";
  // Whole lines are added until the size is reached or passed, and the rest is cut off. The text
  // is plain ASCII, so the cut cannot split a character, and a size below the 9 bytes of the title
  // works as well.
  while (bytes.size() < size)
    bytes += line;
  bytes.truncate(size);
  return bytes;
}

// Returns null when the page has no such button, so callers that use the result directly rely on
// the button being there.
IconButton* buttonOf(TextDocumentPage& page, const char* name) {
  return page.findChild<IconButton*>(QString::fromLatin1(name));
}

// Visibility is asked relative to the page, so the answer does not depend on whether the window
// itself is on screen. A button that does not exist counts as not shown.
bool shows(TextDocumentPage& page, const char* name) {
  IconButton* b = buttonOf(page, name);
  return b && b->isVisibleTo(&page);
}

// Walks the overlay entries from the last one backwards, so with several routes open the one added
// last is found. Null means that none is open, which answerDialog uses to poll.
ModalRoute* openRoute() {
  const QList<QWidget*> entries = OverlayHost::root()->entries();
  for (auto it = entries.crbegin(); it != entries.crend(); ++it)
    if (auto* route = qobject_cast<ModalRoute*>(*it)) return route;
  return nullptr;
}

// Call this after requestClose has been started: it waits up to two seconds for the dialog and
// clicks the button with the given object name. A failed check returns from this helper only. The
// test is marked as failed, but its caller goes on.
void answerDialog(const char* button) {
  QTRY_VERIFY_WITH_TIMEOUT(openRoute(), 2000);
  auto* b = openRoute()->findChild<QPushButton*>(QString::fromLatin1(button));
  QVERIFY(b);
  QTest::mouseClick(b, Qt::LeftButton);
}

// Moving the cursor first makes the typed text the last characters of the document, which the
// expected bytes in the save tests count on. The text goes in as key events, the way a user's
// typing does.
void typeAtEnd(TextDocumentPage& page, const QString& text) {
  auto* editor = page.findChild<QTextEdit*>(QStringLiteral("textDocumentEditor"));
  QVERIFY(editor);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, text);
}

} // namespace

class TextDocumentPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;
  // Has to outlive channel_, which is built on its raw pointer. The declaration order and the
  // order of resets in cleanup both keep to this.
  std::unique_ptr<MethodChannel> native_;
  std::unique_ptr<TextDocumentChannel> channel_;
  // In order of arrival, so last() is the most recent call. Calls stay here until the next init.
  QList<MethodCall> calls_;
  // Read when a write arrives, not when the handler is installed, so a test can set it at any time
  // before it saves.
  MethodResult writeAnswer_;

  // The page gets no parent and belongs to the caller. It uses channel_ by raw pointer, so it must
  // be gone before cleanup; a local variable in the test sees to that.
  std::unique_ptr<TextDocumentPage> open(const QByteArray& bytes, TextDocumentDescriptor d) {
    auto page = std::make_unique<TextDocumentPage>(bytes, std::move(d), channel_.get());
    page->resize(900, 640);
    page->show();
    return page;
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    root_ = std::make_unique<QWidget>();
    root_->resize(900, 640);
    root_->show();
    // Dialogs are looked up through OverlayHost::root(), so the host has to be in place before a
    // page asks anything.
    OverlayHost::install(root_.get());
    calls_.clear();
    writeAnswer_ = MethodResult::success();
    native_ = std::make_unique<MethodChannel>(QStringLiteral("pub.qzm.yorb/text_document"));
    native_->setMethodCallHandler([this](const MethodCall& call) {
      calls_ << call;
      // Only writes take the prepared answer. Other methods, such as closeDocument, succeed even
      // in a test where saving fails.
      return call.method == u"writeDocument" ? writeAnswer_ : MethodResult::success();
    });
    channel_ = std::make_unique<TextDocumentChannel>(native_.get());
  }
  void cleanup() {
    // These hooks are global and would leak into later tests. Qt Test runs cleanup after a failed
    // test too, so they are put back here and not at the end of the test that sets them.
    setTextDocumentPageHost(defaultTextDocumentPageHost());
    setTextDocumentSaveCopyDialog({});
    channel_.reset();
    native_.reset();
    root_.reset();
  }

  void modes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("body");
    // 2097152 is 2 * 1024 * 1024, the largest Markdown size that still gets a preview and editing.
    // The next row is one byte larger and loses both.
    QTest::newRow("Markdown of 2 MiB")
        << "notes.md" << markdownOf(2097152) << int(TextDocumentMode::preview) << true << true
        << "markdownPreview";
    QTest::newRow("Markdown one byte larger")
        << "notes.md" << markdownOf(2097153) << int(TextDocumentMode::source) << false << false
        << "textDocumentLines";
    QTest::newRow("plain text") << "notes.txt" << QByteArray("a\nb\n")
                                << int(TextDocumentMode::source) << false << true
                                << "textDocumentSource";
    // The length is passed explicitly because the data starts with a zero byte and would otherwise
    // be taken as an empty string.
    QTest::newRow("not text") << "blob.txt" << QByteArray("\x00\x01", 2)
                              << int(TextDocumentMode::source) << false << false
                              << "textDocumentError";
  }
  void modes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, body);
    auto page = open(bytes, descriptorOf(name));
    QCOMPARE(page->bodyView()->objectName(), body);
    // QTEST compares with the column of the given name in the current row, so toggle and edit need
    // no QFETCH.
    QTEST(shows(*page, "previewToggle"), "toggle");
    QTEST(shows(*page, "editButton"), "edit");
    QVERIFY(!shows(*page, "saveButton"));
    // An unreadable document has no menu and a label as its body. The test returns here, so the
    // mode column of that row is not compared.
    if (body == u"textDocumentError") {
      QCOMPARE(qobject_cast<QLabel*>(page->bodyView())->text(),
               QStringLiteral("This file does not appear to be plain text."));
      QVERIFY(!shows(*page, "menuButton"));
      QCOMPARE(page->findChild<QLabel*>(QStringLiteral("textDocumentSubtitle"))->text(),
               QStringLiteral("Read only"));
      return;
    }
    QTEST(int(page->controller()->mode()), "mode");
    QVERIFY(shows(*page, "menuButton"));
  }

  void previewToggle() {
    auto page = open("# Hi\n", descriptorOf(QStringLiteral("a.md")));
    IconButton* toggle = buttonOf(*page, "previewToggle");
    // Markdown opens in the preview, and the tooltip names the view that a click leads to, not the
    // one being shown.
    QCOMPARE(toggle->toolTip(), QStringLiteral("View source"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(page->controller()->mode(), TextDocumentMode::source);
    QCOMPARE(toggle->toolTip(), QStringLiteral("Preview"));
    QCOMPARE(page->bodyView()->objectName(), QStringLiteral("textDocumentSource"));
  }

  void saveInPlaceKeepsTheEncoding() {
    // The first three bytes are the UTF-8 byte order mark, which the subtitle reports as utf8Bom.
    // Both the mark and the CR LF endings are things an editor could easily lose.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + "# T\r\nline\r\n";
    auto page = open(bytes, descriptorOf(QStringLiteral("a.md"), true));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("textDocumentSubtitle"))->text(),
             QStringLiteral("utf8Bom · Writable"));
    QTest::mouseClick(buttonOf(*page, "editButton"), Qt::LeftButton);
    QCOMPARE(page->controller()->mode(), TextDocumentMode::edit);
    QVERIFY(!shows(*page, "editButton"));
    typeAtEnd(*page, QStringLiteral("x"));
    QVERIFY(page->controller()->isDirty());
    QVERIFY(shows(*page, "saveButton"));
    QCOMPARE(buttonOf(*page, "saveButton")->toolTip(), QStringLiteral("Save"));
    QTest::mouseClick(buttonOf(*page, "saveButton"), Qt::LeftButton);
    // Saving finishes in the event loop, so the test waits for the dirty flag to clear before it
    // looks at the recorded call.
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->isDirty(), 2000);
    QCOMPARE(calls_.last().method, QStringLiteral("writeDocument"));
    const QVariantMap args = calls_.last().arguments.toMap();
    QCOMPARE(args.value(QStringLiteral("handle")).toString(), QStringLiteral("handle:a.md"));
    // The mark and the CR LF line endings come back as they were.
    QCOMPARE(args.value(QStringLiteral("bytes")).toByteArray(),
             QByteArray("\xEF\xBB\xBF") + "# T\r\nline\r\nx");
    // A save in place leaves the editor and returns to the preview, unlike "Save as", which stays
    // in the editor.
    QCOMPARE(page->controller()->mode(), TextDocumentMode::preview);
    QCOMPARE(page->noticeText(), QStringLiteral("Saved"));
    QVERIFY(!shows(*page, "saveButton"));
  }

  // Typing keeps every character the user did not touch: block boundaries the editor makes of
  // U+2029, U+FDD0 and each kind of line ending are written back as the file had them, and an
  // edit undone leaves nothing to save.
  void editingKeepsUntouchedText_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The number of Backspace presses after the x is typed. One press takes exactly that x back.
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QByteArray>("saved"); // empty: nothing to save
    QTest::newRow("paragraph separator")
        << QStringLiteral("a\u2029b\n").toUtf8() << 0 << QStringLiteral("a\u2029b\nx").toUtf8();
    QTest::newRow("frame mark") << QStringLiteral("a\uFDD0b\n").toUtf8() << 0
                                << QStringLiteral("a\uFDD0b\nx").toUtf8();
    // A CR LF after a and a bare LF after b and c: a save that settled on one ending for the whole
    // file would change at least one of them.
    QTest::newRow("mixed line endings")
        << QByteArray("a\r\nb\nc\n") << 0 << QByteArray("a\r\nb\nc\nx");
    // Once the x is deleted the text equals the file again, so the page must not be dirty,
    // although the editor has been used.
    QTest::newRow("mixed line endings, typed and deleted")
        << QByteArray("a\r\nb\nc\n") << 1 << QByteArray();
  }
  void editingKeepsUntouchedText() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, backspaces);
    QFETCH(QByteArray, saved);
    auto page = open(bytes, descriptorOf(QStringLiteral("a.txt"), true));
    QTest::mouseClick(buttonOf(*page, "editButton"), Qt::LeftButton);
    typeAtEnd(*page, QStringLiteral("x"));
    auto* editor = page->findChild<QTextEdit*>(QStringLiteral("textDocumentEditor"));
    for (int i = 0; i < backspaces; ++i)
      QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(page->controller()->isDirty(), !saved.isEmpty());
    // With nothing to save the dirty check above was the whole test, and there is no save to wait
    // for.
    if (saved.isEmpty()) return;
    QTest::mouseClick(buttonOf(*page, "saveButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->isDirty(), 2000);
    QCOMPARE(calls_.last().arguments.toMap().value(QStringLiteral("bytes")).toByteArray(), saved);
  }

  void saveAsStaysInTheEditor() {
    QByteArray written;
    // Takes the place of the system's file dialog: it keeps the bytes it is given and answers at
    // once with a path, without writing a file.
    setTextDocumentSaveCopyDialog([&](QString title, QString name, QByteArray bytes) {
      written = bytes;
      // A failing QCOMPARE runs a plain return, which does not compile in a function that has to
      // return a Task. The inner lambdas return void and give it a place to return from.
      [&] { QCOMPARE(title, QStringLiteral("Save text document")); }();
      [&] { QCOMPARE(name, QStringLiteral("b.txt")); }();
      // The path is a parameter and not a capture. A coroutine keeps its by-value parameters in
      // its own frame, while captures live in the lambda object, which is a temporary here and is
      // gone once the statement ends.
      return [](QString path) -> Task<SaveCopyResult> {
        co_return SaveCopyResult{path, {}};
      }(QStringLiteral("/tmp/b.txt"));
    });
    auto page = open("one", descriptorOf(QStringLiteral("b.txt")));
    // The open helper passes no dialog to the page, so the controller is given the replaced one by
    // hand, before the save.
    page->controller()->setSaveCopyDialog(textDocumentSaveCopyDialog());
    page->controller()->setMode(TextDocumentMode::edit);
    typeAtEnd(*page, QStringLiteral("!"));
    // The descriptor is not writable, so the same button offers a copy and not a save in place.
    QCOMPARE(buttonOf(*page, "saveButton")->toolTip(), QStringLiteral("Save as"));
    QTest::mouseClick(buttonOf(*page, "saveButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->isDirty(), 2000);
    QCOMPARE(written, QByteArray("one!"));
    QCOMPARE(page->controller()->mode(), TextDocumentMode::edit);
    QCOMPARE(page->noticeText(), QStringLiteral("File saved"));
    QVERIFY(calls_.isEmpty()); // nothing written in place
  }

  void closingWithUnsavedChanges() {
    // The message of this error is what the page must show as its notice after the failed save.
    writeAnswer_ = MethodResult::error(QStringLiteral("io"), QStringLiteral("Disk is full"));
    auto page = open("text", descriptorOf(QStringLiteral("c.txt"), true));
    page->controller()->setMode(TextDocumentMode::edit);
    typeAtEnd(*page, QStringLiteral("+"));

    // requestClose gives back a task that waits for the user's answer, so the dialog is answered
    // first and the task finished afterwards. Cancelling gives false and leaves the page open,
    // which lets the same page be asked again below.
    Task<bool> cancelled = page->requestClose();
    answerDialog("cancelButton");
    QCOMPARE(test::finish(cancelled), std::optional<bool>(false));

    // A save that fails keeps the page, the text still unsaved.
    Task<bool> failing = page->requestClose();
    answerDialog("saveButton");
    QCOMPARE(test::finish(failing), std::optional<bool>(false));
    QVERIFY(page->controller()->isDirty());
    QCOMPARE(page->noticeText(), QStringLiteral("Disk is full"));
    QVERIFY(!page->isClosed());

    // Created after the two attempts that keep the page, so the count of 1 belongs to the discard
    // alone.
    QSignalSpy closed(page.get(), &TextDocumentPage::closed);
    Task<bool> discarding = page->requestClose();
    answerDialog("discardButton");
    QCOMPARE(test::finish(discarding), std::optional<bool>(true));
    QCOMPARE(closed.count(), 1);
    // The failed write is in the list as well, so the last call is the one that counts: closing
    // must release the handle on the native side.
    QCOMPARE(calls_.last().method, QStringLiteral("closeDocument"));
    QCOMPARE(calls_.last().arguments.toMap().value(QStringLiteral("handle")).toString(),
             QStringLiteral("handle:c.txt"));
  }

  void copyAll() {
    auto page = open("all of it", descriptorOf(QStringLiteral("d.txt")));
    // The entry is found by its data and not by its label, so the wording of the menu does not
    // matter here.
    for (QAction* action : page->menu()->actions())
      if (action->data().toString() == u"copy") action->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("all of it"));
  }

  void remoteDocuments_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // empty: it opens
    QTest::newRow("opens") << "/readme.md"
                           << "";
    QTest::newRow("empty body") << "/empty"
                                << "text_document_download_empty";
    QTest::newRow("too large") << "/huge"
                               << "text_document_too_large";
    QTest::newRow("binary") << "/binary"
                            << "text_document_binary";
    // Does not start with a slash, so the test uses it as it stands and does not put the server's
    // address in front.
    QTest::newRow("not http") << "file:///etc/hosts"
                              << "text_document_unsafe_url";
  }
  void remoteDocuments() {
    QFETCH(QString, path);
    QFETCH(QString, error);
    test::ScriptedHttpServer server([](const test::ReceivedRequest& request) {
      test::ScriptedReply reply;
      // All replies claim to be plain text, so the binary row can only be told apart by its 16
      // zero bytes.
      reply.contentType = "text/plain";
      if (request.target == "/readme.md") reply.body = "# Read me\n";
      if (request.target == "/empty") reply.body = "";
      // One byte over the limit, the smallest size that has to be refused.
      if (request.target == "/huge") reply.body = QByteArray(kMaxTextDocumentBytes + 1, 'a');
      if (request.target == "/binary") reply.body = QByteArray(16, '\0');
      return reply;
    });
    QList<TextDocumentPage*> shown;
    TextDocumentPageHost host = defaultTextDocumentPageHost();
    // The capture copies the default show function before host.show is replaced. Calling host.show
    // from inside the lambda would not reach the default one. The page is therefore shown as
    // usual, and its pointer is noted as well.
    host.show = [&shown, show = host.show](TextDocumentPage* page) {
      shown << page;
      show(page);
    };
    setTextDocumentPageHost(host);
    const QString url = path.startsWith(u'/') ? server.baseUrl(path) : path;
    // The blanks around the name must be gone from the display name checked below.
    Task<Outcome<void>> opening = openRemoteTextDocument(QStringLiteral("  Read me.md "), url, url);
    // A refused document ends the task by itself with the expected message, and no page is shown
    // at any point.
    if (!error.isEmpty()) {
      const auto outcome = test::finish(opening);
      QVERIFY(outcome && !outcome->ok());
      QCOMPARE(outcome->error().message, error);
      QVERIFY(shown.isEmpty());
      return;
    }
    // On success the task stays open for as long as the page does. Finishing it here would wait
    // for a close that nobody has asked for, so the test waits for the page instead.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
    TextDocumentPage* page = shown.first();
    QVERIFY(OverlayHost::root()->contains(page));
    const TextDocumentDescriptor& d = page->controller()->descriptor();
    QCOMPARE(d.displayName, QStringLiteral("Read me.md"));
    QVERIFY(d.handle.startsWith(u"remote:"));
    QVERIFY(!d.canWrite);
    QVERIFY(!opening.isFinished());
    QTest::mouseClick(buttonOf(*page, "backButton"), Qt::LeftButton);
    const auto outcome = test::finish(opening);
    QVERIFY(outcome && outcome->ok());
    QVERIFY(!OverlayHost::root()->contains(page));
  }

  void commandLineFilesOpenInTurn() {
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      // write returns a string, so QVERIFY needs a void lambda of its own to return from. The file
      // is closed when write returns, which puts its bytes on disk before anything opens it.
      [&] { QVERIFY(file.open(QIODevice::WriteOnly)); }();
      file.write(bytes);
      return file.fileName();
    };
    const QString first = write("first.md", "# One\n");
    const QString second = write("second.txt", "two");
    QList<TextDocumentPage*> shown;
    TextDocumentPageHost host = defaultTextDocumentPageHost();
    host.show = [&shown, show = host.show](TextDocumentPage* page) {
      shown << page;
      show(page);
    };
    setTextDocumentPageHost(host);
    openInitialTextDocument();
    // Options and their values, missing paths and folders are not documents.
    openTextDocumentFiles({QStringLiteral("--profile=work"), QStringLiteral("-platform"), second,
                           first, dir.filePath(QStringLiteral("missing.txt")), dir.path(),
                           QUrl::fromLocalFile(second).toString()});
    // The second file follows -platform and is taken as that option's value, so first.md is the
    // first to open. The file URL at the end of the list names the same second file and brings it
    // in as the next document.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 2000);
    const TextDocumentDescriptor& d = shown[0]->controller()->descriptor();
    QCOMPARE(d.displayName, QStringLiteral("first.md"));
    QCOMPARE(d.handle, QFileInfo(first).absoluteFilePath());
    QCOMPARE(d.source, TextDocumentSource::localFile);
    QVERIFY(!d.canWrite);
    // Gives a page that opened too early time to appear. Without the wait the check would pass
    // before the event loop had a chance to show it.
    QTest::qWait(50);
    QCOMPARE(shown.size(), 1); // the next waits until this one closes
    QTest::keyClick(shown[0], Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 2000);
    QCOMPARE(shown[1]->controller()->descriptor().displayName, QStringLiteral("second.txt"));
    QTest::keyClick(shown[1], Qt::Key_Escape);
    // The channel instance is shared by the whole process. Waiting until it has drained keeps a
    // half-finished queue out of the next test.
    QTRY_VERIFY_WITH_TIMEOUT(!TextDocumentChannel::instance().isDraining(), 2000);
  }

  // "Open with" while the application runs: a later start of the profile hands the file over,
  // and the running one opens it as it opens the files it was started with.
  void aFileHandedOverByALaterStartOpens() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("handed over.md")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Handed over\n");
    // Flushes the text to disk, since the path and not the content is handed over.
    file.close();
    ActivationServer server;
    QVERIFY(server.start(dir.path()));
    // Connected before the activation below is sent, so that the file has somewhere to go when it
    // arrives.
    openTextDocumentsHandedOver(server);
    QList<TextDocumentPage*> shown;
    TextDocumentPageHost host = defaultTextDocumentPageHost();
    host.show = [&shown, show = host.show](TextDocumentPage* page) {
      shown << page;
      show(page);
    };
    setTextDocumentPageHost(host);
    openInitialTextDocument();
    // Plays the later start from within the same process, using the directory the server was
    // started with. The path is absolute and comes back unchanged as the handle.
    activateRunningInstance(dir.path(), {}, {QFileInfo(file).absoluteFilePath()});
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
    const TextDocumentDescriptor& d = shown[0]->controller()->descriptor();
    QCOMPARE(d.displayName, QStringLiteral("handed over.md"));
    QCOMPARE(d.handle, QFileInfo(file).absoluteFilePath());
    QCOMPARE(d.source, TextDocumentSource::localFile);
    QTest::keyClick(shown[0], Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!TextDocumentChannel::instance().isDraining(), 2000);
  }

  // Renders five screens in light and in dark, ten images in all. The test fails only when an
  // image comes back empty; how the screens look is not compared here.
  void gallery() {
    const QByteArray markdown =
        "# Release notes\n\nThis build brings **faster sync** and a few fixes:\n\n"
        "- Conversations load *twice* as fast\n- Agents keep their queue across restarts\n"
        "- 修复了长消息的显示问题\n\n## Configuration\n\n```json\n{ \"region\": \"global\" }\n"
        "```\n\n| Key | Default |\n|---|---|\n| `sync` | on |\n| `theme` | system |\n\n"
        "> Tip: press Escape to close this page.\n";
    const QByteArray source = "server {\n    listen 8080;\n    root /srv/www;\n    # 中文注释\n"
                              "    location / {\n        try_files $uri $uri/ =404;\n    }\n}\n";
    QCursor::setPos(-1000, -1000); // no hover left from the tests before
    for (const bool dark : {false, true}) {
      // Set before the pages are built, so each page is created under the look it is grabbed in.
      test::applyScreenLook({dark, QStringLiteral("en_US")});
      const QSize size(900, 640);
      // Returns nothing, so the QVERIFY inside can return from it. A failed grab ends this lambda
      // only, and the other screens are still rendered.
      auto grab = [&](TextDocumentPage& page, const char* screen) {
        QVERIFY(!test::grabScreen(&page, QStringLiteral("core"), QString::fromLatin1(screen), size,
                                  dark)
                     .isEmpty());
      };
      {
        // Each block destroys its page before the next one opens, so no two pages exist at once.
        auto page = open(markdown, descriptorOf(QStringLiteral("RELEASE-NOTES.md"), true));
        grab(*page, "text-document-preview");
      }
      {
        auto page = open(source, descriptorOf(QStringLiteral("nginx.conf")));
        grab(*page, "text-document-source");
        // The source page goes on into the editor, and the typed text makes the grab show a
        // document with unsaved changes.
        page->controller()->setMode(TextDocumentMode::edit);
        typeAtEnd(*page, QStringLiteral("# edited"));
        grab(*page, "text-document-edit");
      }
      {
        // One byte over 2 MiB, which brings up the view by lines and not the preview.
        QByteArray big = markdownOf(2097153);
        auto page = open(big, descriptorOf(QStringLiteral("huge-log-of-a-very-long-name.md")));
        grab(*page, "text-document-lines");
      }
      {
        // One byte over the limit for any text document, so the page shows its error.
        auto page = open(QByteArray(kMaxTextDocumentBytes + 1, 'a'),
                         descriptorOf(QStringLiteral("dump.txt")));
        grab(*page, "text-document-error");
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(TextDocumentPageTest)
#include "TextDocumentPageTest.moc"
