#pragma once

// AgentScopesController: the controller of the agent's API scopes page. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentScopesController : public QObject {
  Q_OBJECT
public:
  explicit AgentScopesController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
