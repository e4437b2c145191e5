#pragma once

// NetworkReconnectService: follows the network connectivity and reconnects the chat when it
// returns. Until that area is built this is its inert stand-in: start-up registers it under its
// name, so the order and the failure rules of the registration hold already, and it does nothing
// else.

#include <QObject>

namespace yorb::core {

class NetworkReconnectService : public QObject {
  Q_OBJECT
public:
  explicit NetworkReconnectService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
