/*
 * Puts a video into the output folder in a fixed order: find and create the folder, choose a free
 * name, then copy the cached file or download to that name. Folder and copy failures return
 * through nativeFailure with a code, while a failed request sets networkError, which is what
 * cancelled() looks at.
 */
#include "chat/composer/VideoFileSaver.h"

#include "chat/composer/ChatMediaCache.h"
#include "core/http/HttpClient.h"
#include "core/io/UniqueFilePath.h"
#include "richtext/OutputDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yorb::chat {

namespace {

// Leaves networkError unset, so such a result never counts as cancelled.
VideoSaveResult nativeFailure(QString code, QString message) {
  VideoSaveResult result;
  result.error = std::move(message);
  result.nativeCode = std::move(code);
  return result;
}

} // namespace

QString videoSaveDirectory() {
  const QStringList candidates = richtext::outputDirectoryCandidates();
  return candidates.isEmpty() ? QString() : candidates.first();
}

core::Task<VideoSaveResult> saveVideoFile(QUrl mediaUri, http::CancelToken token, QString fileName,
                                          std::optional<QString> cachedPath,
                                          http::HttpClient* client) {
  const QString directory = videoSaveDirectory();
  if (directory.isEmpty())
    co_return nativeFailure(QStringLiteral("no_directory"),
                            QStringLiteral("no downloads or documents folder is known"));
  if (!QDir().mkpath(directory))
    co_return nativeFailure(QStringLiteral("create_directory_failed"),
                            QStringLiteral("cannot create \"%1\"").arg(directory));
  // The name is free when chosen, so removeTarget clears away this call's partial file and not an
  // earlier save.
  const QString target = core::uniqueFilePath(directory, fileName);
  const auto removeTarget = [&target] {
    if (QFileInfo::exists(target)) QFile::remove(target);
  };

  // A cached path whose file has since gone falls through to the download.
  if (cachedPath && QFileInfo(*cachedPath).isFile()) {
    QFile source(*cachedPath);
    if (!source.copy(target)) {
      removeTarget();
      co_return nativeFailure(QStringLiteral("copy_failed"),
                              QStringLiteral("cannot copy \"%1\" to \"%2\": %3")
                                  .arg(*cachedPath, target, source.errorString()));
    }
    co_return VideoSaveResult{target, {}, std::nullopt, {}};
  }

  http::HttpClient* http = client ? client : &ChatMediaCache::instance().downloadClient();
  http::HttpRequestOptions request;
  // Fully encoded, so spaces and non-ASCII characters in the URL are sent as percent escapes.
  request.path = mediaUri.toString(QUrl::FullyEncoded);
  request.saveTo = target;
  request.cancelToken = std::move(token);
  request.receiveDataWhenStatusError = false;
  core::Task<http::HttpResult> download = http->request(std::move(request));
  const http::HttpResult result = co_await download;
  if (!result.ok()) {
    // A failed or cancelled download may have written part of the file already.
    removeTarget();
    VideoSaveResult failed;
    failed.error = result.error().message.isEmpty() ? QStringLiteral("download failed")
                                                    : result.error().message;
    failed.networkError = result.error().kind;
    co_return failed;
  }
  // Success is reported only once the file is really there, even when the request itself went
  // well.
  if (!QFileInfo(target).isFile()) {
    co_return VideoSaveResult{{}, QStringLiteral("the download left no file"), std::nullopt, {}};
  }
  co_return VideoSaveResult{target, {}, std::nullopt, {}};
}

} // namespace yorb::chat
