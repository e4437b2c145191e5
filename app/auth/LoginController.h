#pragma once

// LoginController: the controller of the sign-in screen. Until that area is built this is its inert
// stand-in: the route's binding registers it, so the route creates it and closes it already, and it
// does nothing else.

#include <QObject>

namespace yorb::auth {

class LoginController : public QObject {
  Q_OBJECT
public:
  explicit LoginController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
