#pragma once

// The values a request and its outcome are made of. Failures are values (HttpError), never
// exceptions: every request ends in an HttpResult.

#include "core/enums/EnumText.h"
#include "core/http/CancelToken.h"
#include "core/http/HttpHeaders.h"
#include "core/http/HttpMultipart.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <variant>

namespace yorb::http {

using Json = nlohmann::json;
// Request bodies keep the key order they were built in.
using JsonBody = nlohmann::ordered_json;

// Keys of a request's extra map; the extra map is never sent.
inline constexpr const char* kSkipAuthRefresh = "skipAuthRefresh";
inline constexpr const char* kAuthRetry = "authRetry";

// json: the body is decoded as JSON (a body that is not JSON is kept as text); plain: as UTF-8
// text; bytes: left as bytes only.
YORB_ENUM(ResponseType, json, plain, bytes)

// bodyTooLarge: the reply's body passed the request's limit and was refused before it was all
// held.
YORB_ENUM(HttpErrorKind, connectTimeout, sendTimeout, receiveTimeout, badCertificate, badResponse,
          cancel, connectionError, unknown, bodyTooLarge)

// What a body held in memory may weigh unless a client or request says otherwise: far above any
// JSON answer of the service, far below what would strain the process.
inline constexpr qint64 kDefaultMaxBodyBytes = qint64(32) << 20;

// A body streamed from a file as it is sent, so a large upload is never held in memory. An empty
// file goes without a Content-Length header.
struct HttpFileBody {
  QString path;
};

using HttpBody = std::variant<std::monostate, JsonBody, QByteArray, HttpMultipart, HttpFileBody>;
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

struct HttpRequestOptions {
  QByteArray method = "GET";
  // Relative to the client's base URL at the moment of sending, or an absolute URL.
  QString path;
  QList<QPair<QString, QString>> query;
  HttpHeaders headers;
  HttpBody body;
  // Written into the content-type header when the request starts.
  QByteArray contentType;
  QVariantMap extra;
  // In ms; 0 or none is no limit. None takes the client's value.
  std::optional<int> connectTimeoutMs;
  std::optional<int> sendTimeoutMs;
  std::optional<int> receiveTimeoutMs;
  std::optional<ResponseType> responseType;
  // None takes the client's rule (200-299 by default).
  std::function<bool(int status)> validateStatus;
  // When false, the body of a reply with a refused status is dropped.
  bool receiveDataWhenStatusError = true;
  // The most bytes of body taken before the request fails with bodyTooLarge; 0 is no limit. None
  // takes the client's limit for a body held in memory, and no limit for one saved to a file.
  std::optional<qint64> maxBodyBytes;
  // When set, the body of an accepted reply is written to this file as it arrives (it appears
  // there only once complete) instead of being held; the response then has no body. The body of
  // a refused status is held as usual.
  QString saveTo;
  CancelToken cancelToken;
  ProgressCallback onSendProgress;
  ProgressCallback onReceiveProgress;

  // A flag of the extra map: true only when set to the boolean true.
  bool extraFlag(const char* key) const;
};

struct HttpResponse {
  int statusCode = 0;
  QString statusMessage;
  HttpHeaders headers;
  // The decoded body (see ResponseType); null for an empty body or bytes.
  Json data;
  QByteArray bytes;
  // Where the reply came from, after redirects.
  QString realUrl;
  // A redirect took the request to another origin (scheme, host or port): the Authorization
  // header was not sent there, and the reply is not the service's.
  bool leftOrigin = false;
  HttpRequestOptions request;
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::unknown;
  QString message;
  // Present when a reply arrived (badResponse always has one).
  std::optional<HttpResponse> response;
  // The request as it was sent, after the request steps.
  HttpRequestOptions request;
  // For badCertificate: the chain the peer presented, leaf first, so a caller can offer to trust
  // its root.
  QList<QSslCertificate> peerCertificateChain = {};

  int statusCode() const { return response ? response->statusCode : 0; }
};

class HttpResult {
public:
  // What an abandoned request gives: a cancellation.
  HttpResult()
      : value_(HttpError{HttpErrorKind::cancel, QStringLiteral("Request abandoned"), {}, {}}) {}
  HttpResult(HttpResponse response) : value_(std::move(response)) {}
  HttpResult(HttpError error) : value_(std::move(error)) {}

  bool ok() const noexcept { return std::holds_alternative<HttpResponse>(value_); }
  const HttpResponse& response() const { return std::get<HttpResponse>(value_); }
  const HttpError& error() const { return std::get<HttpError>(value_); }
  HttpResponse& response() { return std::get<HttpResponse>(value_); }
  HttpError& error() { return std::get<HttpError>(value_); }
  // The reply whether the status was accepted or not; null when none arrived.
  const HttpResponse* anyResponse() const;

private:
  std::variant<HttpError, HttpResponse> value_;
};

} // namespace yorb::http
