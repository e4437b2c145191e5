#pragma once

// LocalSearchController: the controller of the local search page. Until that area is built this is
// its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class LocalSearchController : public QObject {
  Q_OBJECT
public:
  explicit LocalSearchController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
