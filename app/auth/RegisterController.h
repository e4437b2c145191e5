#pragma once

// RegisterController: the controller of the registration by e-mail. Until that area is built this
// is its inert stand-in: the route's binding registers it, so the route creates it and closes it
// already, and it does nothing else.

#include <QObject>

namespace yorb::auth {

class RegisterController : public QObject {
  Q_OBJECT
public:
  explicit RegisterController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
