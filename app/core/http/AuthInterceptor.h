#pragma once

#include "core/http/AuthGate.h"
#include "core/http/HttpInterceptor.h"

namespace yorb::http {

// The bearer token a request carried: its Authorization header, trimmed, after a leading
// "bearer " in any letter case; empty otherwise.
QString bearerTokenOf(const HttpHeaders& headers);

// The interceptor of every bound client. Before sending: wait for a running sign-in, set the
// locale header, refresh a token that is about to expire, and send the current token. After a
// 401: one forced refresh (shared with every other 401 meanwhile) and one retry of the request
// with the new token; the unauthorized flow when the session cannot be renewed. A refusal from
// another origin that a redirect led to is passed on untouched.
class AuthInterceptor : public HttpInterceptor {
public:
  explicit AuthInterceptor(AuthGate* gate) : gate_(gate) {}

  core::Task<RequestStep> onRequest(HttpClient& client, HttpRequestOptions options) override;
  core::Task<ErrorStep> onError(HttpClient& client, HttpError error) override;

private:
  AuthGate* gate_;
};

} // namespace yorb::http
