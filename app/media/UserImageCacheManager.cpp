#include "media/UserImageCacheManager.h"

#include "core/io/FileCache.h"
#include "core/log/Log.h"
#include "store/LocalDb.h"

#include <QSet>

namespace yorb::chat {

core::ImageCacheSettings UserImageCacheManager::settings() {
  core::ImageCacheSettings s;
  s.stalePeriodMs = qint64(365) * 24 * 3600 * 1000;
  s.maxObjects = 500;
  s.maxConcurrentDownloads = 10;
  return s;
}

QString UserImageCacheManager::cacheKeyFor(const QString& userId) {
  const QString part = store::LocalDb::isValidUserId(userId)
                           ? userId
                           : u'.' + QString::fromLatin1(userId.toUtf8().toHex());
  return QStringLiteral("yorb_user_") + part + QStringLiteral("_img_cache");
}

core::NetworkImageLoader* UserImageCacheManager::forUser(const QString& userId) {
  return core::NetworkImageLoader::forKey(cacheKeyFor(userId), settings());
}

core::NetworkImageLoader* UserImageCacheManager::current() {
  const QString id = store::LocalDb::activeUserId().value_or(QString()).trimmed();
  if (id.isEmpty()) return core::NetworkImageLoader::defaultLoader();
  return forUser(id);
}

void UserImageCacheManager::install() {
  core::NetworkImageLoader::setCurrentProvider([] { return current(); });
}

QString evictCachedImages(const QString& userId, const QStringList& urls) {
  const QString id = userId.trimmed();
  if (id.isEmpty()) return {};
  QSet<QString> seen;
  core::NetworkImageLoader* cache = nullptr;
  for (const QString& raw : urls) {
    const QString url = raw.trimmed();
    if (url.isEmpty() || seen.contains(url)) continue;
    seen.insert(url);
    if (!cache) cache = UserImageCacheManager::forUser(id);
    cache->evict(QUrl(url));
  }
  return cache ? cache->fileCache()->openError() : QString();
}

void UserImageCacheManager::evictAvatar(const QString& newUrl, const QString& oldUrl,
                                        const QString& userId) {
  if (userId.trimmed().isEmpty()) return;
  const QString error = evictCachedImages(userId, {oldUrl, newUrl});
  if (!error.isEmpty()) core::writeLog(QStringLiteral("Avatar cache eviction failed: ") + error);
}

} // namespace yorb::chat
