#pragma once

#include "core/async/Task.h"
#include "core/http/HttpTypes.h"

#include <variant>

namespace yorb::http {

class HttpClient;

// What a request step decides: go on with (possibly changed) options, answer with a response
// without sending, or fail with an error (the error steps are then skipped).
using RequestStep = std::variant<HttpRequestOptions, HttpResponse, HttpError>;
// What an error step decides: pass the (possibly other) error on, or turn the failure into a
// success with a response (the later error steps are then skipped).
using ErrorStep = std::variant<HttpError, HttpResponse>;

// One link of a client's chain. Steps run in the order the interceptors were added. A step that
// waits must first `co_await core::bindTo(&client)`: its run is its own, and it must not go on
// once the client is gone.
class HttpInterceptor {
public:
  virtual ~HttpInterceptor() = default;
  virtual core::Task<RequestStep> onRequest(HttpClient& client, HttpRequestOptions options);
  virtual core::Task<ErrorStep> onError(HttpClient& client, HttpError error);
};

} // namespace yorb::http
