// The attachment entries of the chat page: the menu's entries open their pickers (the camera
// only where one works), an entry pressed while the menu slides takes the click, files dropped
// on the page are staged, and a single picture is decoded for the size it is shown at.
#include "ChatPageTestBase.h"

using namespace yorb;
using namespace yorb::test;
using namespace yorb::test::chat_page;

class ChatPageAttachmentsTest : public ChatPageTestBase {
  Q_OBJECT

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  void droppedFilesAreStaged() {
    openWith(0);
    chat::ChatPage page(*f_->c);
    shown(page);
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    write(QStringLiteral("notes.txt"), "some notes");
    write(QStringLiteral("empty.pdf"), "");
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const auto staged = [this] {
      QStringList out;
      for (const chat::ChatPendingAttachment& a : f_->c->stagedAttachments())
        out << QStringLiteral("%1 %2 %3").arg(a.fileName, a.contentType).arg(a.byteCount());
      return out;
    };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("folder")),
                  QUrl::fromLocalFile(dir.filePath("empty.pdf")),
                  QUrl::fromLocalFile(dir.filePath("missing.png")),
                  QUrl::fromLocalFile(dir.filePath("notes.txt"))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&page, &enter);
    QVERIFY(f_->c->filesDraggedOver());
    QVERIFY(page.dropOverlay()->isVisible());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&page, &leave);
    QVERIFY(!f_->c->filesDraggedOver());
    QVERIFY(!page.dropOverlay()->isVisible());
    QVERIFY(staged().isEmpty());
    QCoreApplication::sendEvent(&page, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&page, &drop);
    QVERIFY(!f_->c->filesDraggedOver());
    QCOMPARE(staged(), QStringList{QStringLiteral("notes.txt text/plain 10")});
  }

  // Clicked as a user clicks: once the attachment menu has opened (the list shrinks above it and
  // its tap catcher with it), each entry closes the menu and opens its picker.
  void attachmentEntriesOpenTheirPickers_data() {
    QTest::addColumn<QString>("entry");
    // What the camera can do here: "" nothing, "s" stills, "sv" stills and videos.
    QTest::addColumn<QString>("camera");
    QTest::newRow("image, a camera") << "chat_attachment_menu_image_button"
                                     << "s";
    QTest::newRow("image, no camera") << "chat_attachment_menu_image_button"
                                      << "";
    QTest::newRow("video, a recorder") << "chat_attachment_menu_video_button"
                                       << "sv";
    QTest::newRow("video, stills only") << "chat_attachment_menu_video_button"
                                        << "s";
    QTest::newRow("file") << "chat_attachment_menu_file_button"
                          << "";
    QTest::newRow("remote files") << "chat_attachment_menu_browse_files_button"
                                  << "";
    QTest::newRow("output folder") << "chat_attachment_menu_output_dir_button"
                                   << "";
  }

  void attachmentEntriesOpenTheirPickers() {
    QFETCH(QString, entry);
    QFETCH(QString, camera);
    chat::AttachmentSources::current().canCapture = [camera](bool video) {
      return camera.contains(video ? u'v' : u's');
    };
    const auto restore = qScopeGuard([] { chat::AttachmentSources::current().canCapture = {}; });
    im::SessionModel session;
    session.sessionId = QStringLiteral("s1");
    session.type = QStringLiteral("private");
    session.peerId = QStringLiteral("a7");
    session.peerType = 2;
    f_->h.im->sessionList().append(session);
    openWith(12);
    PageWindow window(*f_->c);
    shown(window);
    int files = 0;
    f_->c->composerState().hooks.pickAndSendFile = [&files] { ++files; };
    QList<bool> media; // the camera flag of each image or video pick
    f_->c->composerState().hooks.pickAndSendImage = [&media](bool cam) { media << cam; };
    f_->c->composerState().hooks.pickAndSendVideo = [&media](bool cam) { media << cam; };
    // The host's picker answers two files; the composer holds "abcd" with "bc" selected.
    QList<chat::RemoteFilePickerRequest> asked;
    f_->c->setRemoteFilePickerOpener(
        [&asked](chat::RemoteFilePickerRequest request)
            -> core::Task<std::optional<connector::RemoteFilePickResult>> {
          asked << request;
          connector::RemoteFilePickResult result;
          for (const char* path : {" /a/x.txt ", "  ", "/a/y.txt"}) {
            connector::RemoteFileEntry e;
            e.id = QString::fromLatin1(path);
            result.entries << e;
          }
          co_return result;
        });
    chat::TextEditingValue value;
    value.text = QStringLiteral("abcd");
    value.selectionBase = 1;
    value.selectionExtent = 3;
    f_->c->composerText().setValue(value);
    QVERIFY(clickAsUser(window.page->composerArea()->attachToggle()));
    QVERIFY(f_->c->attachmentMenuOpen());
    auto* cell = window.page->findChild<QWidget*>(entry);
    QVERIFY(cell);
    QTRY_VERIFY(pointerReaches(cell));
    QVERIFY(clickAsUser(cell));
    QVERIFY(!f_->c->attachmentMenuOpen());
    if (entry.contains(u"file_button")) {
      QCOMPARE(files, 1);
    } else if (entry.contains(u"browse") || entry.contains(u"output_dir")) {
      QTRY_COMPARE(asked.size(), 1);
      const chat::RemoteFilePickerRequest& request = asked.first();
      QCOMPARE(request.agentId, QStringLiteral("a7"));
      QCOMPARE(request.sessionId, QStringLiteral("s1"));
      if (entry.contains(u"browse")) {
        QCOMPARE(request.target, connector::RemoteFilePickTarget::both);
        QCOMPARE(request.mode, connector::RemoteFileSelectionMode::multiple);
        QCOMPARE(request.lastPathKey, QStringLiteral("remote_file_picker_last_path_attach_a7"));
        // The picked paths go in at the caret, in place of the selection.
        QTRY_COMPARE(f_->c->composerText().text(), QStringLiteral("a/a/x.txt,/a/y.txtd"));
        QCOMPARE(f_->c->composerText().value().selectionBase, 18);
      } else {
        QCOMPARE(request.target, connector::RemoteFilePickTarget::directories);
        QCOMPARE(request.mode, connector::RemoteFileSelectionMode::single);
        QCOMPARE(request.lastPathKey, QStringLiteral("remote_file_picker_last_path_output_dir_a7"));
        QTRY_COMPARE(f_->c->composerText().text(), QStringLiteral("a/a/x.txtd"));
      }
    } else if (camera.contains(entry.contains(u"video") ? u'v' : u's')) {
      // A working camera: the choice, whose camera row hands the flag on.
      QAbstractButton* shoot = nullptr;
      QTRY_VERIFY((shoot = window.root.findChild<QAbstractButton*>(
                       QStringLiteral("chat_attachment_source_camera"))) &&
                  pointerReaches(shoot));
      QVERIFY(window.root.findChild<QWidget*>(QStringLiteral("chat_attachment_source_gallery")));
      QVERIFY(clickAsUser(shoot));
      QTRY_COMPARE(media, QList<bool>{true});
    } else {
      // No camera entry that would work: the gallery at once, no sheet with a dead row.
      QCOMPARE(media, QList<bool>{false});
      QCoreApplication::processEvents();
      QVERIFY(!window.root.findChild<QWidget*>(QStringLiteral("chat_attachment_source_sheet")));
    }
  }

  // A user's click while the menu still slides open: pressed on an entry as shown, while a later
  // frame of the slide (or its last) waits for its layout (a busy machine), held while the slide
  // would go on, released on the same spot. The entry under the pointer takes the click.
  void anEntryPressedWhileTheMenuSlidesTakesTheClick_data() {
    QTest::addColumn<int>("unlaidMs");
    QTest::newRow("a frame in the middle") << 90;
    QTest::newRow("the last frame") << 400;
  }

  void anEntryPressedWhileTheMenuSlidesTakesTheClick() {
    QFETCH(int, unlaidMs);
    openWith(3);
    PageWindow window(*f_->c);
    shown(window);
    int files = 0;
    f_->c->composerState().hooks.pickAndSendFile = [&files] { ++files; };
    FakeAnimationClock frames;
    QVERIFY(clickAsUser(window.page->composerArea()->attachToggle()));
    auto* cell =
        window.page->findChild<QWidget*>(QStringLiteral("chat_attachment_menu_file_button"));
    auto* clip = window.page->findChild<QWidget*>(QStringLiteral("chat_attachment_menu_clip"));
    QVERIFY(cell && clip);
    for (int i = 0; i < 12 && !pointerReaches(cell); ++i)
      frames.step(16);
    QVERIFY(pointerReaches(cell));
    QVERIFY(clip->height() < window.page->composerArea()->menuPanel()->sizeHint().height());
    QWindow* handle = window.root.windowHandle();
    const QPoint at = cell->mapTo(&window.root, cell->rect().center());
    frames.frameUnlaidOut(unlaidMs);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    frames.step(160);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    QCOMPARE(files, 1);
    QVERIFY(!f_->c->attachmentMenuOpen());
  }

  // A single picture is decoded for the pixels its tile covers once laid out, and again when the
  // tile grows; never at the width a tile has before it is placed.
  void aSinglePictureIsDecodedForItsShownSize() {
    QList<int> asked;
    chat::ChatAttachmentTile::setImageSource([&asked](QUrl, QSize size) -> core::Task<QImage> {
      asked << size.width();
      // As the decoder does: a 1600 x 1000 photo, scaled down to the width asked for.
      QImage photo(1600, 1000, QImage::Format_RGB32);
      photo.fill(QColor(0x7F, 0xB8, 0xE8));
      co_return size.width() > 0 && size.width() < 1600
          ? photo.scaledToWidth(size.width(), Qt::SmoothTransformation)
          : photo;
    });
    const auto restore = qScopeGuard([] { chat::ChatAttachmentTile::setImageSource({}); });
    openWith(1);
    im::MessageModel photo = text(QStringLiteral("2"), QStringLiteral("42"), QString());
    photo.extra = chat::attachmentsExtra(
        {chat::ChatAttachment{QStringLiteral("https://img.example/photo.png"),
                              QStringLiteral("image"), QStringLiteral("photo.png"), QString()}});
    f_->add(photo);
    PageWindow window(*f_->c);
    shown(window);
    chat::ChatAttachmentTile* tile = nullptr;
    QTRY_VERIFY((tile = window.root.findChild<chat::ChatAttachmentTile*>()) && tile->isVisible());
    QTRY_VERIFY(!tile->shownImage().isNull());
    const int before = tile->wantedPixels().width();
    QVERIFY(before > 150);
    QCOMPARE(tile->shownImage().width(), before);
    QVERIFY(!asked.contains(100)); // a child's width before its layout

    // A wider window gives the picture a wider tile: decoded again for it.
    window.root.resize(1280, 800);
    QTRY_VERIFY(tile->wantedPixels().width() > before);
    QTRY_COMPARE(tile->shownImage().width(), tile->wantedPixels().width());
    // Pressed, it opens in the gallery over the window.
    QTRY_VERIFY(pointerReaches(tile));
    QVERIFY(!grabScreen(&window.root, QStringLiteral("chat"),
                        screenName(QStringLiteral("chat-single-picture"), {}), {1280, 800}, false)
                 .isEmpty());
    QVERIFY(clickAsUser(tile));
    QTRY_VERIFY(!core::OverlayHost::root()->entries().isEmpty());
  }
};

YORB_TEST(ChatPageAttachmentsTest)
#include "ChatPageAttachmentsTest.moc"
