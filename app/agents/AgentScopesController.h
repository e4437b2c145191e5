#pragma once

// AgentScopesController: the controller of the API agent scopes page. Until that screen is built
// this is its stand-in: the route's binding creates it with the agent service and no agent yet.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"

#include <QObject>
#include <QPointer>

namespace yorb::agents {

class AgentScopesController : public QObject {
  Q_OBJECT
public:
  explicit AgentScopesController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

  QString agentId;
  QString agentName;
  qint64 providerType = 0;

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
