#pragma once

// How the sign-in and account calls turn a failed request into a message. Fallbacks are texts
// already translated; the mapped texts are looked up in the current locale.

#include "core/http/ApiResult.h"
#include "core/http/HttpTypes.h"

#include <QString>

namespace yorb::auth {

// 400, 401, 403, 404, 429 and 500 and above have texts of their own; every other status gives
// the fallback.
QString httpStatusMessage(const QString& fallback, int status);

// By the kind of error: a refused status through httpStatusMessage, a cancellation, a network
// or certificate failure, a time-out; anything else the fallback with a reply, the network text
// without one.
QString httpErrorMessage(const http::HttpError& error, const QString& fallback);

// The body's `msg`, trimmed, when it has one; else the fallback.
QString responseMessageOr(const json::Json& body, const QString& fallback);

// A failed result: with a JSON object in the reply its `msg` and `code` (50001 when missing),
// else httpErrorMessage and 50001; the reply's HTTP status, 0 without one.
template <class T = std::monostate>
http::ApiResult<T> failureResult(const http::HttpError& error, const QString& fallback) {
  const int status = error.statusCode();
  if (error.response) {
    if (const auto body = json::asJsonMap(error.response->data)) {
      return http::ApiResult<T>::failure(
          responseMessageOr(*body, fallback),
          json::parseIntOr(json::field(*body, "code"), http::kNoBusinessCode), status);
    }
  }
  return http::ApiResult<T>::failure(httpErrorMessage(error, fallback), http::kNoBusinessCode,
                                     status);
}

} // namespace yorb::auth
