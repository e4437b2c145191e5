#pragma once

// QuickOnboardController: the controller of the quick agent onboarding page. Until that screen is
// built this is its stand-in: the route's binding creates it with the agent service and the
// operations the screen will use.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"

#include <QObject>
#include <QPointer>

namespace yorb::agents {

class QuickOnboardController : public QObject {
  Q_OBJECT
public:
  explicit QuickOnboardController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

  CopyTextToClipboard copyTextToClipboard;
  SendMessageToAgent sendMessageToAgent;
  EnsurePrivateSession ensurePrivateSession;
  ShowToast showToast;

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
