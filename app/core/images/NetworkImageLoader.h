#pragma once

// Network images with a file cache: each cache keeps the downloaded files in its own FileCache
// folder (by URL, with a stale period and an object limit) and downloads through its own HTTP
// client, a limited number at a time; decoded images are kept in memory by URL and decode size.
// Two views asking for one URL at the same time share one download.

#include "core/async/Task.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::core {

class FileCache;

struct ImageCacheSettings {
  qint64 stalePeriodMs = qint64(30) * 24 * 3600 * 1000;
  int maxObjects = 200;
  int maxConcurrentDownloads = 10;
};

// The size an image is decoded at, in device pixels; a missing side follows the image's aspect.
struct ImageDecodeSize {
  std::optional<int> width;
  std::optional<int> height;
  bool operator==(const ImageDecodeSize&) const = default;
};

struct ImageLoadResult {
  QImage image;
  QString error; // set when there is no image
  bool ok() const { return !image.isNull(); }
};

struct ImageBytesResult {
  QByteArray bytes;
  QString error; // set when there are no bytes
  bool ok() const { return error.isEmpty() && !bytes.isEmpty(); }
};

class NetworkImageLoader : public QObject {
  Q_OBJECT
public:
  // A cache in `directory` (created when missing).
  explicit NetworkImageLoader(const QString& directory, QObject* parent = nullptr);
  NetworkImageLoader(const QString& directory, ImageCacheSettings settings,
                     QObject* parent = nullptr);
  ~NetworkImageLoader() override;

  // The process-wide cache named `key` in the image cache folder, created on first use with
  // `settings` (a cache that exists keeps its own).
  static NetworkImageLoader* forKey(const QString& key, ImageCacheSettings settings = {});
  // The shared cache used while nobody is signed in.
  static NetworkImageLoader* defaultLoader();
  // The cache of the signed-in user as the provider says (set by whoever knows the user), else
  // the shared default.
  static NetworkImageLoader* current();
  static void setCurrentProvider(std::function<NetworkImageLoader*()> provider);
  // Where forKey() puts its caches; by default the current profile's cache folder.
  static void setCacheRoot(const QString& directory);
  static QString cacheRoot();

  // Loads and decodes the image at `url` (http or https only).
  Task<ImageLoadResult> load(QUrl url, ImageDecodeSize size = {});
  // The image's file as cached or downloaded (http or https only), undecoded: what a save writes.
  Task<ImageBytesResult> loadBytes(QUrl url);
  // The decoded image when it is in memory already.
  std::optional<QImage> cachedImage(const QUrl& url, ImageDecodeSize size = {}) const;
  // Drops the URL from the file cache and from memory.
  void evict(const QUrl& url);
  // Drops every image, from the file cache and from memory.
  void clear();

  FileCache* fileCache() const { return files_; }
  const ImageCacheSettings& settings() const { return settings_; }
  QString directory() const { return directory_; }
  int runningDownloads() const { return downloads_; }

  // Downloads larger than this fail instead of filling the memory.
  static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;
  // How long a downloaded file counts as fresh when its reply does not say (max-age).
  static constexpr qint64 kDefaultValidityMs = qint64(7) * 24 * 3600 * 1000;

Q_SIGNALS:
  void downloadSlotFreed();

private:
  struct Fetched {
    QByteArray bytes;
    QString error;
  };
  Task<Fetched> fetch(QUrl url);
  Task<Fetched> download(const QUrl& url);
  Task<Fetched> sharedFetch(const QUrl& url);
  static QString memoryKey(const QUrl& url, ImageDecodeSize size);

  QString directory_;
  ImageCacheSettings settings_;
  FileCache* files_;
  http::HttpClient* client_;
  int downloads_ = 0;
  QHash<QUrl, Task<Fetched>> inFlight_;
  mutable QCache<QString, QImage> memory_;
};

// Decodes image bytes, scaled down to cover `size` (never up); a null image when they are not an
// image.
QImage decodeImageBytes(const QByteArray& bytes, ImageDecodeSize size);

} // namespace yorb::core
