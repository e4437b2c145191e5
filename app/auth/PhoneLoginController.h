#pragma once

// PhoneLoginController: the controller of phone sign-in and phone binding. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::auth {

class PhoneLoginController : public QObject {
  Q_OBJECT
public:
  explicit PhoneLoginController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
