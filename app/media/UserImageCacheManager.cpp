/*
 * Gives each user id an image loader of its own and removes pictures from it. The id becomes a
 * cache key and the key selects the loader, so display, clearing and eviction meet in the same
 * cache. The installed provider asks for the active user whenever it is called, so a change of
 * user needs no second install.
 */
#include "media/UserImageCacheManager.h"

#include "core/io/FileCache.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "store/LocalDb.h"

#include <QSet>

namespace yorb::chat {

core::ImageCacheSettings UserImageCacheManager::settings() {
  core::ImageCacheSettings s;
  // Widened before multiplying, as 365 days are 31536000000 ms, more than 32 bits hold.
  s.stalePeriodMs = qint64(365) * 24 * 3600 * 1000;
  s.maxObjects = 500;
  s.maxConcurrentDownloads = 10;
  return s;
}

QString UserImageCacheManager::cacheKeyFor(const QString& userId) {
  // Hex of the UTF-8 bytes keeps different ids apart: "a/b" written this way gives
  // "yorb_user_.612f62_img_cache".
  const QString part = store::LocalDb::isValidUserId(userId)
                           ? userId
                           : u'.' + QString::fromLatin1(userId.toUtf8().toHex());
  return QStringLiteral("yorb_user_") + part + QStringLiteral("_img_cache");
}

// The id is not trimmed here, so "7" and "7 " would be two caches; callers trim it first.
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

QStringList trimmedUnique(const QStringList& texts) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& raw : texts) {
    const QString text = text::trimmed(raw);
    if (text.isEmpty() || seen.contains(text)) continue;
    seen.insert(text);
    out << text;
  }
  return out;
}

QString evictCachedImages(const QString& userId, const QStringList& urls) {
  const QString id = text::trimmed(userId);
  const QStringList unique = trimmedUnique(urls);
  if (id.isEmpty() || unique.isEmpty()) return {};
  core::NetworkImageLoader* cache = UserImageCacheManager::forUser(id);
  for (const QString& url : unique)
    cache->evict(QUrl(url));
  return cache->fileCache()->openError();
}

void UserImageCacheManager::evictAvatar(const QString& newUrl, const QString& oldUrl,
                                        const QString& userId) {
  if (userId.trimmed().isEmpty()) return;
  // The new URL is evicted too, since a changed picture may keep its address; if both are equal,
  // trimmedUnique leaves one.
  const QString error = evictCachedImages(userId, {oldUrl, newUrl});
  if (!error.isEmpty()) core::writeLog(QStringLiteral("Avatar cache eviction failed: ") + error);
}

} // namespace yorb::chat
