// The staged attachment strip: tiles by kind, the remove badge, a tap that previews only images,
// the preview that the wheel zooms between 0.5 and 4 and that only its buttons close (its edit
// button hands the position back), and pictures of the strip and the preview in the screens
// gallery.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/composer/ui/StagedAttachmentStrip.h"
#include "core/i18n/Translations.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "media/ui/ZoomableImageViewer.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

namespace {

// Draws a gradient with a green ellipse and returns it as PNG bytes, so the strip gets a picture
// it can really decode without a file on disk.
QByteArray photo(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(0x8E, 0xC5, 0xFC));
  g.setColorAt(1, QColor(0xE0, 0xC3, 0xFC));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(0x3E, 0x7D, 0x4F));
  p.setPen(Qt::NoPen);
  // The ellipse runs past the edges and is clipped. At 320 by 240 it starts at x -64 and y 132 and
  // is 288 by 192, so its lower part ends at 324, below the image.
  p.drawEllipse(QRectF(-w * 0.2, h * 0.55, w * 0.9, h * 0.8));
  // The painter must let go of the image before it is saved.
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// The tests address these five by index: 0 a decodable image, 1 a video, 2 a file, 3 an image
// whose bytes do not decode, 4 an image with a path but no bytes. Changing the order breaks them.
// The flag switches only the names of the video and the file.
QList<ChatPendingAttachment> sample(bool zh) {
  return {{ChatAttachmentType::image, "beach.png", "image/png", photo(320, 240), std::nullopt, {}},
          {ChatAttachmentType::video,
           zh ? "周末出游.mp4" : "weekend-trip.mp4",
           "video/mp4",
           {},
           4096,
           "/tmp/x.mp4"},
          {ChatAttachmentType::file,
           zh ? "第三季度财务报告（最终版）.pdf" : "quarterly-financial-report-final.pdf",
           "application/pdf",
           "pdf",
           3,
           {}},
          {ChatAttachmentType::image, "broken.png", "image/png", "not an image", std::nullopt, {}},
          {ChatAttachmentType::image, "no-bytes.png", "image/png", {}, 10, "/tmp/n.png"}};
}

// The point is in the widget's own coordinates, which is why tile rectangles can be passed in
// unchanged.
void clickAt(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

// Gives the topmost overlay entry, or null when there is none or when it is not a modal route. A
// root overlay host must have been installed first, because it is used without a check.
core::ModalRoute* openRoute() {
  const auto entries = core::OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
}

} // namespace

class StagedAttachmentStripTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void tilesRemoveAndPreview() {
    QWidget root;
    core::OverlayHost::install(&root);
    root.resize(900, 700);
    auto* layout = new QVBoxLayout(&root);
    QList<int> removed;
    QList<int> edited;
    // Both callbacks receive the index of the tile. The lists record each call, so a doubled or
    // wrong report would show.
    auto* strip =
        new StagedAttachmentStrip([&](int i) { removed << i; }, [&](int i) { edited << i; }, &root);
    layout->addWidget(strip);
    layout->addStretch();
    root.show();
    QVERIFY(strip->isHidden());
    strip->setAttachments(sample(false));
    QVERIFY(!strip->isHidden());
    QCOMPARE(strip->tileCount(), 5);
    QVERIFY(strip->tileAt(0)->showsImage());
    QVERIFY(!strip->tileAt(3)->showsImage()); // undecodable: the error icon
    QVERIFY(!strip->tileAt(4)->showsImage()); // no bytes: shown like a file

    // The callback only reports the index. The test goes on to use tiles 1, 4 and 0 by their old
    // positions, and the list changes through setAttachments at the end.
    clickAt(strip->tileAt(2), strip->tileAt(2)->removeBadgeRect().center());
    QCOMPARE(removed, QList<int>{2});

    // A file or an image without bytes opens nothing; an image opens the preview.
    clickAt(strip->tileAt(1), strip->tileAt(1)->tileRect().center());
    clickAt(strip->tileAt(4), strip->tileAt(4)->tileRect().center());
    QVERIFY(core::OverlayHost::root()->entries().isEmpty());
    clickAt(strip->tileAt(0), strip->tileAt(0)->tileRect().center());
    QTRY_VERIFY(openRoute());
    // Kept so that later checks can tell this very route from a new one opened in its place.
    core::ModalRoute* route = openRoute();
    // A tap beside the image does not close it.
    clickAt(route, QPoint(5, route->height() - 5));
    QVERIFY(openRoute() == route);
    // The wheel zooms it between 0.5 and 4; a click on it leaves it open.
    auto* viewer = route->findChild<ZoomableImageViewer*>();
    QVERIFY(viewer);
    // One wheel notch is 120. There are more notches than the zoom needs, so the exact 4.0 shows
    // the upper limit holding, and the 30 notches back do the same for 0.5.
    for (int i = 0; i < 12; ++i)
      QVERIFY(test::wheelAsUser(viewer, 120));
    QCOMPARE(zoomScaleOf(viewer->model()->transform()), 4.0);
    for (int i = 0; i < 30; ++i)
      QVERIFY(test::wheelAsUser(viewer, -120));
    QCOMPARE(zoomScaleOf(viewer->model()->transform()), 0.5);
    QVERIFY(test::clickAsUser(viewer));
    // A tap may be held back for a moment before it takes effect. Only once it is no longer
    // pending does an open route prove that the tap closed nothing.
    QTRY_VERIFY(!viewer->hasPendingTap());
    QVERIFY(openRoute() == route);
    auto* edit = route->findChild<QAbstractButton*>(QStringLiteral("chat_staged_image_edit"));
    QVERIFY(edit);
    QCOMPARE(edit->toolTip(), i18n::tr(u"chat_staged_image_edit"));
    edit->click();
    // The preview was opened from tile 0, so that index must come back exactly once, and the route
    // must then leave the overlay.
    QTRY_COMPARE(edited, QList<int>{0});
    QTRY_VERIFY(core::OverlayHost::root()->entries().isEmpty());

    // The last tile gone: the strip goes too.
    strip->setAttachments({});
    QVERIFY(strip->isHidden());
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      const bool zh = look.locale.startsWith(u"zh");
      {
        // Each block has its own top-level widget, so this one is destroyed before the next
        // installs an overlay host on another.
        QWidget page;
        core::OverlayHost::install(&page);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        // The pictures need no reaction to clicks, so both callbacks are left empty.
        auto* strip = new StagedAttachmentStrip({}, {}, &page);
        strip->setAttachments(sample(zh));
        layout->addWidget(strip);
        layout->addStretch();
        for (const QSize size : {QSize(1280, 120), QSize(360, 120)})
          QVERIFY(!test::grabScreen(&page, QStringLiteral("chat"),
                                    test::screenName(QStringLiteral("staged-strip"), look), size,
                                    look.dark)
                       .isEmpty());
      }
      {
        QWidget root;
        core::OverlayHost::install(&root);
        root.resize(1280, 800);
        root.show();
        // The first sample is the decodable image. The later ones would not give a picture to
        // preview.
        showStagedImagePreview(&root, sample(zh).first(), {});
        QTRY_VERIFY(openRoute());
        QVERIFY(!test::grabScreen(&root, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("staged-image-preview"), look),
                                  QSize(1280, 800), look.dark)
                     .isEmpty());
        auto* close =
            openRoute()->findChild<QAbstractButton*>(QStringLiteral("chat_staged_image_close"));
        QVERIFY(close);
        // Closes the preview through its own button and waits until the overlay is empty, so that
        // no route is left open when the root widget goes.
        close->click();
        QTRY_VERIFY(core::OverlayHost::root()->entries().isEmpty());
      }
    }
  }
};

YORB_TEST(StagedAttachmentStripTest)
#include "StagedAttachmentStripTest.moc"
