#pragma once

// AgentContextController: the controller of the agent context file page. Until that screen is built
// this is its stand-in: the route's binding creates it with the agent service.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"

#include <QObject>
#include <QPointer>

namespace yorb::agents {

class AgentContextController : public QObject {
  Q_OBJECT
public:
  explicit AgentContextController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
