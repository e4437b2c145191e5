// The picture viewers as a user meets them: a message's images and video open from their tiles
// in the swipe gallery (images loaded from the stand-in's media route), which pages by drag and
// arrow keys but not while the picture is zoomed; double click, wheel and the zoom bar zoom
// within their limits; a click, a downward drag or Escape at rest closes; the download writes the
// file and tells where. The loading preview of exports: its faces, its colours and one save at a
// time. Pictures of the preview and the gallery go to the screens gallery.
#include "DevService.h"
#include "ScreenGallery.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/composer/ui/ImageGalleryView.h"
#include "chat/ui/MessageAttachmentList.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/images/NetworkImageLoader.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ToastOverlay.h"
#include "media/ui/LoadingImagePreview.h"
#include "media/ui/ZoomableImageViewer.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ChatImageView.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <cmath>
#include <memory>

using namespace yorb;
using namespace yorb::chat;

namespace {

QByteArray picturePng(int w, int h, QColor from, QColor to) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(image.rect(), g);
  p.setBrush(to.darker(170));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 0.9, h * 0.8));
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

core::ModalRoute* openRoute() {
  const auto entries = core::OverlayHost::root()->entries();
  for (qsizetype i = entries.size() - 1; i >= 0; --i)
    if (auto* route = qobject_cast<core::ModalRoute*>(entries[i]); route && !route->isClosed())
      return route;
  return nullptr;
}

const core::ToastEntry* lastToast() {
  const auto& q = core::CustomToast::instance().queue();
  return q.isEmpty() ? nullptr : &q.last();
}
// Toast keys only grow; counting the queue misses a new toast while an older one expires.
qint64 lastToastKey() {
  const core::ToastEntry* last = lastToast();
  return last ? qint64(last->key) : -1;
}

class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

core::Task<bool> afterGate(Gate* gate) {
  co_await core::awaitSignal(gate, &Gate::opened);
  co_return true;
}

core::Task<core::Outcome<std::optional<QByteArray>>> bytesOf(std::optional<QByteArray> bytes) {
  co_return core::Outcome<std::optional<QByteArray>>::success(std::move(bytes));
}

double scaleOf(ImageZoomPreview* preview) {
  return zoomScaleOf(preview->transformation()->value());
}

} // namespace

class ImageViewersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::DevService> svc_;
  std::unique_ptr<QTemporaryDir> dir_;
  QList<ChatAttachment> media_;
  QHash<QString, QByteArray> pictures_;

  QString mediaUrl(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/media/%2").arg(svc_->port()).arg(name);
  }

private Q_SLOTS:
  void initTestCase() {
    test::installShippedTranslations(QStringLiteral("en_US"));
    svc_ = std::make_unique<test::DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    dir_ = std::make_unique<QTemporaryDir>();
    core::NetworkImageLoader::setCacheRoot(dir_->filePath(QStringLiteral("cache")));
    const QString downloads = dir_->filePath(QStringLiteral("downloads"));
    richtext::setOutputDirectoryProvider([downloads] { return QStringList{downloads}; });
    pictures_.insert(QStringLiteral("harbour-walk.png"),
                     picturePng(1600, 1067, QColor(0x8E, 0xC5, 0xFC), QColor(0x3E, 0x7D, 0x4F)));
    pictures_.insert(QStringLiteral("lighthouse.png"),
                     picturePng(900, 1350, QColor(0xFB, 0xD3, 0xE9), QColor(0x5B, 0x6C, 0x8F)));
    pictures_.insert(QStringLiteral("sunset-pier.png"),
                     picturePng(1920, 1080, QColor(0xF6, 0xD3, 0x65), QColor(0xB0, 0x41, 0x3E)));
    for (auto it = pictures_.constBegin(); it != pictures_.constEnd(); ++it) {
      const nlohmann::json body = {{"name", it.key().toStdString()},
                                   {"base64", it.value().toBase64().toStdString()}};
      QVERIFY(svc_->request("POST", QStringLiteral("/_control/media"), body).ok());
    }
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/media"),
                          {{"name", "harbour-walk.mp4"}, {"size", 4096}})
                .ok());
    for (const QString& name :
         {QStringLiteral("harbour-walk.png"), QStringLiteral("lighthouse.png"),
          QStringLiteral("sunset-pier.png")})
      media_.append({mediaUrl(name), QStringLiteral("image"), name, QStringLiteral("image/png")});
    media_.append({mediaUrl(QStringLiteral("harbour-walk.mp4")), QStringLiteral("video"),
                   QStringLiteral("harbour-walk.mp4"), QStringLiteral("video/mp4")});
  }
  void cleanupTestCase() {
    richtext::setOutputDirectoryProvider({});
    svc_.reset();
  }

  // The whole path: a tile of the message opens the gallery on its item; drags and arrow keys
  // page it; a zoomed picture locks paging and pans instead; the zoom bar follows; the download
  // saves the file; a click, a downward drag and Escape close.
  void galleryFromTheMessage() {
    QWidget root;
    core::OverlayHost::install(&root);
    root.resize(1000, 700);
    auto* layout = new QVBoxLayout(&root);
    auto* grid = new MessageAttachmentList(media_, true);
    grid->setFixedWidth(320);
    layout->addWidget(grid);
    layout->addStretch();
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    QTRY_COMPARE(grid->tiles().size(), 4);

    QVERIFY(test::clickAsUser(grid->tiles()[1]));
    QTRY_VERIFY(openRoute());
    auto* gallery = openRoute()->findChild<ImageGalleryView*>();
    QVERIFY(gallery);
    QCOMPARE(gallery->size(), root.size());
    QCOMPARE(gallery->currentIndex(), 1);
    QVERIFY(gallery->indexPill()->isVisible());
    QCOMPARE(gallery->indexPill()->text(), QStringLiteral("2/4"));
    auto* second = qobject_cast<richtext::ChatImageView*>(gallery->currentPage());
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), richtext::ChatImageView::State::loaded, 10000);
    // Decoded for the viewer's size on this screen, not at the file's 900 x 1350.
    QVERIFY(second->viewer()->image().height() <= 1350);
    QCOMPARE(second->saveButton()->toolTip(), i18n::tr(u"chat_image_preview_download"));

    // A drag to the left shows the next page; the arrow keys page both ways.
    QVERIFY(test::dragAsUser(gallery, QPoint(700, 350), QPoint(250, 360)));
    QCOMPARE(gallery->currentIndex(), 2);
    QCOMPARE(gallery->indexPill()->text(), QStringLiteral("3/4"));
    QTest::keyClick(root.windowHandle(), Qt::Key_Right);
    QCOMPARE(gallery->currentIndex(), 3);
    QCOMPARE(gallery->currentPage()->objectName(), QStringLiteral("chat_gallery_video_page"));
    QTest::keyClick(root.windowHandle(), Qt::Key_Left);
    QCOMPARE(gallery->currentIndex(), 2);

    auto* third = qobject_cast<richtext::ChatImageView*>(gallery->currentPage());
    QVERIFY(third);
    QTRY_COMPARE_WITH_TIMEOUT(third->state(), richtext::ChatImageView::State::loaded, 10000);
    QTRY_VERIFY(test::pointerReaches(third->viewer()));
    QVERIFY(!third->zoomOutButton()->isEnabled());
    QVERIFY(!third->zoomResetButton()->isEnabled());
    QVERIFY(third->zoomInButton()->isEnabled());

    // A double click zooms to 2.5 and locks paging: a drag pans, the keys do nothing.
    QVERIFY(test::doubleClickAsUser(third->viewer(), QPoint(300, 200)));
    QTRY_COMPARE(scaleOf(third), 2.5);
    QVERIFY(gallery->swipeLocked());
    QVERIFY(third->zoomOutButton()->isEnabled() && third->zoomResetButton()->isEnabled());
    const QTransform before = third->transformation()->value();
    QVERIFY(test::dragAsUser(gallery, QPoint(700, 350), QPoint(300, 350)));
    QCOMPARE(gallery->currentIndex(), 2);
    QVERIFY(third->transformation()->value().dx() < before.dx());
    QTest::keyClick(root.windowHandle(), Qt::Key_Right);
    QCOMPARE(gallery->currentIndex(), 2);
    // A click on the zoomed picture leaves it open.
    QVERIFY(test::clickAsUser(third->viewer()));
    QTRY_VERIFY(!third->viewer()->hasPendingTap());
    QVERIFY(openRoute());

    // The bar: reset, then in and out by 1.6 and 0.625 back to rest.
    QVERIFY(test::clickAsUser(third->zoomResetButton()));
    QVERIFY(third->transformation()->value().isIdentity());
    QVERIFY(!gallery->swipeLocked());
    QVERIFY(!third->zoomResetButton()->isEnabled());
    QVERIFY(test::clickAsUser(third->zoomInButton()));
    QVERIFY(std::abs(scaleOf(third) - 1.6) < 1e-6);
    QVERIFY(gallery->swipeLocked());
    QVERIFY(test::clickAsUser(third->zoomOutButton()));
    QVERIFY(third->transformation()->value().isIdentity());
    QVERIFY(!third->zoomOutButton()->isEnabled());
    // The wheel: a notch up zooms in about the pointer, a notch down back to rest.
    QVERIFY(test::wheelAsUser(third->viewer(), 120, QPoint(200, 150)));
    QVERIFY(std::abs(scaleOf(third) - std::pow(1.0018, 120)) < 1e-6);
    QVERIFY(test::wheelAsUser(third->viewer(), -120, QPoint(200, 150)));
    QVERIFY(third->transformation()->value().isIdentity());
    QVERIFY(!gallery->swipeLocked());
    // Zoomed as far as it goes, zoom in turns off.
    for (int i = 0; i < 5; ++i)
      QVERIFY(test::clickAsUser(third->zoomInButton()));
    QCOMPARE(scaleOf(third), 6.0);
    QVERIFY(!third->zoomInButton()->isEnabled());
    QVERIFY(test::clickAsUser(third->zoomResetButton()));

    QVERIFY(test::dragAsUser(gallery, QPoint(300, 350), QPoint(800, 340)));
    QCOMPARE(gallery->currentIndex(), 1);
    // The page slides into place after the drag: a press on its moving button would end beside it.
    QTRY_COMPARE(second->x(), 0);
    QTRY_VERIFY(test::pointerReaches(second->saveButton()));

    // The download: the file under its own name, and a toast that says where.
    const qint64 toastBefore = lastToastKey();
    QVERIFY(test::clickAsUser(second->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(lastToastKey() > toastBefore, 10000);
    const QString prefix =
        i18n::tr(u"chat_image_saved", {{QStringLiteral("path"), QStringLiteral("|")}})
            .section(u'|', 0, 0);
    QVERIFY2(lastToast()->text.startsWith(prefix), qPrintable(lastToast()->text));
    QVERIFY(!lastToast()->isError);
    const QString path = lastToast()->text.mid(prefix.size());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("lighthouse.png"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), pictures_.value(QStringLiteral("lighthouse.png")));

    // A click at rest closes the gallery.
    QVERIFY(test::clickAsUser(second->viewer()));
    QTRY_VERIFY(!openRoute());

    // So do a downward drag at rest, and Escape.
    QVERIFY(test::clickAsUser(grid->tiles()[0]));
    QTRY_VERIFY(openRoute());
    gallery = openRoute()->findChild<ImageGalleryView*>();
    QCOMPARE(gallery->currentIndex(), 0);
    QVERIFY(test::dragAsUser(gallery, QPoint(500, 200), QPoint(540, 340)));
    QTRY_VERIFY(!openRoute());
    QVERIFY(test::clickAsUser(grid->tiles()[3]));
    QTRY_VERIFY(openRoute());
    gallery = openRoute()->findChild<ImageGalleryView*>();
    QCOMPARE(gallery->currentIndex(), 3);
    QTest::keyClick(root.windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!openRoute());
  }

  // A picture that does not load shows the broken image and its label; saving it fails aloud.
  void unloadableImage() {
    QWidget root;
    core::OverlayHost::install(&root);
    root.resize(800, 600);
    bool closed = false;
    auto* view = new richtext::ChatImageView(
        QUrl(mediaUrl(QStringLiteral("missing.png"))), QStringLiteral("missing.png"),
        core::NetworkImageLoader::current(), [&closed] { closed = true; }, &root);
    view->setGeometry(root.rect());
    root.show();
    QTRY_COMPARE_WITH_TIMEOUT(view->state(), richtext::ChatImageView::State::failed, 10000);
    auto* label = view->findChild<QLabel*>(QStringLiteral("chat_image_view_failure_label"));
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("missing.png"));
    const qint64 toastBefore = lastToastKey();
    QVERIFY(test::clickAsUser(view->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(lastToastKey() > toastBefore, 10000);
    QCOMPARE(lastToast()->text, i18n::tr(u"chat_image_save_failed"));
    QVERIFY(lastToast()->isError);
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(closed);
  }

  void loadingPreviewFaces_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("arrives");
    QTest::addColumn<QColor>("foreground");
    QTest::newRow("failed on white") << QColor(Qt::white) << false << QColor(0, 0, 0, 0x8A);
    QTest::newRow("failed on black") << QColor(Qt::black) << false << QColor(255, 255, 255, 179);
    QTest::newRow("loaded on a light surface")
        << QColor(0xFF, 0xFC, 0xF5) << true << QColor(0, 0, 0, 0x8A);
  }
  void loadingPreviewFaces() {
    QFETCH(QColor, background);
    QFETCH(bool, arrives);
    QFETCH(QColor, foreground);
    std::optional<QByteArray> bytes;
    if (arrives) bytes = picturePng(400, 300, Qt::yellow, Qt::darkBlue);
    LoadingImagePreview preview(bytesOf(bytes), {}, background, QStringLiteral("No image"), {});
    // Before the viewer is laid out, neither zoom button works.
    QVERIFY(!preview.zoomInButton()->isEnabled() && !preview.zoomOutButton()->isEnabled());
    preview.resize(800, 600);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.foregroundColor(), foreground);
    QCOMPARE(preview.state(),
             arrives ? LoadingImagePreview::State::loaded : LoadingImagePreview::State::failed);
    QCOMPARE(preview.saveButton()->isVisible(), arrives);
    auto* failure = preview.findChild<QLabel*>(QStringLiteral("chat_image_preview_failure"));
    QCOMPARE(bool(failure && failure->isVisible()), !arrives);
    if (failure) QCOMPARE(failure->palette().color(QPalette::WindowText), foreground);
    QVERIFY(preview.zoomInButton()->isEnabled());
    QVERIFY(!preview.zoomOutButton()->isEnabled() && !preview.zoomResetButton()->isEnabled());
    QCOMPARE(preview.imageRect().isEmpty(), !arrives);
  }

  // A second press while a save runs does nothing; a preview closed meanwhile lets the save end.
  void oneSaveAtATime() {
    Gate gate;
    int calls = 0;
    QByteArray handed;
    const LoadedImageSaveAction save = [&](QByteArray bytes) {
      ++calls;
      handed = bytes;
      return afterGate(&gate);
    };
    const QByteArray png = picturePng(200, 100, Qt::red, Qt::blue);
    auto preview = std::make_unique<LoadingImagePreview>(bytesOf(png), save, QColor(Qt::black),
                                                         QString(), std::function<void()>());
    preview->resize(640, 480);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    QList<bool> zoomReports;
    preview->setOnTransformChanged([&](bool atRest) { zoomReports << atRest; });
    QVERIFY(test::clickAsUser(preview->saveButton()));
    QVERIFY(test::clickAsUser(preview->saveButton()));
    const core::Task<bool> second = preview->saveImage();
    QVERIFY(second.isFinished());
    QCOMPARE(calls, 1);
    QCOMPARE(handed, png);
    QVERIFY(preview->isSaving());
    QVERIFY(!preview->saveButton()->isEnabled());
    QCOMPARE(preview->saveButton()->text(), i18n::tr(u"chat_preview_save_image"));
    Q_EMIT gate.opened();
    QVERIFY(!preview->isSaving());
    QVERIFY(preview->saveButton()->isEnabled());
    // Zoom then reset: told false, then true.
    QVERIFY(test::clickAsUser(preview->zoomInButton()));
    QVERIFY(test::clickAsUser(preview->zoomResetButton()));
    QCOMPARE(zoomReports, (QList<bool>{false, true}));

    core::Task<bool> running = preview->saveImage();
    QCOMPARE(calls, 2);
    preview.reset();
    Q_EMIT gate.opened();
    QVERIFY(running.isFinished());
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        QWidget root;
        core::OverlayHost::install(&root);
        root.resize(size);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        auto* grid = new MessageAttachmentList(media_, true, &root);
        grid->setGeometry(0, 0, 320, 200);
        QTRY_COMPARE(grid->tiles().size(), 4);
        grid->tiles()[1]->activate();
        QTRY_VERIFY(openRoute());
        auto* gallery = openRoute()->findChild<ImageGalleryView*>();
        QVERIFY(gallery);
        auto* page = qobject_cast<richtext::ChatImageView*>(gallery->currentPage());
        QTRY_COMPARE_WITH_TIMEOUT(page->state(), richtext::ChatImageView::State::loaded, 10000);
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("image-gallery"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(test::doubleClickAsUser(page->viewer(), page->viewer()->rect().center()));
        QTRY_COMPARE(scaleOf(page), 2.5);
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("image-preview-zoomed"), look),
                                  size, look.dark)
                     .isEmpty());
        openRoute()->dismiss();
        QTRY_VERIFY(!openRoute());
        // The export preview at rest, on a light block surface.
        auto* preview =
            new LoadingImagePreview(bytesOf(pictures_.value(QStringLiteral("sunset-pier.png"))), {},
                                    QColor(0xFF, 0xFC, 0xF5), QString(), {}, &root);
        preview->setGeometry(root.rect());
        preview->show();
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("image-preview"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
  }
};

YORB_TEST(ImageViewersTest)
#include "ImageViewersTest.moc"
