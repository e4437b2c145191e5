/*
 * Checks how a file name is made from an image address and how a video's size follows from an
 * optional width. Each test is a table of inputs and expected results, so a new case is one more
 * row. The number passed to the naming function is fixed, which makes the generated names
 * predictable.
 */
#include "TestRegistry.h"

#include "richtext/ChatImageFileName.h"
#include "richtext/ChatMarkdownMediaSizes.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace yorb::richtext;

class ChatMarkdownMediaTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void imageFileNameComesFromTheLastSegment_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // The escape is decoded to a space, which then becomes an underscore; the extension keeps its
    // case.
    QTest::newRow("escaped space") << "https://img.example/p/a%20b.JPG"
                                   << "a_b.JPG";
    QTest::newRow("no extension") << "https://img.example/download"
                                  << "download.png";
    QTest::newRow("no path") << "https://img.example"
                             << "chat_image_1700000000123.png";
    QTest::newRow("trailing slash") << "https://img.example/p/"
                                    << "chat_image_1700000000123.png";
    // The segment decodes to "..", which must not become a file name, so the generated one is
    // used.
    QTest::newRow("dots only") << "https://img.example/p/%2E%2E"
                               << "chat_image_1700000000123.png";
    // The path is split before decoding. Decoding first would make y.png the last segment.
    QTest::newRow("escaped slash") << "https://img.example/p/x%2F..%2Fy.png"
                                   << "x_.._y.png";
    QTest::newRow("broken escape kept") << "https://img.example/p/50%zz.gif"
                                        << "50_zz.gif";
    QTest::newRow("non-latin") << "https://img.example/p/%E5%9B%BE.webp"
                               << "_.webp";
  }
  void imageFileNameComesFromTheLastSegment() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(chatImageFileName(QUrl(url), 1700000000123), name);
  }

  void videoSizeIsClampedAndSixteenByNine_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QSizeF>("size");
    // Widths are held between 120 and 640 and the height is nine sixteenths of the result: 640 * 9
    // / 16 = 360.
    QTest::newRow("wide") << 1000.0 << true << QSizeF(640, 360);
    QTest::newRow("absent (\"abc\")") << 0.0 << false << QSizeF(280, 157.5);
    QTest::newRow("narrow") << 50.0 << true << QSizeF(120, 67.5);
    QTest::newRow("inside") << 400.0 << true << QSizeF(400, 225);
    // NaN compares false with both limits, so clamping alone need not catch it; it gets the
    // default width of 280.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << true
                                  << QSizeF(280, 157.5);
  }
  void videoSizeIsClampedAndSixteenByNine() {
    QFETCH(double, width);
    QFETCH(bool, given);
    QFETCH(QSizeF, size);
    // The 0 in the absent row is only a filler: it is turned into nullopt here.
    QCOMPARE(chatMarkdownVideoSize(given ? std::optional<double>(width) : std::nullopt), size);
  }
};

YORB_TEST(ChatMarkdownMediaTest)
#include "ChatMarkdownMediaTest.moc"
