/*
 * Chooses the text for a failed request. httpErrorMessage sorts by the kind of error and hands
 * refused statuses to httpStatusMessage. The failureResult template in the header prefers the msg
 * of a JSON reply and turns to httpErrorMessage when the reply holds no JSON object.
 */
#include "auth/AuthFailureMapping.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::auth {

using http::HttpErrorKind;

QString httpStatusMessage(const QString& fallback, int status) {
  switch (status) {
  case 400:
    return i18n::tr(u"auth_error_bad_request");
  case 401:
    return i18n::tr(u"auth_error_unauthorized");
  case 403:
    return i18n::tr(u"auth_error_forbidden");
  case 404:
    return i18n::tr(u"auth_error_api_not_found");
  case 429:
    return i18n::tr(u"auth_error_rate_limit");
  // 503 gives the server text, while 418 gives the caller's fallback.
  default:
    return status >= 500 ? i18n::tr(u"auth_error_server") : fallback;
  }
}

QString httpErrorMessage(const http::HttpError& error, const QString& fallback) {
  switch (error.kind) {
  case HttpErrorKind::badResponse:
    return httpStatusMessage(fallback, error.statusCode());
  case HttpErrorKind::cancel:
    return i18n::tr(u"auth_error_canceled");
  case HttpErrorKind::badCertificate:
  case HttpErrorKind::connectionError:
    return i18n::tr(u"auth_error_network");
  case HttpErrorKind::connectTimeout:
  case HttpErrorKind::sendTimeout:
  case HttpErrorKind::receiveTimeout:
    return i18n::tr(u"auth_error_timeout");
  case HttpErrorKind::unknown:
  case HttpErrorKind::bodyTooLarge:
    break;
  }
  // A reply proves the server was reached, so the network text is kept for errors without one.
  return error.response ? fallback : i18n::tr(u"auth_error_network");
}

// A missing or blank msg counts as none, so the message is never blank unless the fallback is.
QString responseMessageOr(const json::Json& body, const QString& fallback) {
  const QString msg = json::trimmedOrEmpty(json::field(body, "msg"));
  return msg.isEmpty() ? fallback : msg;
}

} // namespace yorb::auth
