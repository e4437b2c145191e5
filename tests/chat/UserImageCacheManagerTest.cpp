/*
 * Runs the per-user image cache against a local service and a temporary folder. initTestCase
 * points the data directory and the cache root into dir_ and then installs the manager, after
 * which switching the store's user also switches the loader that image views use by default. The
 * download tests upload a generated PNG and count the requests the service logged, which tells a
 * picture kept in memory or on disk from one fetched again.
 */
#include "DevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/io/FileCache.h"
#include "media/UserImageCacheManager.h"
#include "store/LocalDb.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using chat::UserImageCacheManager;
using core::NetworkImageLoader;
using nlohmann::json;
using test::awaitTask;
using test::DevService;

namespace {

// The sides differ, 8 by 4, so a size check would also notice swapped dimensions. Base64 because
// the upload travels inside a JSON body.
QByteArray pngBase64() {
  QImage image(8, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64();
}

// The name goes into the query unescaped, so it has to be plain characters such as "a.png".
// Requests that differ just in their query string are counted together.
int mediaRequests(const DevService& svc, const QString& name) {
  return int(svc.request("GET", "/_control/requests?path=%2Fmedia%2F" + name).data().size());
}

// Without a user id nobody is active afterwards. False covers both a wait that gave no result and
// a switch that failed.
bool switchTo(std::optional<QString> user) {
  const auto done = awaitTask(store::LocalDb::switchUser(std::move(user)));
  return done && done->ok();
}

} // namespace

class UserImageCacheManagerTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Has to come before the database factory starts, so that a data folder looked up through this
    // variable lies in the temporary directory.
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    const auto ready = awaitTask(store::LocalDb::initDatabaseFactory());
    QVERIFY(ready && ready->ok());
    NetworkImageLoader::setCacheRoot(dir_.filePath(QStringLiteral("cache")));
    UserImageCacheManager::install();
  }

  // The image views' default cache is the active user's, the shared one while nobody is active.
  void followsTheActiveUser() {
    QVERIFY(switchTo(std::nullopt));
    QCOMPARE(NetworkImageLoader::current(), NetworkImageLoader::defaultLoader());
    QVERIFY(switchTo(QStringLiteral("42")));
    NetworkImageLoader* mine = NetworkImageLoader::current();
    // Compares pointers: forUser hands out the very instance that became current, not a second
    // loader on the same folder.
    QCOMPARE(mine, UserImageCacheManager::forUser(QStringLiteral("42")));
    QVERIFY(mine->directory().endsWith(QLatin1String("/yorb_user_42_img_cache")));
    QCOMPARE(mine->settings().maxObjects, 500);
    QCOMPARE(mine->settings().maxConcurrentDownloads, 10);
    // 365 days are 31,536,000,000 ms, more than 32 bits hold, so the first factor is widened
    // before the multiplication.
    QCOMPARE(mine->settings().stalePeriodMs, qint64(365) * 24 * 3600 * 1000);
    QVERIFY(switchTo(QStringLiteral("43")));
    QVERIFY(NetworkImageLoader::current() != mine);
    QVERIFY(switchTo(std::nullopt));
  }

  void cacheKeys_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << "42"
                           << "yorb_user_42_img_cache";
    // The id's bytes in hex behind a dot: two dots are 2e 2e, the slash 2f, x is 78. No path
    // separator gets into the folder name.
    QTest::newRow("path") << "../x"
                          << "yorb_user_.2e2e2f78_img_cache";
    QTest::newRow("blank inside") << "a b"
                                  << "yorb_user_.612062_img_cache";
  }
  void cacheKeys() {
    QFETCH(QString, userId);
    QFETCH(QString, key);
    QCOMPARE(UserImageCacheManager::cacheKeyFor(userId), key);
  }

  // Images stay on disk for the next cache on the folder; an avatar change drops the old and the
  // new picture from the user's cache, and nothing without a user id.
  void keepsImagesAndEvictsAvatars() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media",
                        json{{"name", "a.png"}, {"base64", pngBase64().toStdString()}})
                .ok());
    const QUrl url(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/a.png"))));
    NetworkImageLoader* cache = UserImageCacheManager::forUser(QStringLiteral("u7"));
    const auto first = awaitTask(cache->load(url));
    QVERIFY(first && first->ok());
    QCOMPARE(mediaRequests(svc, "a.png"), 1);
    // Written out now, because the next loader reads the same folder.
    cache->fileCache()->flush();

    // A new loader has no picture in memory, so with the request count still at 1 the image must
    // have come from the folder.
    NetworkImageLoader again(cache->directory(), UserImageCacheManager::settings());
    const auto fromDisk = awaitTask(again.load(url));
    QVERIFY(fromDisk && fromDisk->ok());
    QCOMPARE(fromDisk->image.size(), QSize(8, 4));
    QCOMPARE(mediaRequests(svc, "a.png"), 1);

    // Two blanks count as no user id, so the picture stays cached.
    UserImageCacheManager::evictAvatar(url.toString(), QString(), QStringLiteral("  "));
    QVERIFY(cache->cachedImage(url));
    // The address matches despite its leading blanks, and the empty one beside it does no harm.
    // Both the picture in memory and the entry on disk have to go.
    UserImageCacheManager::evictAvatar(QStringLiteral("  ") + url.toString(), QString(),
                                       QStringLiteral("u7"));
    QVERIFY(!cache->cachedImage(url));
    QVERIFY(!cache->fileCache()->entry(url.toString()).value());
    QVERIFY(awaitTask(cache->load(url))->ok());
    QCOMPARE(mediaRequests(svc, "a.png"), 2);
  }

  void limitsConcurrentDownloads() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/media",
                        json{{"name", "s.png"}, {"base64", pngBase64().toStdString()}})
                .ok());
    // Each of the twelve answers is held back 300 ms, so the first downloads are still running
    // when they are counted.
    QVERIFY(svc.request("POST", "/_control/fail",
                        json{{"path", "/media/s.png"}, {"delay_ms", 300}, {"count", 12}})
                .ok());
    NetworkImageLoader cache(dir_.filePath(QStringLiteral("limited")),
                             UserImageCacheManager::settings());
    std::vector<core::Task<core::ImageLoadResult>> loads;
    for (int i = 0; i < 12; ++i) {
      // n runs from 0 to 11 to make twelve different addresses; equal ones could be answered by a
      // single download.
      loads.push_back(cache.load(
          QUrl(svc.baseUrl().resolved(QUrl(QStringLiteral("/media/s.png?n=%1").arg(i))))));
    }
    // Read before the first wait: ten have started and two are queued.
    QCOMPARE(cache.runningDownloads(), 10);
    for (const auto& load : loads) {
      const auto result = awaitTask(load);
      QVERIFY(result && result->ok());
      // The two queued loads start as others finish, and the limit must hold then too.
      QVERIFY(cache.runningDownloads() <= 10);
    }
    QCOMPARE(mediaRequests(svc, "s.png"), 12);
  }
};

YORB_TEST(UserImageCacheManagerTest)
#include "UserImageCacheManagerTest.moc"
