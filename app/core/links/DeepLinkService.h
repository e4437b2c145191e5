#pragma once

// DeepLinkService: opens the share links the system hands to the application. Until that area is
// built this is its inert stand-in: start-up registers it under its name, so the order and the
// failure rules of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::core {

class DeepLinkService : public QObject {
  Q_OBJECT
public:
  explicit DeepLinkService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
