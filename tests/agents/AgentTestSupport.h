#pragma once

#include "TestAwait.h"

// What the agent service tests share: a signed-in account on the local service, the bound
// clients of the authentication service with a gate that only hands out that account's token,
// and a capture of the log lines.

#include "DevService.h"
#include "SignedInAuth.h"

#include "core/http/AuthGate.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"

#include <QStringList>

#include <memory>

namespace yorb::test {

// The texts the agent services look up, as "<key>" so tests can tell which one was used.
inline void useKeyTranslations() {
  i18n::TranslationTable table;
  for (const char* key : {"common_unknown_error", "auth_error_rate_limit", "agent_error_timeout",
                          "ai_agent_conn_target_invalid", "ai_agent_scope_target_invalid",
                          "ai_agent_avatar_upload_failed"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  table.insert(QStringLiteral("agent_error_connection_failed"),
               QStringLiteral("<agent_error_connection_failed @url>"));
  i18n::setTranslationTable(table);
}

// The local service with alice signed in.
struct SignedInService {
  bool ready() const { return service.isRunning() && !auth.gate.token.isEmpty(); }
  std::function<void(http::HttpClient*)> binder() { return auth.binder(); }
  // The "/v1" requests of one path (below "/v1") since the last clearRequests().
  nlohmann::json requests(const QString& apiPath) const { return service.requests(apiPath); }
  void clearRequests() { service.request("POST", QStringLiteral("/_control/requests/clear")); }

  DevService service;
  SignedInAuth auth{service, DevService::alice()};
};

} // namespace yorb::test
