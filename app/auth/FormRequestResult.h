#pragma once

// How the sign-in forms read the end of a request they sent: one that never ran (no service) or
// did not complete is a failure, and a failure without the service's message shows the form's
// own text.

#include "core/async/Task.h"
#include "core/http/ApiResult.h"

namespace yorb::auth {

inline http::ApiResult<> settledFormResult(const core::Task<http::ApiResult<>>& request,
                                           http::ApiResult<> result, const QString& fallback) {
  if (!request.isValid() || request.hasFailed()) return http::ApiResult<>::failure(fallback);
  if (!result.success && result.message.isEmpty()) result.message = fallback;
  return result;
}

} // namespace yorb::auth
