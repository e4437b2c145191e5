#pragma once

// The outcome of a REST call: success flag, typed data, business code (0 on success, the
// service's code on a refusal, 50001 when there is none), HTTP status (0 without a reply) and a
// message (empty on success, a translated text on failure). Readers of the {code, msg, data}
// envelope never throw.

#include "core/http/HttpTypes.h"
#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace yorb::http {

inline constexpr qint64 kNoBusinessCode = 50001;

namespace detail {
// The body as an object, else none.
const Json* objectBody(const Json& body);
// `msg` turned into text and trimmed.
QString envelopeMessage(const Json& body);
} // namespace detail

// The body's `msg` as trimmed text, or the fallback when it is missing or blank.
QString bodyMessageOr(const Json& body, const QString& fallback);

template <class T = std::monostate> struct ApiResult {
  bool success = false;
  std::optional<T> data;
  qint64 code = kNoBusinessCode;
  int httpStatus = 0;
  QString message;

  static ApiResult ok(std::optional<T> data, int httpStatus = 200) {
    return ApiResult{true, std::move(data), 0, httpStatus, QString()};
  }
  static ApiResult failure(QString message, qint64 code = kNoBusinessCode, int httpStatus = 0) {
    return ApiResult{false, std::nullopt, code, httpStatus, std::move(message)};
  }

  // A failed request: the code and trimmed `msg` of a JSON-object error body (the fallback for an
  // empty `msg`), else 50001 and the fallback; the status of the reply, 0 without one.
  static ApiResult fromHttpError(const QString& fallback, const HttpError& error) {
    const int status = error.statusCode();
    if (error.response) {
      if (const Json* body = detail::objectBody(error.response->data)) {
        return failure(bodyMessageOr(*body, fallback),
                       json::parseIntOr(json::field(*body, "code"), kNoBusinessCode), status);
      }
    }
    return failure(fallback, kNoBusinessCode, status);
  }

  // An envelope whose `data` object `parse` turns into the value (parse: const Json& -> T).
  template <class Parse>
  static ApiResult fromResponse(const QString& fallback, Parse&& parse, const Json& body) {
    const Json* object = detail::objectBody(body);
    if (!object) return failure(fallback, kNoBusinessCode, 0);
    const qint64 code = json::parseIntOr(json::field(*object, "code"), kNoBusinessCode);
    if (code != 0) return failure(bodyMessageOr(*object, fallback), code, 200);
    const Json& data = json::field(*object, "data");
    if (!data.is_object()) return failure(fallback, kNoBusinessCode, 0);
    return ok(std::optional<T>(std::forward<Parse>(parse)(data)), 200);
  }

  // An envelope of an operation without data: code 0 succeeds whatever `data` holds. The HTTP
  // status is not looked at (the caller's client has accepted it already).
  static ApiResult fromVoidResponse(const QString& fallback, const Json& body) {
    const Json* object = detail::objectBody(body);
    if (!object) return failure(fallback, kNoBusinessCode, 0);
    const qint64 code = json::parseIntOr(json::field(*object, "code"), kNoBusinessCode);
    if (code != 0) return failure(bodyMessageOr(*object, fallback), code, 200);
    return ok(std::nullopt, 200);
  }

  // A reply without data: success only for HTTP 200 with code 0.
  static ApiResult fromEmptyResponse(const HttpResponse& response, const QString& fallback) {
    const Json* body = detail::objectBody(response.data);
    const int status = response.statusCode;
    if (status != 200 || !body) return failure(fallback, kNoBusinessCode, status);
    const qint64 code = json::parseIntOr(json::field(*body, "code"), kNoBusinessCode);
    if (code != 0) return failure(bodyMessageOr(*body, fallback), code, status);
    return ok(std::nullopt, 200);
  }
};

} // namespace yorb::http
