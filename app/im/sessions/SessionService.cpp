#include "im/sessions/SessionService.h"

#include "auth/AuthService.h"

namespace yorb::im {

void SessionService::initClient(auth::AuthService* auth) {
  client_ = std::make_unique<http::HttpClient>(http::HttpClientOptions::serviceDefaults());
  if (auth) auth->bindHttpClient(client_.get());
  ready_ = true;
}

} // namespace yorb::im
