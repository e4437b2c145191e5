#include "connector/LocalAgentAdding.h"

#include "connector/local/ConnectorController.h"
#include "core/async/TimerSourceDelay.h"
#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <QUrl>

namespace yorb::connector {

namespace {

QString orFallback(const QString& text, const char16_t* key) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? i18n::tr(key) : trimmed;
}

} // namespace

bool usesRelayProvider(const QString& clientTypeId) {
  static const QStringList relayed{QStringLiteral("claude"),    QStringLiteral("codex"),
                                   QStringLiteral("qwen"),      QStringLiteral("opencode"),
                                   QStringLiteral("codewhale"), QStringLiteral("reasonix"),
                                   QStringLiteral("pi"),        QStringLiteral("hermes")};
  return relayed.contains(clientTypeId);
}

QString defaultAgentApiWsUrl(const QString& chatWsUrl) {
  const QString host = QUrl(chatWsUrl.trimmed()).host();
  if (host.isEmpty()) return {};
  QUrl url;
  url.setScheme(QStringLiteral("wss"));
  url.setHost(host);
  url.setPath(QStringLiteral("/v1/agent-api/ws"));
  return url.toString();
}

core::Task<void> addLocalAgentOn(ConnectorController* controller, LocalAgentAddServices services,
                                 LocalAgentAddPanel panel, QString name, QString clientTypeId) {
  // Bound to the controller, not to the panel: closing the panel does not stop the flow.
  co_await core::bindTo(controller);

  http::JsonBody body{{"agent_name", name.toStdString()},
                      {"provider_type", 3},
                      {"agent_client_type", clientTypeId.toStdString()}};
  core::Task<std::optional<agents::Agent>> creating = services.createAgent(std::move(body));
  const std::optional<agents::Agent> agent = co_await creating;
  if (!agent) {
    core::requestToast(orFallback(services.createErrorText ? services.createErrorText() : QString(),
                                  u"system_remote_create_failed"));
    co_return;
  }
  // The connector addresses the service's agent by its id; a reply without one cannot be used.
  if (agent->id.trimmed().isEmpty()) {
    core::requestToast(i18n::tr(u"system_create_agent_failed"));
    co_return;
  }

  const QString endpoint = agent->apiEndpoint.trimmed();
  const QString wsUrl = !endpoint.isEmpty()
                            ? endpoint
                            : (services.defaultWsUrl ? services.defaultWsUrl() : QString());
  http::JsonBody local{{"name", name.toStdString()},
                       {"ws_url", wsUrl.toStdString()},
                       {"agent_id", agent->id.toStdString()},
                       {"api_key", agent->apiKey.toStdString()},
                       {"client_type", clientTypeId.toStdString()}};
  core::Task<bool> adding = controller->addLocalAgent(std::move(local));
  if (!co_await adding) {
    core::requestToast(orFallback(controller->lastError.value(), u"system_local_add_failed"));
    co_return;
  }
  core::requestToast(i18n::tr(u"system_agent_created_starting", {{QStringLiteral("name"), name}}),
                     false);

  co_await core::delayOn(controller->timers(), kLocalAgentSettleMs);
  core::Task<void> health = controller->checkHealth();
  co_await health;
  core::Task<void> probing = controller->probeAll(true);
  co_await probing;

  if (usesRelayProvider(clientTypeId) && services.setAgentProvider) {
    core::Task<bool> providing = services.setAgentProvider(agent->id);
    if (!co_await providing) core::requestToast(i18n::tr(u"system_gateway_configure_failed"));
  }

  if (panel.panel && panel.openChat) {
    core::Task<void> opening = panel.openChat(agent->id, name);
    co_await opening;
  }
}

} // namespace yorb::connector
