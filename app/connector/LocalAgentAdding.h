#pragma once

// Adding a local agent: the agent is created on the service, registered with the local connector,
// given a moment to start, probed afresh, handed the relay gateway as its model provider when its
// client speaks to one, and its chat opened. The flow runs on the connector controller, which
// lives for the process, so an agent the service created is registered with the connector even
// when the panel that asked for it closes; only the chat waits for the panel.

#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "records/Agent.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::connector {

class ConnectorController;

// The wait after the connector took the agent, before health and probes are read again.
inline constexpr int kLocalAgentSettleMs = 3000;

// Whether the gateway becomes the model provider of a new local agent of this client type.
bool usesRelayProvider(const QString& clientTypeId);

// The agent-API WebSocket URL on the host of the chat's WebSocket endpoint; empty without a host.
QString defaultAgentApiWsUrl(const QString& chatWsUrl);

// What the flow asks of the service side; tests hand in their own.
struct LocalAgentAddServices {
  // AgentService.createAgent and the error text it keeps.
  std::function<core::Task<std::optional<agents::Agent>>(http::JsonBody)> createAgent;
  std::function<QString()> createErrorText;
  // GatewayRelayService.setAgentProvider, the service registered when first needed.
  std::function<core::Task<bool>(QString agentId)> setAgentProvider;
  // The default agent-API WebSocket URL, for an agent the service gave no endpoint.
  std::function<QString()> defaultWsUrl;
};

// The part of the flow that needs the panel: it is checked through the guarded pointer, and the
// chat of the new agent opens only while the panel is still there.
struct LocalAgentAddPanel {
  QPointer<QObject> panel;
  std::function<core::Task<void>(QString agentId, QString name)> openChat;
};

// Reports through toasts; completes when the flow ends.
core::Task<void> addLocalAgentOn(ConnectorController* controller, LocalAgentAddServices services,
                                 LocalAgentAddPanel panel, QString name, QString clientTypeId);

} // namespace yorb::connector
