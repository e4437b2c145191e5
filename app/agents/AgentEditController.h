#pragma once

// AgentEditController: the controller of the agent editor. Until that area is built this is its
// inert stand-in: the route's binding registers it, so the route creates it and closes it already,
// and it does nothing else.

#include <QObject>

namespace yorb::agents {

class AgentEditController : public QObject {
  Q_OBJECT
public:
  explicit AgentEditController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
