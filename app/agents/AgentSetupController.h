#pragma once

// AgentSetupController: the controller of the agent setup page. Until that area is built this is
// its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentSetupController : public QObject {
  Q_OBJECT
public:
  explicit AgentSetupController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
