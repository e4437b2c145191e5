// The image editor's painter and export, headless: how each annotation kind paints (a dot for a
// single point, an arrow's head and its absence on a short arrow, the minimum widths and font
// sizes when scaled down), the export's size at the crop's own resolution with the annotations
// drawn in, the fallback to the whole image for a crop under a pixel, and decoding.
#include "TestRegistry.h"

#include "chat/composer/ChatImageEditorPainter.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::chat;
namespace P = yorb::chat::ChatImageEditorPainter;

namespace {

constexpr QRgb kRed = 0xFFFF3B30;

QImage blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

bool painted(const QImage& image, QPointF at) {
  return image.pixel(at.toPoint()) != qRgb(255, 255, 255);
}

ImageEditorRectMapper identity(int w, int h) {
  return {QRectF(0, 0, w, h), QRectF(0, 0, w, h)};
}

QImage decodedPng(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes, "PNG");
  return image;
}

} // namespace

class ImageEditorExportTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void strokesAndArrows() {
    // A single point is a dot of the stroke's diameter.
    QImage image = blank(100, 100);
    {
      QPainter p(&image);
      P::paintStroke(p, {kRed, {{50, 50}}, 10}, identity(100, 100));
    }
    QVERIFY(painted(image, {50, 50}));
    QVERIFY(painted(image, {53, 50}));
    QVERIFY(!painted(image, {57, 50}));

    // The head: two lines of max(10, 3 x width) back from the end at +-pi/7.
    const auto headTip = [](QPointF end, qreal length, qreal sign) {
      const qreal a = 0.4487989505128276 * sign;
      return end - length * QPointF(std::cos(a), std::sin(a));
    };
    image = blank(200, 100);
    {
      QPainter p(&image);
      P::paintArrow(p, {kRed, {20, 50}, {150, 50}, 6}, identity(200, 100));
    }
    QVERIFY(painted(image, headTip({150, 50}, 18, -1)));
    QVERIFY(painted(image, headTip({150, 50}, 18, 1)));
    QCOMPARE(P::arrowHeadLength(2), 10.0);
    QCOMPARE(P::arrowHeadLength(6), 18.0);
    // Shorter than 2 once mapped: a line, no head.
    image = blank(200, 100);
    {
      QPainter p(&image);
      P::paintArrow(p, {kRed, {150, 50}, {151.5, 50}, 1}, identity(200, 100));
    }
    QVERIFY(!painted(image, headTip({151.5, 50}, 10, -1)));
    QVERIFY(!painted(image, headTip({151.5, 50}, 10, 1)));
  }

  void scaledDownMinimums() {
    const ImageEditorRectMapper quarter{QRectF(0, 0, 400, 400), QRectF(0, 0, 100, 100)};
    QCOMPARE(quarter.meanScale(), 0.25);
    QCOMPARE(P::scaledWidth(2, quarter), 1.0);
    QCOMPARE(P::scaledWidth(8, quarter), 2.0);
    QCOMPARE(P::scaledFontSize(22, quarter), 10.0);
    QCOMPARE(P::scaledFontSize(80, quarter), 20.0);
  }

  void exportAtTheCropsResolution_data() {
    QTest::addColumn<std::optional<QRectF>>("crop");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no crop") << std::optional<QRectF>() << QSize(640, 480);
    QTest::newRow("rounded") << std::optional<QRectF>(QRectF(10.4, 20.6, 100.6, 50.4))
                             << QSize(101, 50);
    QTest::newRow("beyond the image")
        << std::optional<QRectF>(QRectF(600, 400, 300, 300)) << QSize(40, 80);
    QTest::newRow("under a pixel")
        << std::optional<QRectF>(QRectF(5, 5, 0.4, 300)) << QSize(640, 480);
    // A side that is no number is no crop: the painter would not survive it.
    constexpr qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    QTest::newRow("NaN width") << std::optional<QRectF>(QRectF(0, 0, nan, 100)) << QSize(640, 480);
    QTest::newRow("NaN height") << std::optional<QRectF>(QRectF(0, 0, 100, nan)) << QSize(640, 480);
    QTest::newRow("NaN corner") << std::optional<QRectF>(QRectF(nan, 5, 100, 100))
                                << QSize(640, 480);
    QTest::newRow("infinite width")
        << std::optional<QRectF>(QRectF(10, 10, inf, 100)) << QSize(640, 480);
    QTest::newRow("from minus infinity")
        << std::optional<QRectF>(QRectF(-inf, 0, inf, 100)) << QSize(640, 480);
  }
  void exportAtTheCropsResolution() {
    QFETCH(std::optional<QRectF>, crop);
    QFETCH(QSize, size);
    const RenderedEditorImage out = renderEditedImage(blank(640, 480), crop, {});
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    QCOMPARE(decodedPng(out.png).size(), size);
  }

  void exportDrawsTheAnnotations() {
    // A 2000 x 1000 picture, cropped to its right half: the annotations keep their image-pixel
    // places and widths in the export.
    QImage image(2000, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QList<ImageEditorAnnotation> annotations = {
        RectangleAnnotation{0xFF007AFF, QRectF(1200, 200, 400, 300), 20},
        StrokeAnnotation{kRed, {{1100, 800}, {1900, 800}}, 30},
        TextAnnotation{0xFF34C759, {1300, 600}, QStringLiteral("Hi"), 60},
        ArrowAnnotation{kRed, {100, 100}, {400, 100}, 10}}; // outside the crop
    const RenderedEditorImage out =
        renderEditedImage(image, QRectF(1000, 0, 1000, 1000), annotations);
    QVERIFY2(out.error.isEmpty(), qPrintable(out.error));
    const QImage png = decodedPng(out.png);
    QCOMPARE(png.size(), QSize(1000, 1000));
    QCOMPARE(QColor(png.pixel(200, 350)), QColor(0xFF007AFF)); // the rectangle's left side
    QCOMPARE(QColor(png.pixel(207, 350)), QColor(0xFF007AFF));
    QCOMPARE(QColor(png.pixel(215, 350)), QColor(Qt::white)); // 20 wide, centred on the edge
    QCOMPARE(QColor(png.pixel(400, 350)), QColor(Qt::white)); // not filled
    QCOMPARE(QColor(png.pixel(500, 810)), QColor(kRed));
    QCOMPARE(QColor(png.pixel(500, 830)), QColor(Qt::white));
    bool green = false;
    for (int x = 300; x < 400 && !green; ++x)
      for (int y = 600; y < 680 && !green; ++y)
        green = png.pixel(x, y) == 0xFF34C759;
    QVERIFY(green);
    for (int x = 0; x < 1000; x += 50)
      QCOMPARE(QColor(png.pixel(x, 100)), QColor(Qt::white));
  }

  void decoding() {
    QImage source(30, 20, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(source.save(&buffer, "JPEG"));
    const DecodedEditorImage ok = decodeEditorImage(jpeg);
    QCOMPARE(ok.image.size(), QSize(30, 20));
    QVERIFY(ok.error.isEmpty());
    const DecodedEditorImage bad = decodeEditorImage("not an image");
    QVERIFY(bad.image.isNull());
    QVERIFY(!bad.error.isEmpty());
  }
};

YORB_TEST(ImageEditorExportTest)
#include "ImageEditorExportTest.moc"
