/*
 * Reads a request's flags and an outcome's reply, answering a missing one with false or null.
 */
#include "core/http/HttpTypes.h"

namespace yorb::http {

bool HttpRequestOptions::extraFlag(const char* key) const {
  const auto it = extra.constFind(QString::fromLatin1(key));
  // The type check keeps toBool from turning a number 1 or a text "true" into a set flag.
  return it != extra.cend() && it->typeId() == QMetaType::Bool && it->toBool();
}

const HttpResponse* HttpResult::anyResponse() const {
  if (ok()) return &response();
  return error().response ? &*error().response : nullptr;
}

} // namespace yorb::http
