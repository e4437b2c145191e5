#pragma once

// One account signed in on the local service, without the authentication service: the bound
// clients with a gate that only hands out that account's token.

#include "DevService.h"

#include "core/http/AuthGate.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"

#include <functional>
#include <memory>

namespace yorb::test {

class TokenGate : public http::AuthGate {
public:
  QString token;
  core::Task<void> waitForAuthOperation() override { co_return; }
  core::Task<bool> ensureFreshToken() override { co_return true; }
  core::Task<http::TokenRefreshStatus> refreshTokenIfNeeded(bool) override {
    co_return http::TokenRefreshStatus::invalidSession;
  }
  QString accessToken() const override { return token; }
  void handleUnauthorized(const QString&) override {}
};

// The authentication side of one account signed in on the local service: the bound clients with
// a gate that hands out that account's token.
struct SignedInAuth {
  SignedInAuth(const DevService& service, const DevSeedAccount& account) {
    const auto reply = service.request("POST", QStringLiteral("/v1/auth/login"),
                                       nlohmann::json{{"account", account.username.toStdString()},
                                                      {"password", account.password.toStdString()},
                                                      {"device_id", "test-device"},
                                                      {"platform", "linux"}});
    gate.token = QString::fromStdString(reply.data().value("access_token", ""));
    own = std::make_unique<http::HttpClient>(
        http::HttpClientOptions::at(service.baseUrl().toString()));
    clients = std::make_unique<http::BoundHttpClients>(&gate, own.get());
  }
  // What AuthService.bindHttpClient does for a service.
  std::function<void(http::HttpClient*)> binder() {
    return [this](http::HttpClient* client) { clients->bindHttpClient(client); };
  }

  TokenGate gate;
  std::unique_ptr<http::HttpClient> own;
  std::unique_ptr<http::BoundHttpClients> clients;
};

} // namespace yorb::test
