/*
 * Checks the avatar path from the crop square's arithmetic through the rendered PNG to the bytes
 * the cropper service hands back. AvatarCropGeometry turns scale and offset into a source
 * rectangle, and renderAvatarPng draws that rectangle at a fixed size. The texts, locale keys and
 * version query are checked as plain functions of their input. The dialog presenter is static
 * state shared by the whole process, so it is cleared after each test.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "auth/AvatarCropGeometry.h"
#include "auth/AvatarCropperService.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::auth;
using test::awaitTask;

// The crop arithmetic, the rendered avatar, the dialog texts, the version query and the cropper
// service's answers.
class AvatarCropTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Gives the full path, or an empty string when the file cannot be opened or is written short.
  // The file is closed, and so flushed, when the function returns.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return file.fileName();
  }

private Q_SLOTS:
  // The presenter set in cropperAnswers captures that test's locals by reference, so it must not
  // remain set for a later call.
  void cleanup() { AvatarCropperService::setDialogPresenter({}); }

  // A wide picture fills the viewport's height: it pans only sideways, and the centred crop is
  // its middle square.
  void wideImageAtBaseScale() {
    // The numbers fit a square viewport of side 320. The base scale is 320 / 500 = 0.64, so the
    // picture is 640 wide on screen and can move (640 - 320) / 2 = 160 either way. The crop side
    // is 320 / 0.64 = 500 and its left edge (1000 - 500) / 2 = 250. At offset 160 that edge moves
    // by 160 / 0.64 = 250 and lands on 0.
    AvatarCropGeometry g(QSize(1000, 500));
    QCOMPARE(g.baseScale(), 0.64);
    QCOMPARE(g.maxOffset(), QPointF(160, 0));
    QCOMPARE(g.cropRect(), QRectF(QPointF(250, 0), QPointF(750, 500)));
    QCOMPARE(g.zoomText(), QStringLiteral("100%"));
    g.panBy(QPointF(500, -40));
    QCOMPARE(g.offset(), QPointF(160, 0));
    QCOMPARE(g.cropRect().left(), 0.0);
    g.panBy(QPointF(-1000, 0));
    QCOMPARE(g.offset(), QPointF(-160, 0));
    QCOMPARE(g.cropRect().right(), 1000.0);
  }

  // At 400 % the crop side is a quarter; zooming out pulls the offset back into range; the
  // slider cannot go past its ends.
  void zoom() {
    AvatarCropGeometry g(QSize(1000, 500));
    const double side = g.cropRect().width();
    g.setScale(g.baseScale() * 4);
    QCOMPARE(g.zoomText(), QStringLiteral("400%"));
    QCOMPARE(g.cropRect().width(), side / 4);
    QCOMPARE(g.cropRect().height(), side / 4);
    g.panBy(QPointF(10000, 10000));
    QCOMPARE(g.offset(), g.maxOffset());
    // At twice the base scale, 1.28, the picture measures 1280 by 640, so the limits are (1280 -
    // 320) / 2 = 480 and (640 - 320) / 2 = 160. The offset was at the larger limits of 400 %, so
    // it can equal these only if setScale() clamps it.
    g.setScale(g.baseScale() * 2);
    QCOMPARE(g.offset(), g.maxOffset());
    QCOMPARE(g.maxOffset(), QPointF(480, 160));
    g.setScale(g.baseScale() * 1.256);
    QCOMPARE(g.zoomText(), QStringLiteral("126%"));
    // Scales outside the range are clamped, not refused. Going to the minimum also clamps the
    // offset left from the larger scale, down to the base-scale limits 160 and 0.
    g.setScale(99);
    QCOMPARE(g.scale(), g.maxScale());
    g.setScale(0.01);
    QCOMPARE(g.scale(), g.minScale());
    QCOMPARE(g.offset(), QPointF(160, 0));
  }

  void renderedAvatarIs512Png_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1000, 500);
    // Here the crop is the full width of 30, from y 30 to 60, and is enlarged to 512. The blue
    // columns 0 to 6 lie inside it, but output pixel 256 comes from about source column 15, which
    // is red.
    QTest::newRow("small tall") << QSize(30, 90);
  }
  void renderedAvatarIs512Png() {
    QFETCH(QSize, size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The left quarter differs, so the crop shows whether it picked the middle.
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width() / 4; ++x)
        image.setPixelColor(x, y, Qt::blue);
    const AvatarCropGeometry g(size);
    const QByteArray png = renderAvatarPng(image, g.cropRect());
    // The hex escape ends after 89 because P is not a hex digit, so this compares the first four
    // bytes of the PNG signature.
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage out = QImage::fromData(png, "PNG");
    QCOMPARE(out.size(), QSize(512, 512));
    QCOMPARE(out.pixelColor(256, 256), QColor(Qt::red));
  }

  void versionQuery_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no query") << " https://cdn.example/a.png " << qint64(17)
                              << "https://cdn.example/a.png?v=17";
    // The old v is removed and the new one appended at the end, so the other parameters keep their
    // order.
    QTest::newRow("v replaced, others kept")
        << "https://cdn.example/a.png?size=64&v=3&x=1" << qint64(1700000000)
        << "https://cdn.example/a.png?size=64&x=1&v=1700000000";
    // Version 0 means no version: the address is trimmed, but a v it already has is left alone.
    QTest::newRow("version 0") << " https://cdn.example/a.png?v=3 " << qint64(0)
                               << "https://cdn.example/a.png?v=3";
    QTest::newRow("empty") << "  " << qint64(5) << "";
    // An address QUrl cannot parse is still extended as text, joined with & because it already has
    // a query.
    QTest::newRow("unparsable with a query")
        << "http://[bad/a.png?s=1" << qint64(9) << "http://[bad/a.png?s=1&v=9";
  }
  void versionQuery() {
    QFETCH(QString, url);
    QFETCH(qint64, version);
    QFETCH(QString, expected);
    QCOMPARE(appendVersionQuery(url, version), expected);
  }

  void localeKey_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("key");
    // Chinese maps to zh_CN whatever the country, and the language is matched without regard to
    // case. Other languages get the country in upper case, or no suffix when there is none.
    QTest::newRow("Chinese of Taiwan") << "zh"
                                       << "TW"
                                       << "zh_CN";
    QTest::newRow("Chinese without a country") << "ZH"
                                               << ""
                                               << "zh_CN";
    QTest::newRow("German") << "de"
                            << "de"
                            << "de_DE";
    QTest::newRow("Arabic") << "ar"
                            << ""
                            << "ar";
  }
  void localeKey() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, key);
    QCOMPARE(avatarCropLocaleKey(i18n::AppLocale{language, country}), key);
  }

  // The locale's table, then en_US, then the key itself.
  void cropTextsFallBack() {
    const auto read = [](const QString& key) -> QHash<QString, QString> {
      if (key == "de_DE") return {{"profile_avatar_crop_title", "Zuschneiden"}};
      if (key == "en_US") return {{"profile_avatar_crop_title", "Crop"}, {"common_save", "Save"}};
      return {};
    };
    // The fallback works per text, not per table: the German title is found, save comes from
    // en_US, and the zoom label is in neither table.
    const AvatarCropTexts de = AvatarCropTexts::resolve({"de", "DE"}, read);
    QCOMPARE(de.title, QStringLiteral("Zuschneiden"));
    QCOMPARE(de.save, QStringLiteral("Save"));
    QCOMPARE(de.zoomIn, QStringLiteral("profile_avatar_crop_zoom_in"));
    QCOMPARE(AvatarCropTexts::resolve({"fr", "FR"}, read).title, QStringLiteral("Crop"));
  }

  // No window: the picked bytes unchanged. A window: the dialog's bytes, nothing when it was
  // cancelled or the window has gone. An empty file gives nothing; a missing one fails.
  void cropperAnswers() {
    // Leaving the window argument out and passing a null QPointer are different requests: the
    // first skips the dialog, the second means the window was destroyed before the dialog could
    // open.
    AvatarCropperService cropper;
    const QString picked = writeFile("p.jpg", "picked-bytes");
    const auto plain = awaitTask(cropper.cropAvatarImage(picked));
    QVERIFY(plain && plain->ok() && plain->value());
    QCOMPARE(plain->value()->bytes, QByteArray("picked-bytes"));

    std::optional<QByteArray> answer = QByteArray("png-bytes");
    QByteArray shownWith;
    // The presenter is a coroutine, so its captures live in the lambda object and not in the
    // coroutine frame; that object has to outlive the task. Capturing answer by reference lets the
    // cancelled case reuse the same presenter.
    AvatarCropperService::setDialogPresenter(
        [&](QByteArray bytes, AvatarCropTexts, QObject*) -> core::Task<std::optional<QByteArray>> {
          shownWith = bytes;
          co_return answer;
        });
    QObject window;
    const auto cropped = awaitTask(cropper.cropAvatarImage(picked, QPointer<QObject>(&window)));
    QVERIFY(cropped && cropped->ok() && cropped->value());
    QCOMPARE(cropped->value()->bytes, QByteArray("png-bytes"));
    QCOMPARE(shownWith, QByteArray("picked-bytes"));

    answer.reset();
    const auto cancelled = awaitTask(cropper.cropAvatarImage(picked, QPointer<QObject>(&window)));
    QVERIFY(cancelled && cancelled->ok() && !cancelled->value());

    shownWith.clear();
    const auto gone = awaitTask(cropper.cropAvatarImage(picked, QPointer<QObject>()));
    QVERIFY(gone && gone->ok() && !gone->value());
    // The cleared copy is still empty, so the presenter was not called for a window that has gone.
    QVERIFY(shownWith.isEmpty());

    // An empty file succeeds without a value, as a cancelled dialog does; only the missing file
    // below is reported as an error.
    const auto empty = awaitTask(cropper.cropAvatarImage(writeFile("e.jpg", QByteArray())));
    QVERIFY(empty && empty->ok() && !empty->value());
    const auto missing = awaitTask(cropper.cropAvatarImage(dir_.filePath("none.jpg")));
    QVERIFY(missing && !missing->ok());
  }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc file is included at the end,
// after the class it describes.
YORB_TEST(AvatarCropTest)
#include "AvatarCropTest.moc"
