#pragma once

// Saving a chat video into the user's downloads folder under a free name: a copy of the cached
// file when there is one, else a download of the video's URL straight into place.

#include "core/async/Task.h"
#include "core/http/CancelToken.h"
#include "core/http/HttpTypes.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::chat {

struct VideoSaveResult {
  QString path;  // the saved file, on success
  QString error; // why there is none
  // Set when the download failed (a cancellation included).
  std::optional<http::HttpErrorKind> networkError;
  // Set when the platform refused the file (the folder or the copy), with its own code.
  QString nativeCode;

  bool ok() const { return error.isEmpty(); }
  bool cancelled() const { return networkError == http::HttpErrorKind::cancel; }
};

// The folder saved videos go to: the downloads folder, or the documents folder when the
// platform knows none (the output folders' provider decides, so tests can move it).
QString videoSaveDirectory();

// Saves the video of `mediaUri` as `fileName` (made unique in the folder): copies `cachedPath`
// when that file exists, else downloads the URL with `client` (the media cache's download client
// when null) and `token`. A failure leaves no file behind.
core::Task<VideoSaveResult> saveVideoFile(QUrl mediaUri, http::CancelToken token, QString fileName,
                                          std::optional<QString> cachedPath,
                                          http::HttpClient* client = nullptr);

} // namespace yorb::chat
