#pragma once

// AgentConnectionsController: the controller of the agent's connections and IP rules. Until that
// area is built this is its inert stand-in: the route's binding registers it, so the route creates
// it and closes it already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentConnectionsController : public QObject {
  Q_OBJECT
public:
  explicit AgentConnectionsController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
