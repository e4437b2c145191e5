/*
 * Checks how media URLs are classified: the extension used for a cached file, which texts count as
 * web URLs, which addresses belong to the tailnet, and whether a video plays from its remote URL
 * or from a local copy. Three of the four are tables whose rows sit on both sides of a limit, so a
 * changed bound shows up as one named row. The functions are called directly and need no network.
 */
#include "TestRegistry.h"

#include "media/MediaUrls.h"

#include <QtTest/QtTest>

using namespace yorb::chat;

class MediaUrlsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The extension is what follows the last dot of the last path segment, in lower case. Without a
  // dot there, with nothing after it, or with more than eight characters, mp4 is used.
  void extension_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("extension");
    QTest::newRow("upper case") << "https://h/v/clip.MOV"
                                << "mov";
    QTest::newRow("last dot") << "https://h/a.tar.gz"
                              << "gz";
    QTest::newRow("no dot") << "https://h/media/clip"
                            << "mp4";
    QTest::newRow("nine characters") << "https://h/a.abcdefghi"
                                     << "mp4";
    QTest::newRow("eight characters") << "https://h/a.abcdefgh"
                                      << "abcdefgh";
    QTest::newRow("query excluded") << "https://h/voice.M4A?x=1"
                                    << "m4a";
    QTest::newRow("fragment excluded") << "https://h/a.webm#t=3"
                                       << "webm";
    QTest::newRow("dot in an earlier segment") << "https://h/v.1/clip"
                                               << "mp4";
    // %2B is decoded to a plus sign before other characters are dropped, so "m+p_3" becomes mp3.
    // Filtering the encoded text would have left the 2 and the B in it.
    QTest::newRow("other characters removed") << "https://h/a.m%2Bp_3"
                                              << "mp3";
    QTest::newRow("nothing after the dot") << "https://h/a."
                                           << "mp4";
  }
  void extension() {
    QFETCH(QString, url);
    QFETCH(QString, extension);
    QCOMPARE(mediaCacheExtension(QUrl(url)), extension);
  }

  void httpUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https upper case") << "HTTPS://example.com/a.png" << true;
    QTest::newRow("http") << "http://example.com/a" << true;
    QTest::newRow("ftp") << "ftp://example.com/a" << false;
    QTest::newRow("relative") << "/media/a.png" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
  }
  void httpUrl() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<QUrl> url = parseHttpUrl(text);
    QCOMPARE(url.has_value(), accepted);
    // An accepted URL has its scheme in lower case, even for the HTTPS row, so callers can compare
    // it directly.
    if (url) QVERIFY(url->scheme() == u"http" || url->scheme() == u"https");
  }

  void tailnetHttpsUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("tailnet");
    QTest::newRow("lowest") << "https://100.64.0.1/v.mp4" << true;
    QTest::newRow("highest") << "https://100.127.255.255:8443/v.mp4" << true;
    QTest::newRow("above the range") << "https://100.128.0.1/v.mp4" << false;
    QTest::newRow("below the range") << "https://100.63.255.255/v.mp4" << false;
    QTest::newRow("plain http") << "http://100.64.0.1/v.mp4" << false;
    QTest::newRow("private network") << "https://10.0.0.1/v.mp4" << false;
    QTest::newRow("host name") << "https://media.example.com/v.mp4" << false;
    // URLs read the shorthand as the address it stands for (100.64.0.1), as the network does.
    QTest::newRow("shorthand address") << "https://100.64.1/v.mp4" << true;
  }
  void tailnetHttpsUrl() {
    QFETCH(QString, url);
    QFETCH(bool, tailnet);
    QCOMPARE(isTailnetHttpsUrl(QUrl(url)), tailnet);
  }

  void videoSource() {
    const QUrl remote(QStringLiteral("https://h/v.mp4"));
    QCOMPARE(videoSourceFor(remote), (MediaSource{remote, false}));
    // An empty path means there is no local copy, the same as leaving the argument out.
    QCOMPARE(videoSourceFor(remote, QString()), (MediaSource{remote, false}));
    const MediaSource local = videoSourceFor(remote, QStringLiteral("/tmp/c/x.mp4"));
    QVERIFY(local.isLocalFile);
    // Once a local path is given, the remote URL is no longer part of the source.
    QCOMPARE(local.url, QUrl::fromLocalFile(QStringLiteral("/tmp/c/x.mp4")));
  }
};

YORB_TEST(MediaUrlsTest)
#include "MediaUrlsTest.moc"
