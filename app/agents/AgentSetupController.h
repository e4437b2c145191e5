#pragma once

// AgentSetupController: the controller of the agent setup page. Until that screen is built this is
// its stand-in: the route's binding creates it with the agent service and the operations the screen
// will use.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"

#include <QObject>
#include <QPointer>

namespace yorb::agents {

class AgentSetupController : public QObject {
  Q_OBJECT
public:
  explicit AgentSetupController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

  CopyTextToClipboard copyTextToClipboard;
  EnsurePrivateSession ensurePrivateSession;
  OpenNamedRoute openNamedRoute;
  CloseWithResult closeWithResult;
  ShowToast showToast;

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
