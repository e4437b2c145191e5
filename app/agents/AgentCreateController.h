#pragma once

// AgentCreateController: the controller of the create-agent page. Until that area is built this is
// its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentCreateController : public QObject {
  Q_OBJECT
public:
  explicit AgentCreateController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
