#pragma once

// NotificationPrefsService: the notification preferences of agents and their callback URL. Until
// that area is built this is its inert stand-in: start-up registers it under its name, so the order
// and the failure rules of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::core {

class NotificationPrefsService : public QObject {
  Q_OBJECT
public:
  explicit NotificationPrefsService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
