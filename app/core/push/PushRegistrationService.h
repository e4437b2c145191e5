#pragma once

// PushRegistrationService: registers this device for push notifications while a user is signed in.
// Until that area is built this is its inert stand-in: start-up registers it under its name, so the
// order and the failure rules of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::core {

class PushRegistrationService : public QObject {
  Q_OBJECT
public:
  explicit PushRegistrationService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
