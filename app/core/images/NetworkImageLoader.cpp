#include "core/images/NetworkImageLoader.h"

#include "core/async/Awaiters.h"
#include "core/net/TailnetHttpOverrides.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QtConcurrent>

#include <map>

namespace yorb::core {

namespace {

constexpr qint64 kDiskCacheBytes = 200LL * 1024 * 1024;
constexpr int kMemoryCacheKiB = 64 * 1024;
constexpr int kTransferTimeoutMs = 30000;

QString& cacheRoot() {
  static QString root;
  return root;
}

std::function<NetworkImageLoader*()>& currentProvider() {
  static std::function<NetworkImageLoader*()> provider;
  return provider;
}

std::map<QString, NetworkImageLoader*>& loadersByKey() {
  static std::map<QString, NetworkImageLoader*> loaders; // live for the process
  return loaders;
}

bool isHttpUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

QImage decodeImageBytes(const QByteArray& bytes, ImageDecodeSize size) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (full.isValid() && !full.isEmpty() && (size.width || size.height)) {
    qreal scale = 1;
    if (size.width && size.height)
      scale = qMax(qreal(*size.width) / full.width(), qreal(*size.height) / full.height());
    else if (size.width)
      scale = qreal(*size.width) / full.width();
    else
      scale = qreal(*size.height) / full.height();
    if (scale < 1)
      reader.setScaledSize(
          QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale))));
  }
  return reader.read();
}

NetworkImageLoader::NetworkImageLoader(const QString& directory, QObject* parent)
    : QObject(parent), directory_(directory), network_(new QNetworkAccessManager(this)) {
  QDir().mkpath(directory);
  auto* disk = new QNetworkDiskCache(network_);
  disk->setCacheDirectory(directory);
  disk->setMaximumCacheSize(kDiskCacheBytes);
  network_->setCache(disk);
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  memory_.setMaxCost(kMemoryCacheKiB);
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader* NetworkImageLoader::forKey(const QString& key) {
  auto& loaders = loadersByKey();
  const auto found = loaders.find(key);
  if (found != loaders.end()) return found->second;
  QString root = cacheRoot();
  if (root.isEmpty())
    root =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
  auto* loader = new NetworkImageLoader(QDir(root).filePath(key));
  loaders.emplace(key, loader);
  return loader;
}

NetworkImageLoader* NetworkImageLoader::defaultLoader() {
  return forKey(QStringLiteral("yorb_default_img_cache"));
}

NetworkImageLoader* NetworkImageLoader::current() {
  if (const auto& provider = currentProvider()) {
    if (NetworkImageLoader* loader = provider()) return loader;
  }
  return defaultLoader();
}

void NetworkImageLoader::setCurrentProvider(std::function<NetworkImageLoader*()> provider) {
  currentProvider() = std::move(provider);
}

void NetworkImageLoader::setCacheRoot(const QString& directory) {
  cacheRoot() = directory;
}

QString NetworkImageLoader::memoryKey(const QUrl& url, ImageDecodeSize size) {
  return url.toString(QUrl::FullyEncoded) +
         QStringLiteral("@%1x%2").arg(size.width.value_or(0)).arg(size.height.value_or(0));
}

std::optional<QImage> NetworkImageLoader::cachedImage(const QUrl& url, ImageDecodeSize size) const {
  if (const QImage* image = memory_.object(memoryKey(url, size))) return *image;
  return std::nullopt;
}

void NetworkImageLoader::evict(const QUrl& url) {
  if (QAbstractNetworkCache* disk = network_->cache()) disk->remove(url);
  const QString prefix = url.toString(QUrl::FullyEncoded) + u'@';
  for (const QString& key : memory_.keys())
    if (key.startsWith(prefix)) memory_.remove(key);
}

Task<NetworkImageLoader::Fetched> NetworkImageLoader::fetch(QUrl url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
  request.setTransferTimeout(kTransferTimeoutMs);
  TailnetHttpOverrides::configureRequest(request);
  QNetworkReply* reply = network_->get(request);
  // A reply that announces or delivers too much is cut off before it fills the memory.
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::downloadProgress, reply,
          [reply, tooLarge](qint64 received, qint64 total) {
            if (received <= kMaxImageBytes && total <= kMaxImageBytes) return;
            *tooLarge = true;
            reply->abort();
          });
  co_await bindTo(this);
  co_await awaitReply(reply);
  Fetched fetched;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (*tooLarge) {
    fetched.error = QStringLiteral("image larger than %1 bytes").arg(kMaxImageBytes);
  } else if (reply->error() != QNetworkReply::NoError) {
    fetched.error = reply->errorString();
  } else if (status != 0 && (status < 200 || status >= 300)) {
    fetched.error = QStringLiteral("HTTP %1").arg(status);
  } else {
    fetched.bytes = reply->readAll();
    if (fetched.bytes.size() > kMaxImageBytes) {
      fetched.bytes.clear();
      fetched.error = QStringLiteral("image larger than %1 bytes").arg(kMaxImageBytes);
    }
  }
  reply->deleteLater();
  inFlight_.remove(url);
  co_return fetched;
}

Task<NetworkImageLoader::Fetched> NetworkImageLoader::sharedFetch(const QUrl& url) {
  if (const auto running = inFlight_.constFind(url); running != inFlight_.constEnd())
    return *running;
  Task<Fetched> task = fetch(url);
  // fetch() takes its entry out when it ends; one that ended already has none to take.
  if (!task.isFinished()) inFlight_.insert(url, task);
  return task;
}

Task<ImageLoadResult> NetworkImageLoader::load(QUrl url, ImageDecodeSize size) {
  ImageLoadResult result;
  if (!isHttpUrl(url)) {
    result.error = QStringLiteral("not an http or https URL");
    co_return result;
  }
  if (std::optional<QImage> cached = cachedImage(url, size)) {
    result.image = *cached;
    co_return result;
  }
  co_await bindTo(this);
  Task<Fetched> download = sharedFetch(url);
  const Fetched fetched = co_await download;
  if (!fetched.error.isEmpty()) {
    result.error = fetched.error;
    co_return result;
  }
  const QByteArray bytes = fetched.bytes;

  QFuture<QImage> decoding =
      QtConcurrent::run([bytes, size] { return decodeImageBytes(bytes, size); });
  std::optional<QImage> decoded = co_await awaitFuture(decoding);
  if (!decoded || decoded->isNull()) {
    result.error = QStringLiteral("not a decodable image");
    co_return result;
  }
  result.image = *decoded;
  memory_.insert(memoryKey(url, size), new QImage(result.image),
                 qMax(1, int(result.image.sizeInBytes() / 1024)));
  co_return result;
}

} // namespace yorb::core
