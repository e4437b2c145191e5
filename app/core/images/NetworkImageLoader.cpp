/*
 * Fetches pictures over HTTP behind two caches: decoded images in memory and raw bytes in files.
 * load() looks in memory first, then goes through sharedFetch(), which joins a running fetch for
 * the same URL or starts one; fetch() tries the file cache and falls back to download(), which
 * waits for a free slot. load() then decodes on a worker thread and fills the memory cache, while
 * loadBytes() hands the bytes on as they are. Loaders made by forKey() stay registered for the
 * life of the process.
 */
#include "core/images/NetworkImageLoader.h"

#include "core/async/Awaiters.h"
#include "core/http/HttpClient.h"
#include "core/io/FileCache.h"
#include "core/log/Log.h"
#include "core/profile/ProfileDirectories.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent>

#include <map>

namespace yorb::core {

namespace {

// Counted in KiB, the unit load() uses for an image's cost: 65536 KiB is 64 MiB of decoded pixels.
constexpr int kMemoryCacheKiB = 64 * 1024;
constexpr int kConnectTimeoutMs = 30000;
constexpr int kReceiveTimeoutMs = 30000;

QString& cacheRootPath() {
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

// A reply's "max-age" in ms; none when it names none.
std::optional<qint64> maxAgeMs(const QByteArray& cacheControl) {
  // "public, max-age=600" splits into two parts; the second, trimmed, leaves "600" after its
  // eight-character prefix and gives 600000 ms.
  for (const QByteArray& part : cacheControl.split(',')) {
    const QByteArray directive = part.trimmed().toLower();
    if (!directive.startsWith("max-age=")) continue;
    bool ok = false;
    const qint64 seconds = directive.mid(8).toLongLong(&ok);
    // Zero is a valid answer, so "max-age=0" is not replaced by the default validity; text that is
    // not a number is passed over.
    if (ok && seconds >= 0) return seconds * 1000;
  }
  return std::nullopt;
}

// A picture's bytes as far as its header tells: only these go into the file cache.
bool looksLikeImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return !QImageReader::imageFormat(&buffer).isEmpty();
}

QString extensionOf(const QUrl& url) {
  const QString name = url.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1).left(8);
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
    // The larger ratio makes the result cover both sides: 4000x3000 for 400x400 compares 0.1 with
    // 0.133 and decodes at 533x400.
    if (size.width && size.height)
      scale = qMax(qreal(*size.width) / full.width(), qreal(*size.height) / full.height());
    else if (size.width)
      scale = qreal(*size.width) / full.width();
    else
      scale = qreal(*size.height) / full.height();
    // Each side is at least 1, as a very thin image could otherwise round to 0.
    if (scale < 1)
      reader.setScaledSize(
          QSize(qMax(1, qRound(full.width() * scale)), qMax(1, qRound(full.height() * scale))));
  }
  return reader.read();
}

NetworkImageLoader::NetworkImageLoader(const QString& directory, QObject* parent)
    : NetworkImageLoader(directory, ImageCacheSettings{}, parent) {}

NetworkImageLoader::NetworkImageLoader(const QString& directory, ImageCacheSettings settings,
                                       QObject* parent)
    : QObject(parent), directory_(directory), settings_(settings),
      files_(new FileCache(directory, {settings.stalePeriodMs, settings.maxObjects, {}}, this)),
      client_(nullptr) {
  http::HttpClientOptions options;
  options.responseType = http::ResponseType::bytes;
  options.maxBodyBytes = kMaxImageBytes;
  options.connectTimeoutMs = kConnectTimeoutMs;
  options.receiveTimeoutMs = kReceiveTimeoutMs;
  client_ = new http::HttpClient(std::move(options), this);
  memory_.setMaxCost(kMemoryCacheKiB);
  // With a limit of 0 the wait loop in download() would never let a request through.
  if (settings_.maxConcurrentDownloads < 1) settings_.maxConcurrentDownloads = 1;
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader* NetworkImageLoader::forKey(const QString& key, ImageCacheSettings settings) {
  auto& loaders = loadersByKey();
  const auto found = loaders.find(key);
  if (found != loaders.end()) return found->second;
  auto* loader = new NetworkImageLoader(QDir(cacheRoot()).filePath(key), settings);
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

// Loaders that forKey() has already made keep their folder, so this has to run before the first
// one is asked for.
void NetworkImageLoader::setCacheRoot(const QString& directory) {
  cacheRootPath() = directory;
}

QString NetworkImageLoader::cacheRoot() {
  if (!cacheRootPath().isEmpty()) return cacheRootPath();
  const DirectoryResult profile = currentProfileCacheDirectory();
  if (profile.ok()) return profile.path;
  return QDir::tempPath() + QStringLiteral("/yorb-images");
}

// Each decode size has its own entry: a width of 200 without a height ends in "@200x0". The sizes
// are filled into their own string, so percent escapes in the URL are not taken for placeholders.
QString NetworkImageLoader::memoryKey(const QUrl& url, ImageDecodeSize size) {
  return url.toString(QUrl::FullyEncoded) +
         QStringLiteral("@%1x%2").arg(size.width.value_or(0)).arg(size.height.value_or(0));
}

std::optional<QImage> NetworkImageLoader::cachedImage(const QUrl& url, ImageDecodeSize size) const {
  if (const QImage* image = memory_.object(memoryKey(url, size))) return *image;
  return std::nullopt;
}

void NetworkImageLoader::evict(const QUrl& url) {
  files_->remove(url.toString());
  const QString prefix = url.toString(QUrl::FullyEncoded) + u'@';
  for (const QString& key : memory_.keys())
    if (key.startsWith(prefix)) memory_.remove(key);
}

void NetworkImageLoader::clear() {
  files_->clear();
  memory_.clear();
}

// A fresh file from the cache, else a download (kept in the cache); when the download fails, a
// file that has merely expired still serves.
Task<NetworkImageLoader::Fetched> NetworkImageLoader::fetch(QUrl url) {
  co_await bindTo(this);
  const Outcome<std::optional<FileCacheEntry>> lookup = files_->entry(url.toString());
  // A failed lookup counts as a miss, and so does a file that is too large, unreadable or empty.
  std::optional<FileCacheEntry> cached = lookup.ok() ? lookup.value() : std::nullopt;
  QByteArray stored;
  if (cached) {
    QFile file(cached->path);
    if (file.size() <= kMaxImageBytes && file.open(QIODevice::ReadOnly)) stored = file.readAll();
  }
  Fetched fetched;
  if (!stored.isEmpty() && cached->validTillMs > QDateTime::currentMSecsSinceEpoch()) {
    fetched.bytes = std::move(stored);
  } else {
    Task<Fetched> downloading = download(url);
    fetched = co_await downloading;
    // The stale bytes replace the whole result, error included, so callers see a success.
    if (!fetched.error.isEmpty() && !stored.isEmpty()) fetched = Fetched{std::move(stored), {}};
  }
  // Left until the end so that callers arriving during the download still join this fetch.
  inFlight_.remove(url);
  co_return fetched;
}

// url is a reference held across suspensions; it stays valid because fetch() awaits this task
// while keeping its own copy.
Task<NetworkImageLoader::Fetched> NetworkImageLoader::download(const QUrl& url) {
  co_await bindTo(this);
  // Checked again after each signal, since one freed slot can wake several waiters and only the
  // first may take it.
  while (downloads_ >= settings_.maxConcurrentDownloads)
    co_await awaitSignal(this, &NetworkImageLoader::downloadSlotFreed);
  ++downloads_;
  http::HttpRequestOptions request;
  request.path = url.toString(QUrl::FullyEncoded);
  http::HttpResult result = co_await client_->request(std::move(request));
  // The count drops before the signal, so a waiter resumed by it finds the slot free.
  --downloads_;
  Q_EMIT downloadSlotFreed();

  Fetched fetched;
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    fetched.error =
        error.statusCode() ? QStringLiteral("HTTP %1").arg(error.statusCode()) : error.message;
    co_return fetched;
  }
  fetched.bytes = std::move(result.response().bytes);
  // Bytes that are no picture, such as an HTML page sent with success, still go back to the caller
  // but are not cached.
  if (looksLikeImage(fetched.bytes)) {
    const qint64 validFor =
        maxAgeMs(result.response().headers.valueOr("cache-control")).value_or(kDefaultValidityMs);
    const Outcome<QString> stored =
        files_->putBytes(url.toString(), fetched.bytes, extensionOf(url), validFor);
    if (!stored.ok()) writeLog(QStringLiteral("image cache: ") + stored.error().message);
  }
  co_return fetched;
}

// A task that ended at once is not kept: its fetch() has already run its removal, so the entry
// would stay and answer later requests for the URL.
Task<NetworkImageLoader::Fetched> NetworkImageLoader::sharedFetch(const QUrl& url) {
  if (const auto running = inFlight_.constFind(url); running != inFlight_.constEnd())
    return *running;
  Task<Fetched> task = fetch(url);
  // fetch() takes its entry out when it ends; one that ended already has none to take.
  if (!task.isFinished()) inFlight_.insert(url, task);
  return task;
}

Task<ImageBytesResult> NetworkImageLoader::loadBytes(QUrl url) {
  ImageBytesResult result;
  if (!isHttpUrl(url)) {
    result.error = QStringLiteral("not an http or https URL");
    co_return result;
  }
  co_await bindTo(this);
  Task<Fetched> download = sharedFetch(url);
  const Fetched fetched = co_await download;
  result.bytes = fetched.bytes;
  result.error = fetched.error;
  // An empty body without an error is turned into one, so a result without bytes has its error
  // set.
  if (result.error.isEmpty() && result.bytes.isEmpty()) result.error = QStringLiteral("no bytes");
  co_return result;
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

  // Runs on a pool thread with its own copies of the bytes and size, so it touches nothing of the
  // loader.
  QFuture<QImage> decoding =
      QtConcurrent::run([bytes, size] { return decodeImageBytes(bytes, size); });
  std::optional<QImage> decoded = co_await awaitFuture(decoding);
  if (!decoded || decoded->isNull()) {
    result.error = QStringLiteral("not a decodable image");
    co_return result;
  }
  result.image = *decoded;
  // The cache owns the new copy and may drop it at once if it is too costly; result.image shares
  // the pixels and is unaffected. A 1000x1000 image at 4 bytes a pixel costs 3906.
  memory_.insert(memoryKey(url, size), new QImage(result.image),
                 qMax(1, int(result.image.sizeInBytes() / 1024)));
  co_return result;
}

} // namespace yorb::core
