#pragma once

// InAppNotificationService: the in-app banner for approval requests. Until that area is built this
// is its inert stand-in: start-up registers it under its name, so the order and the failure rules
// of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::cards {

class InAppNotificationService : public QObject {
  Q_OBJECT
public:
  explicit InAppNotificationService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::cards
