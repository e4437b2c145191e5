#pragma once

// Network images with a file cache: downloads go through one QNetworkAccessManager per cache with
// a QNetworkDiskCache under the image cache folder; decoded images are kept in memory by URL and
// decode size. Two views asking for one URL at the same time share one download.

#include "core/async/Task.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace yorb::core {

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

class NetworkImageLoader : public QObject {
  Q_OBJECT
public:
  // A cache in `directory` (created when missing).
  explicit NetworkImageLoader(const QString& directory, QObject* parent = nullptr);
  ~NetworkImageLoader() override;

  // The process-wide cache named `key` in the image cache folder, created on first use.
  static NetworkImageLoader* forKey(const QString& key);
  // The shared cache used while nobody is signed in.
  static NetworkImageLoader* defaultLoader();
  // The cache of the signed-in user as the provider says (set by whoever knows the user), else
  // the shared default.
  static NetworkImageLoader* current();
  static void setCurrentProvider(std::function<NetworkImageLoader*()> provider);
  // Where forKey() puts its caches; by default the application's cache location.
  static void setCacheRoot(const QString& directory);

  // Loads and decodes the image at `url` (http or https only).
  Task<ImageLoadResult> load(QUrl url, ImageDecodeSize size = {});
  // The decoded image when it is in memory already.
  std::optional<QImage> cachedImage(const QUrl& url, ImageDecodeSize size = {}) const;
  // Drops the URL from the file cache and from memory.
  void evict(const QUrl& url);

  QNetworkAccessManager* network() const { return network_; }
  QString directory() const { return directory_; }

  // Downloads larger than this fail instead of filling the memory.
  static constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;

private:
  struct Fetched {
    QByteArray bytes;
    QString error;
  };
  Task<Fetched> fetch(QUrl url);
  Task<Fetched> sharedFetch(const QUrl& url);
  static QString memoryKey(const QUrl& url, ImageDecodeSize size);

  QString directory_;
  QNetworkAccessManager* network_;
  QHash<QUrl, Task<Fetched>> inFlight_;
  mutable QCache<QString, QImage> memory_;
};

// Decodes image bytes, scaled down to cover `size` (never up); a null image when they are not an
// image.
QImage decodeImageBytes(const QByteArray& bytes, ImageDecodeSize size);

} // namespace yorb::core
