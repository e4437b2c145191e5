#pragma once

// QrLoginController: the QR sign-in panel's controller. Until that area is built this is its inert
// stand-in: the route's binding registers it, so the route creates it and closes it already, and it
// does nothing else.

#include <QObject>

namespace yorb::auth {

class QrLoginController : public QObject {
  Q_OBJECT
public:
  explicit QrLoginController(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
