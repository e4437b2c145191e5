/*
 * Narrows a reply body to a JSON object and chooses between its message and a caller's fallback.
 */
#include "core/http/ApiResult.h"

namespace yorb::http::detail {

// The pointer refers to the caller's body and must not outlive it.
const Json* objectBody(const Json& body) {
  return body.is_object() ? &body : nullptr;
}

QString envelopeMessage(const Json& body) {
  return json::trimmedOrEmpty(json::field(body, "msg"));
}

} // namespace yorb::http::detail

namespace yorb::http {

QString bodyMessageOr(const Json& body, const QString& fallback) {
  const QString msg = detail::envelopeMessage(body);
  return msg.isEmpty() ? fallback : msg;
}

} // namespace yorb::http
