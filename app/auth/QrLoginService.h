#pragma once

// QrLoginService: confirms the QR sign-in of another device. Until that area is built this is its
// inert stand-in: start-up registers it under its name, so the order and the failure rules of the
// registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::auth {

class QrLoginService : public QObject {
  Q_OBJECT
public:
  explicit QrLoginService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::auth
