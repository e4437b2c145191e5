#include "core/http/ApiResult.h"

namespace yorb::http::detail {

const Json* objectBody(const Json& body) {
  return body.is_object() ? &body : nullptr;
}

QString envelopeMessage(const Json& body) {
  return json::trimmedOrEmpty(json::field(body, "msg"));
}

} // namespace yorb::http::detail
