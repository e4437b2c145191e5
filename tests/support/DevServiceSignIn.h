#pragma once

// Signs a seed account in to a running stand-in over its REST login, for tests that then call
// its API with the access token.
#include "DevService.h"
#include "DevServiceTestClient.h"

namespace yorb::test {

// The account's access token, empty when the login failed.
inline QString signInToken(QNetworkAccessManager& nam, const DevService& svc,
                           const DevSeedAccount& account) {
  const auto login = httpPostJson(nam, svc.apiUrl(QStringLiteral("/auth/login")),
                                  nlohmann::json{{"account", account.username.toStdString()},
                                                 {"password", account.password.toStdString()}});
  return QString::fromStdString(
      login.body.value("data", nlohmann::json::object()).value("access_token", ""));
}

} // namespace yorb::test
