#pragma once

// The chat media cache: downloaded audio and video files on disk, so that a second playback or
// a save reads the local copy. One download runs per URL text at a time; everyone who asks for
// that URL meanwhile shares it.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "core/io/FileCache.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::chat {

struct MediaCacheResult {
  QString path;  // the cached file, on success
  QString error; // why there is none
  // Set when the download client failed, a cancellation included.
  std::optional<http::HttpErrorKind> downloadError;

  bool ok() const { return error.isEmpty(); }
  bool cancelled() const { return downloadError == http::HttpErrorKind::cancel; }
};

class ChatMediaCache : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;
  static constexpr qint64 kStalePeriodMs = 14 * kDayMs;
  static constexpr int kMaxObjects = 24;
  static constexpr qint64 kValidityMs = 30 * kDayMs;
  static constexpr int kConnectTimeoutMs = 20000;

  // The process-wide cache "yorb_chat_media" in the profile's cache folder, made on first use.
  static ChatMediaCache& instance();
  // A cache in `directory` (created when missing, private to the user).
  explicit ChatMediaCache(const QString& directory, QObject* parent = nullptr);
  ~ChatMediaCache() override;

  // The path of a cached copy of the media at `url`, downloading it when needed. A call for a URL
  // whose download runs gets that same download; only the caller that started it can cancel it.
  core::Task<MediaCacheResult> ensureCachedMedia(const QUrl& url, http::CancelToken token = {});
  // ensureCachedMedia without waiting; a failure is only logged.
  void prefetch(const QUrl& url);
  // The path of the URL's cached file when the entry exists and its file is still there.
  core::Outcome<std::optional<QString>> cachedMediaPath(const QUrl& url);
  // Downloads the URL through a private temporary file into the cache (the cached path when
  // there is one already). The temporary file is gone afterwards, whatever happened.
  core::Task<MediaCacheResult> download(QUrl url, http::CancelToken token);

  core::FileCache& files() { return files_; }
  http::HttpClient& downloadClient() { return *client_; }
  bool isDownloading(const QUrl& url) const { return inFlight_.contains(url.toString()); }

private:
  core::Task<MediaCacheResult> downloadShared(QString key, QUrl url, http::CancelToken token);

  core::FileCache files_;
  http::HttpClient* client_;
  QHash<QString, core::Task<MediaCacheResult>> inFlight_;
};

} // namespace yorb::chat
