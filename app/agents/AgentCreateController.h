#pragma once

// AgentCreateController: the controller of the agent creation page. Until that screen is built this
// is its stand-in: the route's binding creates it with the agent service and the operations the
// screen will use, and the local model settings it starts with.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"

#include <QObject>
#include <QPointer>

namespace yorb::agents {

class AgentCreateController : public QObject {
  Q_OBJECT
public:
  explicit AgentCreateController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

  OpenAgentSetup openAgentSetup;
  ShowToast showToast;
  QString localEndpoint = QLatin1String(kDefaultLocalModelEndpoint);
  QString localModelName = QLatin1String(kDefaultLocalModelName);

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
