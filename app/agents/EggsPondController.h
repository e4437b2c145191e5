#pragma once

// EggsPondController: the controller of the eggs pond tab. Until that area is built this is its
// inert stand-in: the route's binding registers it, so the route creates it and closes it already,
// and it does nothing else.

#include <QObject>

namespace yorb::agents {

class EggsPondController : public QObject {
  Q_OBJECT
public:
  explicit EggsPondController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
