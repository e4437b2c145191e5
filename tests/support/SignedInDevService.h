#pragma once

// One account signed in on the local service, for the tests of services with their own REST
// client: the bound clients of the authentication service with a gate that only hands out that
// account's token.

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
    // A service that did not start answers nothing: leave the token empty so that ready() says so.
    const nlohmann::json& data = reply.data();
    if (data.is_object() && data.value("access_token", nlohmann::json()).is_string())
      gate.token = QString::fromStdString(data["access_token"].get<std::string>());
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

// The local service (on the given seed) with alice signed in.
struct SignedInService {
  SignedInService() = default;
  explicit SignedInService(const QByteArray& seed) : service(seed) {}

  bool ready() const { return service.isRunning() && !auth.gate.token.isEmpty(); }
  std::function<void(http::HttpClient*)> binder() { return auth.binder(); }
  // The "/v1" requests of one path (below "/v1") since the last clearRequests().
  nlohmann::json requests(const QString& apiPath) const { return service.requests(apiPath); }
  void clearRequests() { service.request("POST", QStringLiteral("/_control/requests/clear")); }

  DevService service;
  SignedInAuth auth{service, DevService::alice()};
};

} // namespace yorb::test
