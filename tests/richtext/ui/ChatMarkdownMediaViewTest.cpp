/*
 * Drives the Markdown media widgets the way a user does: it clicks thumbnails, video posters and
 * copy buttons, then looks at the open overlay route, the saved files, the clipboard or the
 * addresses that were opened. initTestCase comes first and prepares what the slots share: a local
 * service holding one uploaded picture, and a temporary directory for the image cache and the
 * downloads. Widgets get their content from Markdown text that runs through a pipeline, or are
 * built directly from an address at that service. The last slot takes pictures of whole pages in
 * each screen look.
 */
#include "DevService.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/i18n/Translations.h"
#include "core/images/NetworkImageLoader.h"
#include "core/links/LinkOpener.h"
#include "core/theme/Theme.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ToastOverlay.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ChatImageView.h"
#include "richtext/ui/ChatMarkdownCodeBlock.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ChatMarkdownImage.h"
#include "richtext/ui/ChatMarkdownVideo.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::richtext;

namespace {

// Makes a picture of a single colour in memory, so no image file is needed beside the tests. The
// buffer writes into bytes through a pointer, so bytes must be declared before it.
QByteArray picturePng(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(0x4A, 0x90, 0xD9));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Searches the overlay entries from the end, so the last open route in the list is the one
// returned. Entries of other kinds and routes already closed are passed over. Null means that
// nothing is open, which the tests use to see that a view has closed or was never opened.
core::ModalRoute* openRoute() {
  const auto entries = core::OverlayHost::root()->entries();
  for (qsizetype i = entries.size() - 1; i >= 0; --i)
    if (auto* route = qobject_cast<core::ModalRoute*>(entries[i]); route && !route->isClosed())
      return route;
  return nullptr;
}

ChatMarkdownPreparedPtr prepared(const QString& markdown) {
  // Built at the first call and kept for the whole run. The callback does nothing, because the
  // callers need only the value that prepare returns.
  static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
  return pipeline.prepare(markdown);
}

// A message body as the chat screen builds it; a rich text elsewhere keeps raw HTML for the
// fallback view.
ChatMarkdownView* messageView(const QString& text, bool plainTextWhenHtml = true) {
  ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared(text));
  in.policy.plainTextWhenHtml = plainTextWhenHtml;
  // The view has no parent yet; adding it to a window's layout gives it one, and with it an owner.
  return new ChatMarkdownView(in);
}

// findChildren looks through the whole subtree, so a widget is found however deep the view has
// nested it.
template <class W> QList<W*> embedded(QWidget* view) {
  return view->findChildren<W*>();
}

} // namespace

class ChatMarkdownMediaViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::DevService> svc_;
  // Holds both the cache and the downloads, and is removed with its content when the test object
  // is destroyed.
  QTemporaryDir dir_;
  QString downloads_;

  QString mediaUrl(const QString& encodedName) const {
    // The name must come in already percent-encoded, and it goes in last: a further arg() call
    // would take the %20 in it for a place marker.
    return QStringLiteral("http://127.0.0.1:%1/media/%2").arg(svc_->port()).arg(encodedName);
  }

private Q_SLOTS:
  void initTestCase() {
    // The slots compare labels such as 播放视频 literally, so the Chinese texts have to be in place
    // before any widget is made.
    test::installShippedTranslations(QStringLiteral("zh_CN"));
    svc_ = std::make_unique<test::DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    core::NetworkImageLoader::setCacheRoot(dir_.filePath(QStringLiteral("cache")));
    downloads_ = dir_.filePath(QStringLiteral("downloads"));
    const QString downloads = downloads_;
    // The lambda holds its own copy of the path, so it does not depend on this object.
    setOutputDirectoryProvider([downloads] { return QStringList{downloads}; });
    // The name has a space and a capital extension to follow it through each form: it is asked for
    // as a%20b.JPG and saved as a_b.JPG. The bytes are PNG in spite of the name, and
    // QImage::fromData recognises the format from the content.
    const nlohmann::json body = {{"name", "a b.JPG"},
                                 {"base64", picturePng(320, 240).toBase64().toStdString()}};
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/media"), body).ok());
  }
  void cleanupTestCase() {
    // Empty functions take the place of those set by the tests, so nothing that runs later in this
    // process calls them.
    setOutputDirectoryProvider({});
    ChatMarkdownVideo::setPageOpener({});
  }

  // A click on the thumbnail opens the full view; its "下载图片" saves under the address's name,
  // and a second save never replaces the first.
  void imageOpensItsViewAndSaves() {
    const auto window = test::overlayHostWindow(QSize(900, 700));
    auto* image = new ChatMarkdownImage(mediaUrl(QStringLiteral("a%20b.JPG")),
                                        QStringLiteral("photo"), false, nullptr, window.get());
    image->setGeometry(20, 40, 320, 240);
    image->show();
    // The picture arrives over HTTP, which needs a running event loop; the QTRY macros keep it
    // running while they wait.
    QTRY_COMPARE_WITH_TIMEOUT(image->state(), core::NetworkImageSlot::State::loaded, 10000);
    QVERIFY(test::clickAsUser(image));
    core::ModalRoute* route = nullptr;
    // The assignment is evaluated anew at each try, so route points to the open route as soon as
    // the wait succeeds.
    QTRY_VERIFY((route = openRoute()) != nullptr);
    // The route is not to be dismissed through its barrier. Escape is the way out that the end of
    // this test uses.
    QCOMPARE(route->options().barrierDismissible, false);
    auto* view = qobject_cast<ChatImageView*>(route->content());
    QVERIFY(view);
    QCOMPARE(view->url(), QUrl(mediaUrl(QStringLiteral("a%20b.JPG"))));
    QTRY_COMPARE_WITH_TIMEOUT(view->state(), ChatImageView::State::loaded, 10000);
    QVERIFY(view->saveButton());
    QCOMPARE(view->saveButton()->toolTip(), QStringLiteral("下载图片"));

    // The space in the name becomes an underscore. When that name is taken, a number goes in
    // before the extension, giving a_b(1).JPG.
    const QString first = QDir(downloads_).filePath(QStringLiteral("a_b.JPG"));
    const QString second = QDir(downloads_).filePath(QStringLiteral("a_b(1).JPG"));
    QVERIFY(test::clickAsUser(view->saveButton()));
    // The file may exist while the save is still running, so the wait asks for both. The button
    // must also be enabled again, or the second click would have no effect.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first) && !view->isSaving(), 10000);
    QTRY_VERIFY(view->saveButton()->isEnabled());
    QVERIFY(test::clickAsUser(view->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(second) && !view->isSaving(), 10000);
    QFile saved(first);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(!QImage::fromData(saved.readAll()).isNull());
    const auto& toasts = core::CustomToast::instance().queue();
    QVERIFY(!toasts.isEmpty());
    // The newest toast must name the second file, which shows that the message uses the name
    // really written and not the one first wanted.
    QVERIFY2(toasts.last().text.contains(u"a_b(1).JPG"), qPrintable(toasts.last().text));
    // Escape, typed into the window, closes it.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!openRoute());
  }

  // Without a cache the bytes come straight from the network; a missing file is an error, and
  // nothing is written for it.
  void bytesFallBackToTheNetwork() {
    const QUrl url(mediaUrl(QStringLiteral("a%20b.JPG")));
    const auto bytes = test::awaitTask(ChatImageView::loadBytes(url, nullptr));
    QVERIFY(bytes && bytes->ok());
    QVERIFY(!QImage::fromData(bytes->bytes).isNull());

    const QUrl missing(mediaUrl(QStringLiteral("gone.png")));
    const auto failed = test::awaitTask(ChatImageView::loadBytes(missing, nullptr));
    QVERIFY(failed && !failed->ok());
    // The message carries the address in its fully encoded form, so the expected text is built
    // with the same option.
    QCOMPARE(failed->error, QStringLiteral("Failed to load remote bytes: ") +
                                missing.toString(QUrl::FullyEncoded));
    // The folder may already hold the pictures saved by an earlier slot, so it is compared with
    // its own earlier listing and not with an empty one.
    const QStringList before = QDir(downloads_).entryList(QDir::Files);
    ChatImageView view(missing, {}, nullptr, [] {});
    const auto saved = test::awaitTask(view.save());
    // The comparison asks for a result that is present and false. An empty optional, which carries
    // no result at all, would not match.
    QCOMPARE(saved, std::optional<bool>(false));
    QCOMPARE(QDir(downloads_).entryList(QDir::Files), before);
  }

  void videoPosterOpensThePage_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    // Widths are kept within limits: 1000 comes out as 640 and 50 as 120, while one that is no
    // number gives 280. The height follows at 16 to 9, rounded: 640 gives 360, 280 gives 157.5 and
    // so 158, and 120 gives 67.5 and so 68.
    QTest::newRow("wide") << "https://v.example/clip.mp4"
                          << "1000" << QSize(640, 360) << "";
    QTest::newRow("unreadable width") << "https://v.example/clip.mp4"
                                      << "abc" << QSize(280, 158) << "";
    QTest::newRow("narrow") << "https://v.example/clip.mp4"
                            << "50" << QSize(120, 68) << "";
    // The size is not used in this row, since the slot returns early whenever a text is expected.
    QTest::newRow("other scheme") << "ftp://v.example/clip.mp4"
                                  << "" << QSize() << "ftp://v.example/clip.mp4";
  }
  void videoPosterOpensThePage() {
    QFETCH(QString, src);
    QFETCH(QString, width);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QList<QUrl> opened;
    // The opener only records the address, so that no browser or player starts during the test.
    ChatMarkdownVideo::setPageOpener([&opened](QWidget*, const QUrl& url) { opened.append(url); });
    const auto window = test::overlayHostWindow(QSize(900, 600));
    QWidget* view =
        messageView(QStringLiteral("<video src=\"%1\" width=\"%2\"></video>").arg(src, width));
    window->layout()->addWidget(view);
    QTRY_VERIFY(view->isVisible());
    const auto videos = embedded<ChatMarkdownVideo>(view);
    QCOMPARE(videos.size(), 1);
    // With a scheme that is not played, the widget shows the address as text, and a click on it
    // must open nothing.
    if (!text.isEmpty()) {
      QVERIFY(videos.front()->showsText());
      QCOMPARE(videos.front()->shownText(), text);
      QVERIFY(test::clickAsUser(videos.front()));
      QVERIFY(opened.isEmpty());
      return;
    }
    QCOMPARE(videos.front()->size(), size);
    QCOMPARE(videos.front()->accessibleName(), QStringLiteral("播放视频"));
    QVERIFY(test::clickAsUser(videos.front()));
    QCOMPARE(opened, QList<QUrl>{QUrl(src)});
  }

  // A stored tree that holds a raw HTML block falls back to the second renderer, which reads the
  // text itself: the HTML stays text, and an unlabelled fence shows a "dart" header with a
  // working copy button.
  void fallbackCodeBlockCopies() {
    const auto window = test::overlayHostWindow(QSize(700, 600));
    const QString text =
        QStringLiteral("<div class=\"note\">kept as written</div>\n\n```\nlet total = 1 + 2;\n```");
    ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared(text));
    in.policy.plainTextWhenHtml = false;
    // This is a copy of the child list. The HTML node is added to the copy and a new document is
    // built from it, since the mode check below needs a tree that holds such a node.
    ChatMarkdownNode::Children children = in.document->children();
    children.push_back(ChatMarkdownNode::withAttrs(
        ChatMarkdownNodeType::htmlBlockText, {},
        {{QStringLiteral("text"), QStringLiteral("<div class=\"note\">kept as written</div>")}}));
    in.document = ChatMarkdownDocument(std::move(children));
    auto* view = new ChatMarkdownView(in);
    window->layout()->addWidget(view);
    QCOMPARE(view->mode(), ChatMarkdownRenderMode::fallbackMarkdownWidget);
    const auto blocks = embedded<ChatMarkdownCodeBlock>(view);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.front()->language(), QStringLiteral("dart"));
    QTRY_VERIFY(blocks.front()->copyButton()->isVisible());
    // The clipboard is emptied first, so a text left there earlier cannot satisfy the check. The
    // copied code is expected without the line end that closes it in the fence.
    QApplication::clipboard()->clear();
    QVERIFY(test::clickAsUser(blocks.front()->copyButton()));
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("let total = 1 + 2;"));
  }

  // A picture inside a link follows the link through the link check; it opens no preview.
  void linkedPictureFollowsItsLink() {
    QList<QUrl> launched;
    // Records the address and reports success, so that no real browser is started.
    core::setUrlLauncher([&launched](const QUrl& url) {
      launched << url;
      return true;
    });
    const auto window = test::overlayHostWindow(QSize(700, 600));
    ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(
        *prepared(QStringLiteral("see [![pic](%1)](https://example.com/a)")
                      .arg(mediaUrl(QStringLiteral("a%20b.JPG")))));
    in.document.reset();
    auto* view = new ChatMarkdownView(in);
    window->layout()->addWidget(view);
    QCOMPARE(view->mode(), ChatMarkdownRenderMode::fallbackMarkdownWidget);
    const auto images = embedded<ChatMarkdownImage>(view);
    QCOMPARE(images.size(), 1);
    // A widget can be visible before the layout has given it any height, and the click needs an
    // area to land on.
    QTRY_VERIFY(images.front()->isVisible() && images.front()->height() > 0);
    QVERIFY(test::clickAsUser(images.front()));
    // The launch may come some time after the click, because the link check lies between them, so
    // the test waits up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 5000);
    QCOMPARE(launched.front(), QUrl(QStringLiteral("https://example.com/a")));
    QVERIFY(!openRoute());
    core::setUrlLauncher({});
  }

  // Each look gives four pictures: two window widths, each with the media page and the fallback
  // page. Pixels are not compared; the test asks that the pictures load and that each grab returns
  // a path.
  void mediaAndFallbackScreens() {
    const QString url = mediaUrl(QStringLiteral("a%20b.JPG"));
    // %1 stands in the text twice and one arg() call fills both places, so the inline and the
    // block picture share an address.
    const QString media =
        QStringLiteral("Inline ![thumb](%1) in a line, and [the docs](https://docs.example.com)."
                       "\n\n![block](%1)\n\n<video src=\"https://v.example/clip.mp4\" "
                       "width=\"360\"></video>")
            .arg(url);
    // The doubled backslashes are C++ escapes: the four in the formula reach the parser as two,
    // which is the line break in TeX.
    const QString fallback = QStringLiteral(
        "<div class=\"note\">raw <b>HTML</b> stays text</div>\n\nWith $x^2$ inline and "
        "[a link](https://docs.example.com):\n\n```\nlet total = 1 + 2;\n```\n\n"
        "$$\\begin{align} a &= b \\\\ c &= d \\end{align}$$\n\n- one\n- two\n\n> quoted");
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // The look has to be set before the page is built, because the background colour is read
      // from the theme once and stored in the palette.
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        for (const bool fallen : {false, true}) {
          QWidget page;
          page.setAutoFillBackground(true);
          QPalette pal = page.palette();
          pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
          page.setPalette(pal);
          auto* column = new QVBoxLayout(&page);
          column->setContentsMargins(16, 16, 16, 16);
          if (fallen) {
            ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared(fallback));
            in.document.reset(); // a text without a tree goes to the fallback view
            column->addWidget(new ChatMarkdownView(in));
          } else {
            column->addWidget(messageView(media));
          }
          // The stretch takes up the spare height, so the content stays at the top of the picture.
          column->addStretch(1);
          core::OverlayHost::install(&page);
          page.resize(size);
          page.show();
          // Grabbing too early would show a picture that is still loading. The fallback text has
          // no pictures, so there the loop has nothing to wait for.
          for (ChatMarkdownImage* image : page.findChildren<ChatMarkdownImage*>())
            QTRY_VERIFY_WITH_TIMEOUT(image->state() == core::NetworkImageSlot::State::loaded,
                                     10000);
          const QString name = fallen ? QStringLiteral("fallback") : QStringLiteral("media");
          const QString path = test::grabScreen(&page, QStringLiteral("richtext"),
                                                test::screenName(name, look), size, look.dark);
          QVERIFY(!path.isEmpty());
        }
      }
    }
  }
};

YORB_TEST(ChatMarkdownMediaViewTest)
#include "ChatMarkdownMediaViewTest.moc"
