#include "DevService.h"
#include "TestRegistry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;

namespace {

// Must yield the same bytes as the service does for a file given by size alone. Byte i is (i * 7 +
// 13) % 251, so byte 0 is 13, byte 1 is 20 and byte 34 is 0 (251 % 251). The pattern repeats only
// after 251 bytes, so a slice shifted by a few bytes does not compare equal.
QByteArray generated(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i)
    bytes[i] = char((i * 7 + 13) % 251);
  return bytes;
}

} // namespace

class DevServiceMediaTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void servesStoredFiles() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const auto put =
        svc.request("POST", "/_control/media", json{{"name", "clip.mp4"}, {"size", 70000}});
    QVERIFY(put.ok());
    QCOMPARE(put.data().value("length", 0), 70000);
    QVERIFY(
        svc.request("POST", "/_control/media", json{{"name", "a.txt"}, {"text", "hello"}}).ok());
    QVERIFY(
        svc.request("POST", "/_control/media", json{{"name", "b.png"}, {"base64", "AP8="}}).ok());
    // An asterisk is outside the base64 alphabet, so the upload is refused rather than stored as
    // an empty or partial file.
    QCOMPARE(
        svc.request("POST", "/_control/media", json{{"name", "c.png"}, {"base64", "*"}}).status,
        400);

    const auto clip = svc.request("GET", "/media/clip.mp4");
    QCOMPARE(clip.status, 200);
    QVERIFY(clip.raw == generated(70000));
    QCOMPARE(svc.request("GET", "/media/a.txt").raw, QByteArray("hello"));
    // The length is given because the data starts with a zero byte: read as a C string it would be
    // empty. "AP8=" decodes to 00 FF.
    QCOMPARE(svc.request("GET", "/media/b.png").raw, QByteArray("\x00\xff", 2));
    QCOMPARE(svc.request("GET", "/media/missing.mp4").status, 404);
    // A stored name may hold spaces; its URL carries them escaped.
    QVERIFY(
        svc.request("POST", "/_control/media", json{{"name", "a b.JPG"}, {"text", "jpg"}}).ok());
    QCOMPARE(svc.request("GET", "/media/a%20b.JPG").raw, QByteArray("jpg"));
    QCOMPARE(svc.request("POST", "/_control/media", json{{"name", "../x"}, {"size", 1}}).status,
             400);
    QCOMPARE(svc.request("POST", "/_control/media", json{{"name", "x.mp4"}, {"size", -1}}).status,
             400);

    // The path filter is percent-encoded as a query value. The upload went to /_control/media, so
    // the single entry is the GET above.
    const json log = svc.request("GET", "/_control/requests?path=%2Fmedia%2Fclip.mp4").data();
    QCOMPARE(log.size(), size_t(1));
  }

  // A player seeking in a stream asks for a byte range: it gets that part (206) with where it
  // lies; a range it cannot have, or none, gets the whole file.
  void byteRanges_data() {
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("contentRange");
    // Both ends of a range are inclusive, so 10-19 is ten bytes.
    QTest::newRow("closed") << QByteArray("bytes=10-19") << 206 << 10 << 10
                            << QByteArray("bytes 10-19/1000");
    QTest::newRow("open") << QByteArray("bytes=990-") << 206 << 990 << 10
                          << QByteArray("bytes 990-999/1000");
    QTest::newRow("past the end clipped")
        << QByteArray("bytes=995-5000") << 206 << 995 << 5 << QByteArray("bytes 995-999/1000");
    // The last byte of 1000 is number 999, so a start at 1000 already lies outside.
    QTest::newRow("outside") << QByteArray("bytes=1000-") << 200 << 0 << 1000 << QByteArray();
    QTest::newRow("several") << QByteArray("bytes=0-1,5-6") << 200 << 0 << 1000 << QByteArray();
    QTest::newRow("none") << QByteArray() << 200 << 0 << 1000 << QByteArray();
  }
  void byteRanges() {
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, length);
    QFETCH(QByteArray, contentRange);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media", json{{"name", "v.mp4"}, {"size", 1000}}).ok());
    QNetworkAccessManager network;
    QNetworkRequest request(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/v.mp4"))));
    // The "none" row must send no Range header at all, not an empty one.
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait to ten seconds; the isFinished() check afterwards tells a timeout from an
    // answer.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), generated(1000).mid(first, length));
    // rawHeader() is empty for an absent header, so the rows answered with 200 also prove that no
    // Content-Range is sent.
    QCOMPARE(reply->rawHeader("Content-Range"), contentRange);
    QCOMPARE(reply->rawHeader("Accept-Ranges"), QByteArray("bytes"));
    reply->deleteLater();
  }

  void scriptedFailures_data() {
    QTest::addColumn<QByteArray>("spec");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("bytes"); // body bytes received
    QTest::addColumn<int>("minElapsedMs");
    // -1 skips the body check, since the body of an error answer is not part of the file.
    QTest::newRow("500") << QByteArray(R"({"status":500})") << 500 << -1 << 0;
    QTest::newRow("truncated") << QByteArray(R"({"truncate":1000})") << 200 << 1000 << 0;
    QTest::newRow("stall") << QByteArray(R"({"delay_ms":300})") << 200 << 5000 << 300;
  }
  void scriptedFailures() {
    QFETCH(QByteArray, spec);
    QFETCH(int, status);
    QFETCH(int, bytes);
    QFETCH(int, minElapsedMs);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media", json{{"name", "v.mp4"}, {"size", 5000}}).ok());
    json failure = json::parse(spec.toStdString());
    failure["path"] = "/media/v.mp4";
    QVERIFY(svc.request("POST", "/_control/fail", failure).ok());

    QElapsedTimer timer;
    timer.start();
    const auto reply = svc.request("GET", "/media/v.mp4");
    QCOMPARE(reply.status, status);
    // For the truncated row this is the first 1000 bytes of 5000; for the stall row left(5000) is
    // the whole file.
    if (bytes >= 0) QVERIFY(reply.raw == generated(5000).left(bytes));
    QVERIFY(timer.elapsed() >= minElapsedMs);
    // One use only: the next request is answered in full.
    QVERIFY(svc.request("GET", "/media/v.mp4").raw == generated(5000));
  }
};

YORB_TEST(DevServiceMediaTest)
#include "DevServiceMediaTest.moc"
