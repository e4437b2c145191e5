#pragma once

// Image bytes fetched straight from the network, past every image cache: what a save falls back
// to when the cache cannot give the file.

#include "core/async/Task.h"
#include "core/images/NetworkImageLoader.h"

#include <QUrl>

namespace yorb::http {
class HttpClient;
}

namespace yorb::core {

// The one client the process downloads such bytes with: 20 s to connect, 20 s to receive, the
// body kept as bytes (at most NetworkImageLoader::kMaxImageBytes).
http::HttpClient* remoteImageHttpClient();

// One GET of `url`: the body when the status is 2xx and the body is not empty, else the error
// "Failed to load remote bytes: <url>".
Task<ImageBytesResult> fetchRemoteImageBytes(QUrl url);

} // namespace yorb::core
