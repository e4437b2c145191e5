/*
 * Serves media files from disk and downloads those that are missing. A request passes from
 * ensureCachedMedia through downloadShared to download, which looks the URL up, fetches it into a
 * temporary file and hands that to the file cache. inFlight_ holds running tasks, so callers
 * asking for the same URL wait on one download. The text from QUrl::toString() keys both this map
 * and the disk cache, and has to stay the same for both.
 */
#include "chat/composer/ChatMediaCache.h"

#include "core/http/HttpClient.h"
#include "core/log/Log.h"
#include "core/profile/ProfileDirectories.h"
#include "media/MediaUrls.h"

#include <QDir>
#include <QTemporaryFile>

#include <chrono>

namespace yorb::chat {

namespace {

// Without a kind, the failure came from the disk side (lookup, temporary file or store).
// ChatVideoViewState::downloadVideo relies on the difference: it then goes on to save without a
// cached file.
MediaCacheResult failure(QString error, std::optional<http::HttpErrorKind> kind = std::nullopt) {
  return MediaCacheResult{{}, std::move(error), kind};
}

QString defaultDirectory() {
  const core::DirectoryResult root = core::currentProfileCacheDirectory();
  const QString base = root.ok() ? root.path : QDir::tempPath() + QStringLiteral("/yorb-cache");
  return QDir(base).filePath(QStringLiteral("yorb_chat_media"));
}

} // namespace

ChatMediaCache& ChatMediaCache::instance() {
  static ChatMediaCache* cache = new ChatMediaCache(defaultDirectory()); // lives for the process
  return *cache;
}

ChatMediaCache::ChatMediaCache(const QString& directory, QObject* parent)
    : QObject(parent), files_(directory, {kStalePeriodMs, kMaxObjects, {}}) {
  http::HttpClientOptions options;
  options.connectTimeoutMs = kConnectTimeoutMs;
  options.responseType = http::ResponseType::bytes;
  client_ = new http::HttpClient(std::move(options), this);
}

ChatMediaCache::~ChatMediaCache() = default;

core::Outcome<std::optional<QString>> ChatMediaCache::cachedMediaPath(const QUrl& url) {
  using Result = core::Outcome<std::optional<QString>>;
  const core::Outcome<std::optional<core::FileCacheEntry>> found = files_.entry(url.toString());
  if (!found.ok()) return Result::fromError(found.error());
  std::optional<QString> path;
  if (found.value()) path = found.value()->path;
  return Result::success(std::move(path));
}

// Only the first caller's token reaches the request. A caller that joins later has its own token
// ignored, and gets a cancelled result if the first one cancels.
core::Task<MediaCacheResult> ChatMediaCache::ensureCachedMedia(const QUrl& url,
                                                               http::CancelToken token) {
  const QString key = url.toString();
  if (const auto running = inFlight_.constFind(key); running != inFlight_.constEnd())
    return *running;
  // The task can end inside this call, and its inFlight_.remove has then already run. Inserting it
  // afterwards would leave an entry that nothing removes, and later calls would keep getting that
  // old result.
  core::Task<MediaCacheResult> task = downloadShared(key, url, std::move(token));
  // A download answered from the cache has ended already and leaves nothing to share.
  if (!task.isFinished()) inFlight_.insert(key, task);
  return task;
}

core::Task<MediaCacheResult> ChatMediaCache::downloadShared(QString key, QUrl url,
                                                            http::CancelToken token) {
  co_await core::bindTo(this);
  core::Task<MediaCacheResult> running = download(std::move(url), std::move(token));
  MediaCacheResult result = co_await running;
  inFlight_.remove(key);
  co_return result;
}

void ChatMediaCache::prefetch(const QUrl& url) {
  const core::Task<MediaCacheResult> task = ensureCachedMedia(url);
  task.then(this, [](const MediaCacheResult& result) {
    if (!result.ok())
      core::writeLog(QStringLiteral("prefetch media cache failed: ") + result.error);
  });
}

core::Task<MediaCacheResult> ChatMediaCache::download(QUrl url, http::CancelToken token) {
  co_await core::bindTo(this);
  const core::Outcome<std::optional<QString>> cached = cachedMediaPath(url);
  // A failed lookup ends here without a request; an empty value is the ordinary miss that goes on
  // to the download.
  if (!cached.ok()) co_return failure(cached.error().message);
  if (cached.value()) co_return MediaCacheResult{*cached.value(), {}, std::nullopt};

  // In the cache's own private folder under a name nobody can guess; it goes when this frame
  // goes, also when the download fails or is cancelled (its destructor removes it).
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  QTemporaryFile temp(
      QDir(files_.directory()).filePath(QStringLiteral("yorb_media_cache_%1_XXXXXX").arg(micros)));
  if (!temp.open()) {
    co_return failure(QStringLiteral("Cannot create a temporary file in \"%1\": %2")
                          .arg(files_.directory(), temp.errorString()));
  }
  const QString tempPath = temp.fileName();
  // Closing keeps the file on disk, since QTemporaryFile removes it on destruction; the client
  // then writes to it by path.
  temp.close();

  http::HttpRequestOptions request;
  request.path = url.toString(QUrl::FullyEncoded);
  request.saveTo = tempPath;
  request.cancelToken = std::move(token);
  request.receiveDataWhenStatusError = false;
  http::HttpResult result = co_await client_->request(std::move(request));
  if (!result.ok()) co_return failure(result.error().message, result.error().kind);

  // Has to happen while temp is in scope, because its destructor deletes the file at tempPath.
  const core::Outcome<QString> stored =
      files_.putFile(url.toString(), tempPath, mediaCacheExtension(url), kValidityMs);
  if (!stored.ok()) co_return failure(stored.error().message);
  co_return MediaCacheResult{stored.value(), {}, std::nullopt};
}

} // namespace yorb::chat
