#pragma once

#include "TestAwait.h"

// What the agent service tests share: a signed-in account on the local service
// (SignedInDevService.h) and the texts the services look up.

#include "SignedInDevService.h"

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

} // namespace yorb::test
