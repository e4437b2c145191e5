#pragma once

// ChangePasswordController: the controller of the change-password page. Until that area is built
// this is its inert stand-in: the route's binding registers it, so the route creates it and closes
// it already, and it does nothing else.

#include <QObject>

namespace yorb::auth {

class ChangePasswordController : public QObject {
  Q_OBJECT
public:
  explicit ChangePasswordController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
