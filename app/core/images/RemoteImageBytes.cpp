/*
 * Downloads image bytes over HTTP through one shared client, checking the URL before a request is
 * made and turning each failure into the same error text.
 */
#include "core/images/RemoteImageBytes.h"

#include "core/http/HttpClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace yorb::core {

namespace {

constexpr int kRemoteImageTimeoutMs = 20'000;

} // namespace

http::HttpClient* remoteImageHttpClient() {
  // Owned by the application, so it goes with it; a later application gets a new one.
  static QPointer<http::HttpClient> client;
  // The QPointer turns null when the application deletes the client, so this test also catches a
  // client that has died, not only the first call.
  if (!client) {
    http::HttpClientOptions options;
    options.responseType = http::ResponseType::bytes;
    options.connectTimeoutMs = kRemoteImageTimeoutMs;
    options.receiveTimeoutMs = kRemoteImageTimeoutMs;
    options.maxBodyBytes = NetworkImageLoader::kMaxImageBytes;
    client = new http::HttpClient(std::move(options), QCoreApplication::instance());
  }
  return client;
}

// Taken by value, the URL lives in the coroutine frame and does not depend on the caller's object
// while the coroutine is suspended.
Task<ImageBytesResult> fetchRemoteImageBytes(QUrl url) {
  ImageBytesResult result;
  const QString failure =
      QStringLiteral("Failed to load remote bytes: ") + url.toString(QUrl::FullyEncoded);
  const QString scheme = url.scheme().toLower();
  // Relative URLs and schemes such as file: or data: end here, before the client is even created.
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
    result.error = failure;
    co_return result;
  }
  http::HttpRequestOptions request;
  request.path = url.toString(QUrl::FullyEncoded);
  Task<http::HttpResult> fetching = remoteImageHttpClient()->request(std::move(request));
  const http::HttpResult reply = co_await fetching;
  if (!reply.ok() || reply.response().bytes.isEmpty()) {
    result.error = failure;
    co_return result;
  }
  result.bytes = reply.response().bytes;
  co_return result;
}

} // namespace yorb::core
