/*
 * Passes options and errors on unchanged, so a subclass overrides only the step it needs.
 */
#include "core/http/HttpInterceptor.h"

namespace yorb::http {

core::Task<RequestStep> HttpInterceptor::onRequest(HttpClient&, HttpRequestOptions options) {
  co_return RequestStep(std::move(options));
}

core::Task<ErrorStep> HttpInterceptor::onError(HttpClient&, HttpError error) {
  co_return ErrorStep(std::move(error));
}

} // namespace yorb::http
