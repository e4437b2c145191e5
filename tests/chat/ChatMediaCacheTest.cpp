#include "DevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/composer/ChatMediaCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

using namespace yorb;
using chat::ChatMediaCache;
using chat::MediaCacheResult;
using nlohmann::json;
using test::awaitTask;
using test::DevService;

namespace {

QByteArray generated(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i)
    bytes[i] = char((i * 7 + 13) % 251);
  return bytes;
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int mediaRequests(const DevService& svc, const QString& name) {
  const json log = svc.request("GET", "/_control/requests?path=%2Fmedia%2F" + name).data();
  return int(log.size());
}

} // namespace

class ChatMediaCacheTest : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  int next_ = 0;

  QString freshFolder() { return root_.filePath(QStringLiteral("cache%1").arg(++next_)); }

private Q_SLOTS:
  // Two callers at once share one download and one path; a later call is answered from the cache
  // without a request.
  void oneDownloadPerUrl() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(
        svc.request("POST", "/_control/media", json{{"name", "clip.MOV"}, {"size", 300000}}).ok());
    ChatMediaCache cache(freshFolder());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/clip.MOV"))));

    const core::Task<MediaCacheResult> first = cache.ensureCachedMedia(url);
    const core::Task<MediaCacheResult> second = cache.ensureCachedMedia(url);
    QVERIFY(cache.isDownloading(url));
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    QVERIFY(a && b);
    QVERIFY2(a->ok(), qPrintable(a->error));
    QCOMPARE(b->path, a->path);
    QVERIFY(a->path.endsWith(QLatin1String(".mov")));
    QVERIFY(contentOf(a->path) == generated(300000));
    QCOMPARE(mediaRequests(svc, "clip.MOV"), 1);
    QVERIFY(!cache.isDownloading(url));

    const auto third = awaitTask(cache.ensureCachedMedia(url));
    QVERIFY(third && third->ok());
    QCOMPARE(third->path, a->path);
    QCOMPARE(mediaRequests(svc, "clip.MOV"), 1);
    QCOMPARE(cache.cachedMediaPath(url).value(), std::optional<QString>(a->path));
    // Only the cached file and the index are left in the folder.
    QCOMPARE(QDir(cache.files().directory()).entryList(QDir::Files).size(), 2);
  }

  // A failed download leaves no file and no entry, every waiter gets the failure, and the next
  // call downloads afresh.
  void failureLeavesNothing_data() {
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("cancelAfterMs"); // -1: no cancellation
    QTest::addColumn<int>("kind");
    QTest::newRow("500") << QByteArray(R"({"status":500})") << -1
                         << int(http::HttpErrorKind::badResponse);
    // Every time until cleared: the network stack silently sends a GET again when its connection
    // closed before the answer was read, as often as a busy machine makes it.
    QTest::newRow("truncated body") << QByteArray(R"({"truncate":4096,"count":1000})") << -1
                                    << int(http::HttpErrorKind::connectionError);
    QTest::newRow("stall, cancelled")
        << QByteArray(R"({"delay_ms":5000})") << 150 << int(http::HttpErrorKind::cancel);
  }
  void failureLeavesNothing() {
    QFETCH(QByteArray, failure);
    QFETCH(int, cancelAfterMs);
    QFETCH(int, kind);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media", json{{"name", "v.mp4"}, {"size", 200000}}).ok());
    json spec = json::parse(failure.toStdString());
    spec["path"] = "/media/v.mp4";
    QVERIFY(svc.request("POST", "/_control/fail", spec).ok());
    ChatMediaCache cache(freshFolder());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/v.mp4"))));

    http::CancelToken token = http::CancelToken::create();
    const core::Task<MediaCacheResult> started = cache.ensureCachedMedia(url, token);
    const core::Task<MediaCacheResult> joined = cache.ensureCachedMedia(url);
    if (cancelAfterMs >= 0)
      QTimer::singleShot(cancelAfterMs, [token]() mutable { token.cancel("dialog disposed"); });
    const auto a = awaitTask(started);
    const auto b = awaitTask(joined);
    QVERIFY(a && b);
    QVERIFY(!a->ok() && !b->ok());
    QCOMPARE(int(a->downloadError.value_or(http::HttpErrorKind::unknown)), kind);
    QCOMPARE(a->cancelled(), kind == int(http::HttpErrorKind::cancel));
    QCOMPARE(b->error, a->error);
    QVERIFY(!cache.cachedMediaPath(url).value());
    QCOMPARE(cache.files().count(), 0);
    QCOMPARE(QDir(cache.files().directory()).entryList(QDir::Files), QStringList());

    // After an early close the network stack may send the GET once more on its own, so the
    // failure's count is a floor; the retry downloads again.
    const int failedRequests = mediaRequests(svc, "v.mp4");
    QVERIFY(failedRequests >= 1);
    QVERIFY(svc.request("POST", "/_control/fail/clear").ok());
    const auto retry = awaitTask(cache.ensureCachedMedia(url));
    QVERIFY(retry && retry->ok());
    QVERIFY(contentOf(retry->path) == generated(200000));
    QVERIFY(mediaRequests(svc, "v.mp4") > failedRequests);
  }

  void prefetchLogsFailures() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    test::LogCapture log;
    ChatMediaCache cache(freshFolder());
    cache.prefetch(QUrl(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/none.mp4")))));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("prefetch media cache failed: ")), 1, 5000);
  }
};

YORB_TEST(ChatMediaCacheTest)
#include "ChatMediaCacheTest.moc"
