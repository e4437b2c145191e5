#pragma once

// AgentContextController: the controller of the agent's context file. Until that area is built this
// is its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentContextController : public QObject {
  Q_OBJECT
public:
  explicit AgentContextController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
